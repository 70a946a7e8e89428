globalThis.navigator ??= { hardwareConcurrency: require("os").availableParallelism() };
