// Where bands start to pay: one pass on square pictures of 2^14 to 2^20
// pixels, on one thread and on all with banding forced from any size
// ("Banding/<filter>/<pixels> t1|tN"). The smallest size at which all
// threads beat one, for the cheapest pass, is the threshold in
// core/engine/parallel.cpp.
#include <cmath>
#include <string>
#include <thread>

#include "bench_util.h"
#include "core/engine/catalogue.h"
#include "core/engine/passes.h"

namespace {

using namespace ravix;

void BandedPass(benchmark::State& state, const FilterRow* row, int side, int threads) {
    SetThreadCount(threads);
    SetBanding({0, 0});
    Picture picture = bench::TiledSample(side, side), input;
    FilterScratch scratch;
    for (auto _ : state) {
        RunPass(*row, picture, input, scratch);
        benchmark::DoNotOptimize(picture[picture.size() / 2]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(picture.size()));
    SetBanding(DefaultBanding());
    SetThreadCount(0);
}

const bool kRegistered = [] {
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    for (const char* name : {"Blur", "Gaußfilter", "Hurst Operator"}) {
        const FilterRow& row = CatalogueRow(*FilterIndexFromText(name));
        for (int log2 = 14; log2 <= 20; ++log2) {
            const int side = static_cast<int>(std::lround(std::sqrt(double(1 << log2))));
            for (int threads : {1, all}) {
                const std::string label = std::string("Banding/") + name + "/" + std::to_string(side * side) +
                                          " t" + std::to_string(threads);
                benchmark::RegisterBenchmark(label.c_str(), BandedPass, &row, side, threads)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

}  // namespace
