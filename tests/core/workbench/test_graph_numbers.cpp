// The numbers around a larger graph: axis ticks where the bars are drawn,
// the statistics line from the exact statistics, the point under the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/workbench/graph_numbers.h"
#include "core/workbench/line_tool.h"
#include "support/test_util.h"

namespace ravix {
namespace {

using test::MakeWorkspace;

TEST(GraphNumbers, AxisTicksForATableOfMaximaAndLengths) {
    struct Case {
        long long last, scale;
        int length, minGap;
        std::vector<long long> values;
        std::vector<int> offsets;  // empty: not checked
        std::vector<std::string> texts;  // empty: the values written out
    };
    const Case cases[] = {
        // The levels along a 310-wide histogram: step 50, at the levels' first columns.
        {255, 256, 310, 40, {0, 50, 100, 150, 200, 250}, {0, 61, 121, 182, 242, 303}, {}},
        // The same levels at the classic width and a gap of 30: step 50 still (25 would be 25 px).
        {255, 256, 256, 30, {0, 50, 100, 150, 200, 250}, {0, 50, 100, 150, 200, 250}, {}},
        // Counts up 241 rows to 48000: step 5000.
        {48000, 48000, 241, 20, {0, 5000, 10000, 15000, 20000, 25000, 30000, 35000, 40000, 45000},
         {0, 25, 50, 75, 100, 126, 151, 176, 201, 226}, {}},
        // Large counts in thousands, larger in millions.
        {2500000, 2500000, 200, 30, {0, 500000, 1000000, 1500000, 2000000, 2500000}, {0, 40, 80, 120, 160, 200},
         {"0", "500k", "1000k", "1500k", "2000k", "2500k"}},
        {190000, 190000, 190, 20, {0, 20000, 40000, 60000, 80000, 100000, 120000, 140000, 160000, 180000},
         {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}, {"0", "20k", "40k", "60k", "80k", "100k", "120k", "140k", "160k", "180k"}},
        {30000000, 30000000, 100, 30, {0, 10000000, 20000000, 30000000}, {0, 33, 67, 100}, {"0", "10M", "20M", "30M"}},
        // Below 100000 the counts as they are.
        {48000, 48000, 100, 30, {0, 20000, 40000}, {0, 42, 83}, {"0", "20000", "40000"}},
        // A run of 40 steps across 308 columns: step 5 (38.5 px).
        {39, 40, 308, 36, {0, 5, 10, 15, 20, 25, 30, 35}, {0, 39, 77, 116, 154, 193, 231, 270}, {}},
        // A count of 1: only 0 and 1.
        {1, 1, 199, 20, {0, 1}, {0, 199}, {}},
        // Nothing but the origin fits.
        {3, 3, 10, 20, {0}, {0}, {}},
        // No room: no ticks.
        {255, 256, 0, 20, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.last << " over " << c.length);
        const std::vector<AxisTick> ticks = AxisTicks(c.last, c.scale, c.length, c.minGap);
        std::vector<long long> values;
        std::vector<int> offsets;
        std::vector<std::string> texts;
        for (const AxisTick& t : ticks) {
            values.push_back(t.value);
            offsets.push_back(t.offset);
            texts.push_back(t.text);
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(offsets, c.offsets);
        if (!c.texts.empty()) {
            EXPECT_EQ(texts, c.texts);
        }
    }
}

// Column x shows the level whose columns level * width / 256 .. hold it.
TEST(GraphNumbers, HistogramLevelAtIsTheDrawnColumnsLevel) {
    for (const int width : {256, 310, 512, 1000}) {
        for (int x = 0; x < width; ++x) {
            const int level = HistogramLevelAt(x, width);
            ASSERT_LE(static_cast<long long>(level) * width / 256, x) << width << " " << x;
            ASSERT_GT(static_cast<long long>(level + 1) * width / 256, x) << width << " " << x;
        }
    }
}

TEST(GraphNumbers, StatisticsLineAndHoverOfAHistogram) {
    auto ws = MakeWorkspace();
    Picture& p = ws->CurrentPicture;
    // 320 x 200: columns 0..79 level 0 (the mode), the rest a ramp.
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) p.at(x, y) = static_cast<std::uint8_t>(x < 80 ? 0 : (x * 3 + y) & 255);
    ComputeHistogram(*ws);
    const LevelCounts counts = LevelCountsOf(p);
    EXPECT_EQ(ShownLevelCounts(ws->GraphShows), counts);
    EXPECT_EQ(LevelCountsIn(p, std::nullopt), counts);
    const LevelStatistics s = StatisticsOf(counts);
    EXPECT_EQ(StatisticsLine(s), "pixels 64000  min 0  max 255  mean " + HundredthsText(s.meanHundredths) + "  sd " +
                                     HundredthsText(s.deviationHundredths) + "  median " + std::to_string(s.median) +
                                     "  mode 0  (level 0 counted, not drawn)");
    EXPECT_EQ(s.pixels, 64000u);
    EXPECT_EQ(counts[0], static_cast<std::uint64_t>(std::count(p.begin(), p.end(), 0)));
    EXPECT_GE(counts[0], 16000u);
    // A region: the counts of its pixels alone.
    const Region r{0, 10, 80, 5};
    const LevelCounts inside = LevelCountsIn(p, r);
    EXPECT_EQ(inside[0], 400u);
    EXPECT_EQ(StatisticsLine(StatisticsOf(inside), r),
              "selection 0,10 80x5: pixels 400  min 0  max 0  mean 0.00  sd 0.00  median 0  mode 0  "
              "(level 0 counted, not drawn)");
    // Hover: the level of the column and its count; level 0's count though it is not drawn.
    EXPECT_EQ(GraphHoverText(ws->GraphShows, 60, 310), "level 50  count " + std::to_string(counts[50]));
    EXPECT_EQ(GraphHoverText(ws->GraphShows, 0, 310), "level 0  count " + std::to_string(counts[0]) + " (not drawn)");
    EXPECT_EQ(GraphHoverText(ws->GraphShows, 309, 310), "level 255  count " + std::to_string(counts[255]));
    EXPECT_EQ(GraphHoverText(ws->GraphShows, 310, 310), "");
}

TEST(GraphNumbers, HoverOfARunNamesThePixel) {
    auto ws = MakeWorkspace();
    Picture& p = ws->CurrentPicture;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y) & 255);
    PlotBrightnessRun(*ws, p, 10, 20, 50, 20);  // 40 steps along row 20
    const GraphContent& run = ws->GraphShows;
    ASSERT_EQ(run.kind, GraphContent::Kind::Run);
    for (const int width : {256, 308, 40, 30}) {
        const double spacing = RunSpacing(run.steps, width);
        for (const RunLevel& s : run.samples) {
            const long long col = RunColumn(s.step, spacing);
            if (col >= width) continue;
            // Where several samples share a column the last one is named.
            const auto next = std::find_if(run.samples.begin(), run.samples.end(),
                                           [&](const RunLevel& o) { return o.step > s.step; });
            if (next != run.samples.end() && RunColumn(next->step, spacing) == col) continue;
            EXPECT_EQ(GraphHoverText(run, static_cast<int>(col), width),
                      "x " + std::to_string(s.x) + "  y 20  level " + std::to_string(p.at(s.x, 20)))
                << width << " step " << s.step;
        }
    }
    const RunLevel& first = run.samples.front();
    EXPECT_EQ(GraphHoverText(run, 0, 308), "x " + std::to_string(first.x) + "  y 20  level " + std::to_string(first.level));
    // Right of the last bar: nothing.
    EXPECT_EQ(GraphHoverText(run, 307, 308), "");
}

}  // namespace
}  // namespace ravix
