// One pass of every filter in the catalogue, named by its list name, on the
// sample picture, on one thread (" t1") and on all of the machine's
// (" tN"). At 320 x 200 the picture is restored before each pass (a copy,
// timed with the pass). "@4096" runs on a 4096 x 4096 picture tiled from the
// sample; there a full copy before every pass would cost as much as a
// memory-bound pass itself, so the passes run on the picture as the previous
// ones left it and it is restored, untimed, every kRestoreEvery passes.
// Items per second are pixels, so the two sizes compare per pixel.
// "Memcpy/picture" copies the picture once, the yardstick of the simplest
// passes. The passes of the table compare.sh prints also run at
// "@16384" (16384 x 16384), beside the display words and the histogram's
// counting at every size.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>
#include <string>
#include <thread>

#include "bench_util.h"
#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/picture/byte_lut.h"
#include "core/picture/measurements.h"

namespace {

using namespace ravix;

constexpr int kRestoreEvery = 8;

void OnePass(benchmark::State& state, const FilterRow* row, int width, int height, int threads) {
    SetThreadCount(threads);
    const Picture sample = bench::TiledSample(width, height);
    const bool small = width == kWidth && height == kHeight;
    Picture picture = sample, input;
    FilterScratch scratch;
    // One pass untimed: the first touch of the fresh working pictures is a
    // whole process's cost, not the pass's.
    RunPass(*row, picture, input, scratch);
    picture.CopyFrom(sample);
    int sinceRestore = 0;
    for (auto _ : state) {
        if (small) {
            picture.CopyFrom(sample);
        } else if (++sinceRestore == kRestoreEvery) {
            state.PauseTiming();
            picture.CopyFrom(sample);
            sinceRestore = 0;
            state.ResumeTiming();
        }
        RunPass(*row, picture, input, scratch);
        benchmark::DoNotOptimize(picture[picture.size() / 2]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(sample.size()));
    SetThreadCount(0);
}

void CopyPicture(benchmark::State& state, int width, int height) {
    const Picture sample = bench::TiledSample(width, height);
    Picture copy(width, height);
    for (auto _ : state) {
        std::memcpy(copy.data(), sample.data(), sample.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(sample.size()));
}

// The grey table's conversion of the picture to display words, as the
// picture view's frame takes it.
void DisplayWords(benchmark::State& state, int side, int threads) {
    SetThreadCount(threads);
    const Picture sample = bench::TiledSample(side, side);
    std::vector<std::uint16_t> words(sample.size());
    const std::uint16_t* table = bench::SampleWorkspace().GreyLut;
    for (auto _ : state) {
        MapBytesToWords(sample.data(), words.data(), sample.size(), table);
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(sample.size()));
    SetThreadCount(0);
}

// The histogram's counting alone (what OpenCV's calcHist does).
void HistogramCounts(benchmark::State& state, int width, int height, int threads) {
    SetThreadCount(threads);
    const Picture sample = bench::TiledSample(width, height);
    for (auto _ : state) {
        auto counts = HistogramCountsOf(sample);
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(sample.size()));
    SetThreadCount(0);
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Memcpy/picture", CopyPicture, kWidth, kHeight);
    benchmark::RegisterBenchmark("Memcpy/picture@4096", CopyPicture, 4096, 4096)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memcpy/picture@16384", CopyPicture, 16384, 16384)->Unit(benchmark::kMillisecond);
    const int all = static_cast<int>(std::thread::hardware_concurrency());
    const std::string large[] = {"Erosion", "Dilation", "Lighten", "Darken"};
    for (const FilterRow& row : FilterRows()) {
        if (!row.fast) continue;  // RegionGrow runs nothing
        for (int threads : {1, all}) {
            const std::string t = " t" + std::to_string(threads);
            const std::string name = std::string(bench::kOurs) + row.listName;
            benchmark::RegisterBenchmark((name + t).c_str(), OnePass, &row, kWidth, kHeight, threads);
            benchmark::RegisterBenchmark((name + "@4096" + t).c_str(), OnePass, &row, 4096, 4096, threads)
                ->Unit(benchmark::kMillisecond);
            if (std::find(std::begin(large), std::end(large), row.listName) != std::end(large))
                benchmark::RegisterBenchmark((name + "@16384" + t).c_str(), OnePass, &row, 16384, 16384, threads)
                    ->Unit(benchmark::kMillisecond);
        }
    }
    for (int threads : {1, all}) {
        const std::string t = " t" + std::to_string(threads);
        benchmark::RegisterBenchmark(("Ravix/Histogram counts" + t).c_str(), HistogramCounts, kWidth, kHeight, threads);
        for (int side : {4096, 16384}) {
            const std::string at = "@" + std::to_string(side) + t;
            benchmark::RegisterBenchmark(("Ravix/LUT render" + at).c_str(), DisplayWords, side, threads)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Ravix/Histogram counts" + at).c_str(), HistogramCounts, side, side, threads)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
