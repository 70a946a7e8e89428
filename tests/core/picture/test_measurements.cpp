// The level counts of a picture, and the histogram graph drawn from them by
// every instruction-set build this CPU runs: the same frame, bar by bar.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/picture/cpu_target.h"
#include "core/picture/measurements.h"
#include "support/test_util.h"

namespace ravix {
namespace {

Picture Generated(int width, int height, unsigned seed) {
    Picture p(width, height);
    std::mt19937 rng(seed);
    // A ramp with noise: every level, counts of many sizes, some levels empty.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.at(x, y) = static_cast<std::uint8_t>((x + y) % 200 + rng() % 3 * 20);
    return p;
}

TEST(Measurements, CountsEveryLevelButZero) {
    for (auto [w, h] : {std::pair{320, 200}, std::pair{17, 23}, std::pair{1000, 301}}) {
        const Picture p = Generated(w, h, 7u + static_cast<unsigned>(w));
        std::vector<std::int64_t> plain(256, 0);
        for (std::uint8_t v : p) ++plain[v];
        const auto counts = HistogramCountsOf(p);
        EXPECT_EQ(counts[0], 0);
        for (int v = 1; v < 256; ++v) ASSERT_EQ(counts[v], plain[v]) << "level " << v << " at " << w << " x " << h;
    }
}

TEST(Measurements, GraphIsTheSameOnEveryTarget) {
    const Picture picture = Generated(320, 200, 11);
    auto ws = test::MakeWorkspace();
    const std::vector<CpuTarget> targets = AvailableCpuTargets();
    ASSERT_TRUE(SetCpuTarget(targets.front()));
    ComputeHistogram(*ws, picture);
    const std::vector<Rgb555> first(ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight);
    // Not a blank frame: some columns have bars.
    EXPECT_NE(std::count(first.begin(), first.end(), kGraphBackground), static_cast<long>(first.size()));
    for (CpuTarget target : targets) {
        SCOPED_TRACE(CpuTargetName(target));
        ASSERT_TRUE(SetCpuTarget(target));
        std::fill(std::begin(ws->GraphFrame), std::end(ws->GraphFrame), Rgb555{0});
        ComputeHistogram(*ws, picture);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), ws->GraphFrame));
    }
    SetCpuTarget(targets.back());
}

}  // namespace
}  // namespace ravix
