// A whole single run of 1000 Blur passes through the worker thread, with a
// render after every pass and the histogram at the end. Progress messages
// and presentations are only counted, so what is timed is the runner's own
// cost on top of 1000 passes and 1000 renders.
#include <atomic>

#include "bench_util.h"
#include "core/workbench/runner.h"

namespace {

using namespace ravix;

constexpr unsigned kBlur = 0;

struct CountingSink final : CalcSink, ViewSurface {
    std::atomic<int> progress{0}, presents{0};
    void Progress(int) override { progress.fetch_add(1, std::memory_order_relaxed); }
    void Finished() override {}
    void PresentPictureView() override { presents.fetch_add(1, std::memory_order_relaxed); }
    void PresentGraphView() override {}
};

void BM_BlurRun(benchmark::State& state) {
    const int passes = static_cast<int>(state.range(0));
    auto& ws = bench::SampleWorkspace();
    CountingSink sink;
    ws.ViewDC = &sink;
    for (auto _ : state) {
        bench::Restore(ws);
        Calculation calc;
        calc.StartSingle(ws, kBlur, passes, &sink);
        calc.Join();  // the worker has sent Finished() by then
    }
    ws.ViewDC = nullptr;
    bench::Restore(ws);
    state.counters["renders"] = benchmark::Counter(sink.presents, benchmark::Counter::kAvgIterations);
    state.counters["progress"] = benchmark::Counter(sink.progress, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BlurRun)->Name("Run/Blur x")->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
