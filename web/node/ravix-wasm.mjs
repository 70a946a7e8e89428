#!/usr/bin/env node
// ravix-cli compiled to WebAssembly, for Node: the same commands, arguments,
// outputs and exit codes, reading and writing this machine's files.
//   node ravix-wasm.mjs run IN -o OUT --filter F --times N [--script S.OMS]
//   node ravix-wasm.mjs render IN --palette PAL --display D --graph G [--line X1 Y1 X2 Y2]
// RAVIX_WASM_THREADS=1 runs the build with a pool of threads where it was built.
import { createRequire } from "node:module";
import { existsSync } from "node:fs";
import { availableParallelism } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const threaded = join(here, "ravix-wasm-mt.js");
const wanted = process.env.RAVIX_WASM_THREADS === "1" && existsSync(threaded);
// The threaded build sizes its pool from the browser's navigator, which
// this Node does not have.
if (wanted && typeof globalThis.navigator === "undefined")
  globalThis.navigator = { hardwareConcurrency: availableParallelism() };
const factory = require(wanted ? threaded : join(here, "ravix-wasm.js"));

// The threaded build's main runs on a thread of its own and ends after
// callMain returns: its status arrives here. Everything has been written
// (the runtime writes synchronously), so the process may end at once.
let status = 0;
const finish = (code) => process.exit(code);
const module = await factory({ thisProgram: "ravix-cli", quit: finish, onExit: finish });
try {
  const code = module.callMain(process.argv.slice(2));
  if (typeof code === "number") status = code;
} catch (e) {
  // exit() inside the program arrives as an ExitStatus.
  if (e && typeof e.status === "number") status = e.status;
  else throw e;
}
process.exitCode = status;
