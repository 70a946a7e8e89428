// One pass of every filter in the catalogue, named by its list name, on the
// sample picture restored before each pass (a 64000-byte copy, timed with
// the pass, about 0.65 µs).
#include <string>

#include "bench_util.h"
#include "runner/catalogue.h"

namespace {

using namespace ravix;

void OnePass(benchmark::State& state, FilterRoutine routine) {
    auto& ws = bench::SampleWorkspace();
    for (auto _ : state) {
        bench::Restore(ws);
        routine(ws);
        benchmark::DoNotOptimize(ws.CurrentPicture[kPixels / 2]);
        benchmark::ClobberMemory();
    }
    bench::Restore(ws);
}

const bool kRegistered = [] {
    for (unsigned i = 0; i < kFilterCount; ++i) {
        const FilterInfo& f = CatalogueEntry(i);
        if (!f.routine) continue;  // RegionGrow runs nothing
        benchmark::RegisterBenchmark((std::string(bench::kOurs) + f.listName).c_str(), OnePass, f.routine);
    }
    return true;
}();

}  // namespace
