// The level counts of a picture, and the histogram graph drawn from them by
// every instruction-set build this CPU runs: the same frame, bar by bar; the
// statistics of the levels against a plain computation over the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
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

// A picture whose pixels are `levels` in turn, row by row.
Picture Cycling(int width, int height, const std::vector<int>& levels) {
    Picture p(width, height);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(levels[i % levels.size()]);
    return p;
}

// `counts` pixels of each level in `levels`, in that order.
Picture Counted(int width, int height, const std::vector<std::pair<int, int>>& counts) {
    Picture p(width, height);
    std::size_t i = 0;
    for (auto [level, count] : counts)
        for (int k = 0; k < count; ++k) p[i++] = static_cast<std::uint8_t>(level);
    EXPECT_EQ(i, p.size());
    return p;
}

struct StatisticsCase {
    const char* name;
    std::function<Picture()> make;
};

const std::vector<StatisticsCase> kStatisticsCases = {
    {"constant", [] { return Cycling(16, 16, {7}); }},
    {"zeroes", [] { return Cycling(16, 16, {0}); }},
    {"two levels, even count", [] { return Cycling(16, 16, {0, 255}); }},
    {"two levels, odd count", [] { return Cycling(17, 23, {3, 200, 200}); }},
    {"every level once",
     [] {
         std::vector<int> levels(256);
         for (int v = 0; v < 256; ++v) levels[v] = v;
         return Cycling(16, 16, levels);
     }},
    {"noise, odd count", [] { return Generated(333, 217, 3); }},
    {"noise, even count", [] { return Generated(320, 200, 4); }},
    {"large", [] { return Generated(1500, 1001, 5); }},
};

// The plain way: over the pixels, in long double, the middle of a sorted copy.
TEST(Statistics, MatchAPlainComputationOverThePixels) {
    for (const StatisticsCase& c : kStatisticsCases) {
        SCOPED_TRACE(c.name);
        const Picture p = c.make();
        const LevelStatistics s = StatisticsOf(LevelCountsOf(p));
        std::vector<std::uint8_t> sorted(p.begin(), p.end());
        std::sort(sorted.begin(), sorted.end());
        const long double n = static_cast<long double>(sorted.size());
        long double sum = 0;
        for (std::uint8_t v : sorted) sum += v;
        const long double mean = sum / n;
        long double squares = 0;
        for (std::uint8_t v : sorted) squares += (v - mean) * (v - mean);
        const long double deviation = std::sqrt(squares / n);
        std::map<int, long long> seen;
        for (std::uint8_t v : sorted) ++seen[v];
        int mode = sorted.front();
        for (auto [level, count] : seen)
            if (count > seen[mode]) mode = level;

        EXPECT_EQ(s.pixels, sorted.size());
        EXPECT_EQ(s.min, sorted.front());
        EXPECT_EQ(s.max, sorted.back());
        EXPECT_EQ(static_cast<long double>(s.sum), sum);
        EXPECT_LE(std::fabs(static_cast<long double>(s.meanHundredths) - 100 * mean), 0.5L + 1e-9L);
        EXPECT_LE(std::fabs(static_cast<long double>(s.deviationHundredths) - 100 * deviation), 0.5L + 1e-9L);
        EXPECT_EQ(s.median, sorted[(sorted.size() - 1) / 2]);
        EXPECT_EQ(s.mode, mode);
    }
}

// Hand-worked figures, exact halves among them: rounded once, half up.
TEST(Statistics, RoundOnceAnExactHalfUp) {
    struct Exact {
        const char* name;
        Picture picture;
        const char* mean;
        const char* deviation;
        int median, mode;
    };
    const Exact cases[] = {
        {"constant", Cycling(16, 16, {7}), "7.00", "0.00", 7, 7},
        {"half 0, half 255: the lower middle, the lower mode", Cycling(16, 16, {0, 255}), "127.50", "127.50", 0, 0},
        {"every level once: sqrt(65535 / 12)", kStatisticsCases[4].make(), "127.50", "73.90", 127, 0},
        // 3112 / 320 = 9.725; sqrt(0.725 * 0.275) = 0.4465...
        {"a mean of 9.725", Counted(16, 20, {{9, 88}, {10, 232}}), "9.73", "0.45", 10, 10},
        // A variance of 4 / 256: a deviation of 0.125.
        {"a deviation of 0.125", Counted(16, 16, {{0, 2}, {1, 252}, {2, 2}}), "1.00", "0.13", 1, 1},
    };
    for (const Exact& c : cases) {
        SCOPED_TRACE(c.name);
        const LevelStatistics s = StatisticsOf(LevelCountsOf(c.picture));
        EXPECT_EQ(HundredthsText(s.meanHundredths), c.mean);
        EXPECT_EQ(HundredthsText(s.deviationHundredths), c.deviation);
        EXPECT_EQ(s.median, c.median);
        EXPECT_EQ(s.mode, c.mode);
    }
    EXPECT_EQ(StatisticsOf(LevelCounts{}).pixels, 0u);
}

// Counts beyond 32 bits (a streamed picture's) and a band at a time.
TEST(Statistics, CountsAddUpBeyondThirtyTwoBits) {
    LevelCounts counts{};
    counts[3] = 5'000'000'000ull;
    counts[250] = 5'000'000'001ull;
    const LevelStatistics s = StatisticsOf(counts);
    EXPECT_EQ(s.pixels, 10'000'000'001ull);
    EXPECT_EQ(s.sum, 3 * 5'000'000'000ull + 250 * 5'000'000'001ull);
    EXPECT_EQ(HundredthsText(s.meanHundredths), "126.50");    // 126.500000012...
    EXPECT_EQ(HundredthsText(s.deviationHundredths), "123.50");  // 123.4999999...
    EXPECT_EQ(s.median, 250);
    EXPECT_EQ(s.mode, 250);
    const Picture p = Generated(333, 217, 9);
    LevelCounts banded{};
    for (int y = 0; y < p.height(); y += 10)
        AddLevelCounts(p.row(y), static_cast<std::size_t>(std::min(10, p.height() - y)) * p.width(), banded);
    EXPECT_EQ(banded, LevelCountsOf(p));
}

}  // namespace
}  // namespace ravix
