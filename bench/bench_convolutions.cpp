/*
 * Times single passes of the convolution, median, Marr-Hildreth and Hurst filter routines on the
 * shared sample workspace. Each iteration copies the sample back before calling the routine, so
 * the copy is part of the measured time and no pass works on an earlier pass's output.
 */
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "filters/filters.h"

namespace {

using namespace ravix;

// One pass on the sample picture, restored before every pass.
void OnePass(benchmark::State& state, FilterRoutine routine) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        bench::Restore(ws);
        routine(ws);
        benchmark::DoNotOptimize(ws.CurrentPicture[kPixels / 2]);
    }
}

// Registered as OnePass/FaltenH and so on, without the Ravix/ prefix, so the summary table passes
// over them.
BENCHMARK_CAPTURE(OnePass, FaltenH, FaltenH);
BENCHMARK_CAPTURE(OnePass, FaltenV, FaltenV);
BENCHMARK_CAPTURE(OnePass, FaltenM, FaltenM);
BENCHMARK_CAPTURE(OnePass, FaltenMed1, FaltenMed1);
BENCHMARK_CAPTURE(OnePass, FaltenMed2, FaltenMed2);
BENCHMARK_CAPTURE(OnePass, FaltenMedM, FaltenMedM);
BENCHMARK_CAPTURE(OnePass, FaltenAllDir, FaltenAllDir);
BENCHMARK_CAPTURE(OnePass, MarrHildreth, MarrHildreth);
BENCHMARK_CAPTURE(OnePass, HurstOperator, HurstOperator);

}  // namespace
