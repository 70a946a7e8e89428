// One pass of each three-by-three mask and Gaussian smoothing filter on the
// sample picture.

#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "filters/filters.h"

namespace {

using namespace ravix;

// The workspace is shared and keeps the last pass's result, so the restore must come before the
// routine, inside the timed loop.
void RunPass(benchmark::State& state, FilterRoutine routine) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        bench::Restore(ws);
        routine(ws);
        // Pixel 32160 is 100 * 320 + 160, the middle of a 320 x 200 picture.
        benchmark::DoNotOptimize(ws.CurrentPicture[32160]);
    }
}

// The capture name follows RunPass/, not Ravix/, so these stay out of the summary's pairs.
BENCHMARK_CAPTURE(RunPass, SobelX, SobelX);
BENCHMARK_CAPTURE(RunPass, SobelY, SobelY);
BENCHMARK_CAPTURE(RunPass, SobelMagnitude, SobelMagnitude);
BENCHMARK_CAPTURE(RunPass, Prewitt, Prewitt);
BENCHMARK_CAPTURE(RunPass, SobelAngle, SobelAngle);
BENCHMARK_CAPTURE(RunPass, SemiKante, SemiKante);
BENCHMARK_CAPTURE(RunPass, Erosion, Erosion);
BENCHMARK_CAPTURE(RunPass, Dilation, Dilation);
BENCHMARK_CAPTURE(RunPass, Gaussfilter, Gaussfilter);
BENCHMARK_CAPTURE(RunPass, GaussH, GaussH);
BENCHMARK_CAPTURE(RunPass, GaussV, GaussV);

}  // namespace
