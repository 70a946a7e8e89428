// The graph view drawn at any size: the frame's pixels at 256 x 200, the
// histogram's columns and the run's samples spread over a larger frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/workbench/graph_drawing.h"
#include "core/workbench/line_tool.h"
#include "support/test_util.h"

namespace ravix {
namespace {

using test::MakeWorkspace;

std::vector<Rgb555> Draw(const GraphContent& c, int width, int height) {
    std::vector<Rgb555> frame(static_cast<std::size_t>(width) * height);
    DrawGraph(c, width, height, frame.data());
    return frame;
}

std::vector<Rgb555> FrameOf(const Workspace& ws) {
    return {ws.GraphFrame, ws.GraphFrame + kGraphWidth * kGraphHeight};
}

// Column x of a width x height drawing: the bar colour over the bottom
// `bar` + 1 rows, the range shade over the next `shade` rows, background
// above; bar -1: background only.
void ExpectColumn(const std::vector<Rgb555>& f, int width, int height, int x, int bar, int shade = 0) {
    SCOPED_TRACE(testing::Message() << "column " << x);
    for (int row = 0; row < height; ++row) {
        const int fromBottom = height - 1 - row;
        const Rgb555 want = fromBottom <= bar            ? kBarColour
                            : fromBottom <= bar + shade ? RunRangeShade(kBarColour)
                                                        : kGraphBackground;
        ASSERT_EQ(f[static_cast<std::size_t>(row) * width + x], want) << "row " << row;
    }
}

// At the frame's own size the drawing is the frame, for histograms and runs.
TEST(GraphDrawing, AtTheFrameSizeItIsTheFrame) {
    struct Case {
        const char* name;
        std::function<int(int, int)> level;  // of picture pixel (x, y)
        int x1, y1, x2, y2;                  // a run; all 0: the histogram
    };
    const Case cases[] = {
        {"all 0", [](int, int) { return 0; }, 0, 0, 0, 0},
        {"all 255", [](int, int) { return 255; }, 0, 0, 0, 0},
        {"half 0, half 7", [](int x, int) { return x < 160 ? 0 : 7; }, 0, 0, 0, 0},
        {"ramp", [](int x, int y) { return (x + 3 * y) & 255; }, 0, 0, 0, 0},
        // Max 6, count 3: the tie that the stored scale decides (h 99).
        {"max 6 count 3", [](int x, int y) { return y == 0 && x < 6 ? 9 : y == 1 && x < 3 ? 10 : 0; }, 0, 0, 0, 0},
        {"run of 1", [](int x, int y) { return x * 3 + y; }, 5, 5, 6, 5},
        {"run of 12 (ties)", [](int x, int y) { return x * 3 + y; }, 10, 10, 22, 16},
        {"run of 20 (ties)", [](int x, int y) { return x * 3 + y; }, 10, 10, 30, 16},
        {"run of 254", [](int x, int y) { return (x * 7 + y) & 255; }, 0, 0, 254, 100},
        {"run leaving the picture", [](int x, int) { return x; }, 200, 100, 400, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = MakeWorkspace();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) ws->CurrentPicture.at(x, y) = static_cast<std::uint8_t>(c.level(x, y));
        ComputeHistogram(*ws);
        if (c.x1 != c.x2 || c.y1 != c.y2) {
            PlotBrightnessRun(*ws, ws->CurrentPicture, c.x1, c.y1, c.x2, c.y2);
            ASSERT_EQ(ws->GraphShows.kind, GraphContent::Kind::Run);
        } else {
            ASSERT_EQ(ws->GraphShows.kind, GraphContent::Kind::Histogram);
        }
        EXPECT_EQ(Draw(ws->GraphShows, kGraphWidth, kGraphHeight), FrameOf(*ws));
    }
    // A cleared frame: background only.
    auto ws = MakeWorkspace();
    ComputeHistogram(*ws);
    ClearGraphFrame(*ws);
    EXPECT_EQ(ws->GraphShows.kind, GraphContent::Kind::Empty);
    EXPECT_EQ(Draw(ws->GraphShows, kGraphWidth, kGraphHeight), FrameOf(*ws));
}

// A run longer than the frame is wide: the frame keeps each column's
// tallest bar; the drawing has the same outline, the part above the
// column's lowest sample in the range shade.
TEST(GraphDrawing, LongRunAtTheFrameSizeHasTheFrameOutline) {
    auto ws = MakeWorkspace();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ws->CurrentPicture.at(x, y) = static_cast<std::uint8_t>((x * 37 + y) & 255);
    PlotBrightnessRun(*ws, ws->CurrentPicture, 0, 0, 319, 150);  // 319 steps
    std::vector<Rgb555> drawn = Draw(ws->GraphShows, kGraphWidth, kGraphHeight);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), RunRangeShade(kBarColour)), 0);
    std::replace(drawn.begin(), drawn.end(), RunRangeShade(kBarColour), kBarColour);
    EXPECT_EQ(drawn, FrameOf(*ws));
}

