// What a region costs: one pass over a 100 x 100 region in the middle of a
// 16000 x 12000 picture, against one pass over a 100 x 100 picture and over
// the whole 16000 x 12000 picture, all on one thread
// ("Region/<filter>/<case>").
#include <string>

#include "bench_util.h"
#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/region.h"

namespace {

using namespace ravix;

constexpr int kBigWidth = 16000, kBigHeight = 12000;

Picture& BigPicture() {
    static Picture picture = bench::TiledSample(kBigWidth, kBigHeight);
    return picture;
}

enum class Case { RegionOfBig, SmallPicture, WholeBig };

void RegionPass(benchmark::State& state, unsigned filter, Case c) {
    SetThreadCount(1);
    Picture small = bench::TiledSample(100, 100);
    Picture& picture = c == Case::SmallPicture ? small : BigPicture();
    const Region region = c == Case::RegionOfBig ? Region{8000, 6000, 100, 100}
                                                 : Region{0, 0, picture.width(), picture.height()};
    const Step steps[] = {{filter, 1}};
    PassBuffers buffers;
    for (auto _ : state) {
        RunStepsInRegion(picture, region, steps, buffers);
        benchmark::DoNotOptimize(picture.at(region.x, region.y));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(region.width) * region.height);
    SetThreadCount(0);
}

const bool kRegistered = [] {
    for (const char* name : {"Blur", "Gaußfilter", "Marr-Hildreth", "Hurst Operator", "KesAlg", "Kontrast++"}) {
        const unsigned filter = *FilterIndexFromText(name);
        for (auto [c, label] : {std::pair{Case::RegionOfBig, "100x100 of 16000x12000"},
                                std::pair{Case::SmallPicture, "100x100 picture"},
                                std::pair{Case::WholeBig, "whole 16000x12000"}})
            benchmark::RegisterBenchmark((std::string("Region/") + name + "/" + label).c_str(), RegionPass, filter, c)
                ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
