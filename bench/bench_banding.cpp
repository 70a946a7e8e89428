// Where bands start to pay: one pass on square pictures of 2^14 to 2^20
// pixels, on one thread and on all with banding forced from any size
// ("Banding/<filter>/<pixels> t1|tN"). The smallest size at which all
// threads beat one, for the cheapest pass, is the threshold in
// core/engine/passes.cpp. Measured when it was set, Blur, two threads
// against one: 2^18 pixels 17.7 us against 13.7, 2^19 37.0 against 31.8,
// 2^20 64.3 against 68.7. Costlier passes gain from 2^14 pixels on, where a
// pass takes a millisecond or two either way. Pointwise passes stay on one
// thread: at 4096 x 4096, Lighten took 0.32 ms on one thread and 0.35 to
// 0.60 ms in bands on two. At 512 x 512 on two threads, Hurst in 3 bands of
// 256 rows was no faster than one thread: hence bands in multiples of the
// threads.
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
