// One pass of each neighbourhood, point and gradient/relief filter on the
// sample picture, restored before every pass so each sees real data.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "filters/filters.h"

namespace {

using namespace ravix;

void BM_Pass(benchmark::State& state, FilterRoutine filter) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        bench::Restore(ws);  // a 64000-byte copy, timed with the pass
        filter(ws);
        benchmark::DoNotOptimize(ws.CurrentPicture[32160]);
        benchmark::ClobberMemory();
    }
    bench::Restore(ws);
}

BENCHMARK_CAPTURE(BM_Pass, Blur, Blur);
BENCHMARK_CAPTURE(BM_Pass, Laplace, Laplace);
BENCHMARK_CAPTURE(BM_Pass, Hextract, Hextract);
BENCHMARK_CAPTURE(BM_Pass, Vextract, Vextract);
BENCHMARK_CAPTURE(BM_Pass, HexVex, HexVex);
BENCHMARK_CAPTURE(BM_Pass, MyKantenFinder, MyKantenFinder);
BENCHMARK_CAPTURE(BM_Pass, Lighten, Lighten);
BENCHMARK_CAPTURE(BM_Pass, Darken, Darken);
BENCHMARK_CAPTURE(BM_Pass, KesAlg, KesAlg);
BENCHMARK_CAPTURE(BM_Pass, Threshold, Threshold);
BENCHMARK_CAPTURE(BM_Pass, KontrastPP, KontrastPP);
BENCHMARK_CAPTURE(BM_Pass, ThresWindow, ThresWindow);
BENCHMARK_CAPTURE(BM_Pass, GradientMapH, GradientMapH);
BENCHMARK_CAPTURE(BM_Pass, GradientMapV, GradientMapV);
BENCHMARK_CAPTURE(BM_Pass, GradientMixed, GradientMixed);
BENCHMARK_CAPTURE(BM_Pass, ReliefH, ReliefH);
BENCHMARK_CAPTURE(BM_Pass, ReliefV, ReliefV);
BENCHMARK_CAPTURE(BM_Pass, ReliefMixed, ReliefMixed);

}  // namespace
