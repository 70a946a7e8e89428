// One pass of every filter in the catalogue, named by its list name, on the
// sample picture restored before each pass (a copy of the picture, timed
// with the pass). "@4096" runs the pass on a 4096 x 4096 picture tiled from
// the sample; items per second are pixels, so the two sizes compare per pixel.
#include <string>

#include "bench_util.h"
#include "runner/catalogue.h"

namespace {

using namespace ravix;

Picture TiledSample(int width, int height) {
    const Picture& sample = bench::SampleWorkspace().LoadedPicture;
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.at(x, y) = sample[(y % kHeight) * kWidth + x % kWidth];
    return p;
}

void OnePass(benchmark::State& state, const FilterRow* row, int width, int height) {
    const Picture sample = TiledSample(width, height);
    Picture picture, input;
    FilterScratch scratch;
    for (auto _ : state) {
        picture.CopyFrom(sample);
        RunPass(*row, picture, input, scratch);
        benchmark::DoNotOptimize(picture[picture.size() / 2]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(sample.size()));
}

const bool kRegistered = [] {
    for (const FilterRow& row : FilterRows()) {
        if (!row.fast) continue;  // RegionGrow runs nothing
        const std::string name = std::string(bench::kOurs) + row.listName;
        benchmark::RegisterBenchmark(name.c_str(), OnePass, &row, kWidth, kHeight);
        benchmark::RegisterBenchmark((name + "@4096").c_str(), OnePass, &row, 4096, 4096)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
