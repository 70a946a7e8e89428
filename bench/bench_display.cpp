/*
 * Times the display work on the shared sample workspace: a full render with and without the
 * histogram, the histogram alone and the palette conversion alone. Each loop reads back one output
 * element so that the work is not optimised away.
 */
#include "bench_util.h"

namespace {

using namespace ravix;

void BM_RenderPicture(benchmark::State& state) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        RenderPicture(ws, state.range(0) != 0);
        benchmark::DoNotOptimize(ws.DisplayFrame[100]);
    }
}
// The summary reads the entry Ravix/RenderPicture/histogram:0, which is built from this name,
// argument and argument name.
BENCHMARK(BM_RenderPicture)->Name("Ravix/RenderPicture")->Arg(0)->Arg(1)->ArgName("histogram");

void BM_ComputeHistogram(benchmark::State& state) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        ComputeHistogram(ws);
        benchmark::DoNotOptimize(ws.GraphFrame[100]);
    }
}
BENCHMARK(BM_ComputeHistogram)->Name("Ravix/Histogram");

void BM_LutConversion(benchmark::State& state) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        ConvertPicture(ws);
        benchmark::DoNotOptimize(ws.DisplayFrame[100]);
    }
}
BENCHMARK(BM_LutConversion)->Name("Ravix/LUT render");

}  // namespace