TEST(GraphDrawing, RangeShadeLiesHalfwayBetweenBarAndBackground) {
    EXPECT_EQ(RunRangeShade(kBarColour), PackRgb555(8, 9, 10));
}

// The graph frame of a 1280 x 1024 window: 469 x 744. Two levels, 50 on
// three quarters of the picture, 200 on the rest: 48000 and 16000 pixels.
TEST(GraphDrawing, HistogramColumnsAreScaledBars) {
    auto ws = MakeWorkspace();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ws->CurrentPicture.at(x, y) = x < 240 ? 50 : 200;
    ComputeHistogram(*ws);
    const std::vector<Rgb555> f = Draw(ws->GraphShows, 469, 744);
    // Level 50: columns 50 * 469 / 256 = 91.6 .. 51 * 469 / 256 = 93.4, so 91
    // and 92, full height (743 rows above the bottom); level 200: 366.4 ..
    // 368.2, so 366 and 367, 743 / 3 = 247.67 rounded up to 248.
    for (int x = 0; x < 469; ++x) {
        const int bar = x == 91 || x == 92 ? 743 : x == 366 || x == 367 ? 248 : -1;
        ExpectColumn(f, 469, 744, x, bar);
    }
}

// A run of 100 steps over a frame 502 wide: spacing 500 / 100 = 5, so
// sample k's bar starts at column 5k and is 6 columns wide; the last one
// ends at column 500 and column 501 stays empty.
TEST(GraphDrawing, RunIsSpreadOverTheFullWidth) {
    auto ws = MakeWorkspace();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ws->CurrentPicture.at(x, y) = static_cast<std::uint8_t>(2 * (x % 128));
    PlotBrightnessRun(*ws, ws->CurrentPicture, 10, 20, 110, 20);
    ASSERT_EQ(ws->GraphShows.steps, 100);
    ASSERT_EQ(ws->GraphShows.samples.size(), 100u);
    const int width = 502, height = 300;
    const std::vector<Rgb555> f = Draw(ws->GraphShows, width, height);
    // Sample k lies at picture x 11 + k, level 2 (11 + k), h = level * 299 / 256.
    auto h = [](int k) { return static_cast<int>(std::nearbyint(2.0 * (11 + k) * 299 / 256)); };
    // Its last column is shared with the next bar, which is taller.
    for (int k = 0; k < 100; ++k)
        for (int x = 5 * k; x <= 5 * k + (k == 99 ? 5 : 4); ++x) ExpectColumn(f, width, height, x, h(k));
    ExpectColumn(f, width, height, 501, -1);
}

// 400 steps over a frame 102 wide: spacing 0.25, four samples to a column.
// The levels alternate 40, 200 along the run, so every column holds both:
// bar to 40's height, shade up to 200's, through column 100.
TEST(GraphDrawing, LongRunShowsEachColumnsLowestAndHighest) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture = Picture(420, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 420; ++x) ws->CurrentPicture.at(x, y) = x % 2 ? 200 : 40;
    PlotBrightnessRun(*ws, ws->CurrentPicture, 0, 5, 400, 5);
    const int width = 102, height = 300;
    const std::vector<Rgb555> f = Draw(ws->GraphShows, width, height);
    // 40 * 299 / 256 = 46.72 -> 47; 200 * 299 / 256 = 233.59 -> 234.
    for (int x = 0; x <= 100; ++x) ExpectColumn(f, width, height, x, 47, 234 - 47);
    ExpectColumn(f, width, height, 101, -1);
}

}  // namespace
}  // namespace ravix
