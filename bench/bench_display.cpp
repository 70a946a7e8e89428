#include "bench_util.h"
#include "core/picture/measurements.h"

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

// The workbench's histogram: the counts, the scale and the bars drawn.
void BM_ComputeHistogram(benchmark::State& state) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        ComputeHistogram(ws);
        benchmark::DoNotOptimize(ws.GraphFrame[100]);
    }
}
BENCHMARK(BM_ComputeHistogram)->Name("Ravix/Histogram graph");

// Its counting alone, what "OpenCV/Histogram" (calcHist) does.
void BM_HistogramCounts(benchmark::State& state) {
    const auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        auto counts = HistogramCountsOf(ws.CurrentPicture);
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HistogramCounts)->Name("Ravix/Histogram");

void BM_LutConversion(benchmark::State& state) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        ConvertPicture(ws);
        benchmark::DoNotOptimize(ws.DisplayFrame[100]);
    }
}
BENCHMARK(BM_LutConversion)->Name("Ravix/LUT render");

}  // namespace
