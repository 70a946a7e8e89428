#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <cstring>
#include <memory>
#include <vector>

#include "support/test_util.h"
#include "core/workbench/line_tool.h"

namespace ravix {
namespace {

using test::At;
using test::MakeWorkspace;

constexpr Rgb555 kWhite = 0x7FFF;
constexpr Rgb555 kRed = 0x7C00;

// Client coordinates of a picture-view point.
int Cx(int vx) { return vx + 23; }
int Cy(int vy) { return vy + 50; }

Rgb555 Disp(const Workspace& ws, int x, int y) { return ws.DisplayFrame[y * kDisplayWidth + x]; }
Rgb555 Graph(const Workspace& ws, int col, int row) { return ws.GraphFrame[row * kGraphWidth + col]; }

// Bar height of a grey level: v * 199 / 256 to the nearest, ties to even.
int BarHeight(int v) { return static_cast<int>(std::nearbyint(v * 199.0 / 256.0)); }

// Column `col` of the graph holds a bar of height h (rows 199 - h .. 199),
// or only background when h is -1.
void ExpectColumn(const Workspace& ws, int col, int h) {
    SCOPED_TRACE(testing::Message() << "column " << col << " height " << h);
    for (int row = 0; row < kGraphHeight; ++row)
        ASSERT_EQ(Graph(ws, col, row), row >= 199 - h ? kBarColour : kGraphBackground) << "row " << row;
}

class LineTool : public ::testing::Test {
protected:
    std::unique_ptr<Workspace> ws = MakeWorkspace();

    void SetUp() override {
        test::UseGreyRamp(*ws);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, y) = static_cast<std::uint8_t>(x + 2 * y + 1);
        RenderPicture(*ws, true);
    }

    bool Press(int vx, int vy, MouseButton b = MouseButton::Left) { return LineToolMouseDown(*ws, b, Cx(vx), Cy(vy)); }
    void Move(int vx, int vy) { LineToolMouseMove(*ws, Cx(vx), Cy(vy)); }
    bool Release(int vx, int vy, MouseButton b = MouseButton::Left) { return LineToolMouseUp(*ws, b, Cx(vx), Cy(vy)); }
    void Line(int x1, int y1, int x2, int y2) {
        Press(x1, y1);
        Release(x2, y2);
    }

    // The frames as a plain render with histogram leaves them.
    void ExpectPlainRender() {
        auto ref = MakeWorkspace();
        std::memcpy(ref->GreyLut, ws->GreyLut, sizeof ref->GreyLut);
        ref->CurrentPicture = ws->CurrentPicture;
        ComputeHistogram(*ref);
        EXPECT_EQ(0, std::memcmp(ref->GraphFrame, ws->GraphFrame, sizeof ws->GraphFrame));
        for (int y = 0; y < kDisplayHeight; ++y)
            for (int x = 0; x < kDisplayWidth; ++x)
                ASSERT_EQ(Disp(*ws, x, y), y < kHeight ? ws->GreyLut[At(ws->CurrentPicture, x, y)] : 0)
                    << x << "," << y;
    }
    std::vector<Rgb555> DisplayCopy() const { return ws->DisplayFrame; }
    std::vector<Rgb555> GraphCopy() const { return {ws->GraphFrame, ws->GraphFrame + kGraphWidth * kGraphHeight}; }
};

TEST_F(LineTool, ClickWithoutMovementRestoresPictureAndHistogram) {
    Line(10, 10, 100, 50);
    ASSERT_TRUE(ws->BrightnessRunShown);
    EXPECT_FALSE(Press(60, 70));
    EXPECT_TRUE(ws->LineDragActive);
    EXPECT_TRUE(ws->BrightnessRunShown);  // kept until the release
    EXPECT_EQ(Disp(*ws, 55, 70), kWhite);  // start cross in the frame
    EXPECT_TRUE(Release(60, 70));
    EXPECT_FALSE(ws->LineDragActive);
    EXPECT_FALSE(ws->BrightnessRunShown);
    EXPECT_EQ(ws->LineEndX, 60);
    EXPECT_EQ(ws->LineEndY, 70);
    ExpectPlainRender();
}

TEST_F(LineTool, OnePixelLineGivesOneBlockOverColumns0To254) {
    struct Case { int v, h; };
    // 200 * 199 / 256 = 155.47; 128 gives 99.5, rounded to the even 100.
    for (Case c : {Case{200, 155}, Case{128, 100}, Case{0, 0}, Case{255, 198}}) {
        SCOPED_TRACE(c.v);
        At(ws->CurrentPicture, 51, 40) = static_cast<std::uint8_t>(c.v);  // the end point, the only sample
        At(ws->CurrentPicture, 50, 40) = 255;                            // the start is not sampled
        Press(50, 40);
        EXPECT_TRUE(Release(51, 40));
        EXPECT_TRUE(ws->BrightnessRunShown);
        EXPECT_EQ(BarHeight(c.v), c.h);
        for (int col = 0; col <= 254; ++col) ExpectColumn(*ws, col, c.h);
        ExpectColumn(*ws, 255, -1);
    }
}

TEST_F(LineTool, Line254StepsHasBarsTwoColumnsWide) {
    for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, 100) = static_cast<std::uint8_t>((x * 37) % 256);
    Line(0, 100, 254, 100);
    // Sample k is pixel x = k + 1 and covers columns k and k + 1.
    auto v = [&](int x) { return At(ws->CurrentPicture, x, 100); };
    ExpectColumn(*ws, 0, BarHeight(v(1)));
    for (int col = 1; col <= 253; ++col) ExpectColumn(*ws, col, std::max(BarHeight(v(col)), BarHeight(v(col + 1))));
    ExpectColumn(*ws, 254, BarHeight(v(254)));
    ExpectColumn(*ws, 255, -1);
}

TEST_F(LineTool, Line508StepsHasOneColumnBarsForSamplesInside) {
    for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, 50) = 0;
    At(ws->CurrentPicture, 150, 50) = 255;
    // From view x 300 leftwards to -208: sample k is pixel x = 299 - k, inside
    // for k 0..299; spacing 0.5 gives w 0 and col = k / 2, halves to even.
    Line(300, 50, -208, 50);
    ASSERT_TRUE(ws->BrightnessRunShown);
    for (int col = 0; col <= 150; ++col) ExpectColumn(*ws, col, col == 74 ? BarHeight(255) : 0);  // k 149 -> 74.5 -> 74
    for (int col = 151; col <= 255; ++col) ExpectColumn(*ws, col, -1);  // k >= 300 lies left of the picture
}

TEST_F(LineTool, LineOutOfTheWindowIsDrawnUpToTheFrameEdge) {
    const std::vector<Rgb555> before = DisplayCopy();
    Line(300, 100, 400, 100);
    for (int x = 295; x <= 299; ++x) EXPECT_EQ(Disp(*ws, x, 100), kWhite) << x;  // start cross
    for (int x = 300; x < kDisplayWidth; ++x) EXPECT_EQ(Disp(*ws, x, 100), kRed) << x;
    for (int x = 0; x < 100; ++x) EXPECT_EQ(Disp(*ws, x, 101), before[101 * kDisplayWidth + x]) << x;  // no wrap
    // Samples x 301..319 inside: k 0..18 of 100 steps, col = round(k * 2.54), w 3.
    ExpectColumn(*ws, 0, BarHeight(At(ws->CurrentPicture, 301, 100)));
    for (int col = 50; col < kGraphWidth; ++col) ExpectColumn(*ws, col, -1);
}

TEST_F(LineTool, PressAtBottomRightCornerIsAcceptedButDrawsNothing) {
    const std::vector<Rgb555> before = DisplayCopy();
    EXPECT_FALSE(LineToolMouseDown(*ws, MouseButton::Left, 343, 290));
    EXPECT_TRUE(ws->LineDragActive);
    EXPECT_EQ(ws->LineStartX, 320);
    EXPECT_EQ(ws->LineStartY, 240);
    EXPECT_EQ(DisplayCopy(), before);
    // Just outside the view nothing happens at all.
    auto other = MakeWorkspace();
    EXPECT_FALSE(LineToolMouseDown(*other, MouseButton::Left, 344, 290));
    EXPECT_FALSE(LineToolMouseDown(*other, MouseButton::Left, 22, 50));
    EXPECT_FALSE(other->LineDragActive);
}

TEST_F(LineTool, LineInTheBlackBandIsRedAndPlotsNoBars) {
    Line(10, 210, 60, 210);
    EXPECT_TRUE(ws->BrightnessRunShown);
    for (int x = 5; x <= 9; ++x) EXPECT_EQ(Disp(*ws, x, 210), kWhite) << x;
    for (int x = 10; x <= 54; ++x) EXPECT_EQ(Disp(*ws, x, 210), kRed) << x;
    for (int x = 55; x <= 64; ++x) EXPECT_EQ(Disp(*ws, x, 210), kWhite) << x;
    EXPECT_EQ(Disp(*ws, 60, 205), kWhite);
    EXPECT_EQ(Disp(*ws, 60, 215), 0);
    for (int col = 0; col < kGraphWidth; ++col) ExpectColumn(*ws, col, -1);
}

TEST_F(LineTool, RightAndMiddleButtons) {
    Line(10, 10, 100, 10);
    ASSERT_TRUE(ws->BrightnessRunShown);
    Press(20, 20);
    const std::vector<Rgb555> display = DisplayCopy(), graph = GraphCopy();
    EXPECT_FALSE(Press(30, 30, MouseButton::Right));   // during a drag
    EXPECT_FALSE(Release(30, 30, MouseButton::Right));
    EXPECT_FALSE(Press(30, 30, MouseButton::Middle));
    EXPECT_FALSE(Release(30, 30, MouseButton::Middle));
    EXPECT_TRUE(ws->LineDragActive);
    EXPECT_TRUE(ws->BrightnessRunShown);
    EXPECT_EQ(DisplayCopy(), display);
    EXPECT_EQ(GraphCopy(), graph);

    Release(40, 40);
    ASSERT_TRUE(ws->BrightnessRunShown);
    EXPECT_FALSE(LineToolMouseDown(*ws, MouseButton::Right, 22, 100));  // outside the view
    EXPECT_TRUE(ws->BrightnessRunShown);
    EXPECT_TRUE(Press(30, 30, MouseButton::Right));
    EXPECT_FALSE(ws->BrightnessRunShown);
    EXPECT_FALSE(ws->LineDragActive);
    ExpectPlainRender();
}

// Records what the picture view showed when presented, and whether the frames were locked.
class RecordingSurface : public ViewSurface {
public:
    explicit RecordingSurface(Workspace& ws) : ws_(ws) {}
    void PresentPictureView() override {
        shown = ws_.DisplayFrame;
        Check();
    }
    void PresentGraphView() override { Check(); }
    std::vector<Rgb555> shown;
    int presents = 0, unlocked = 0;

private:
    void Check() {
        ++presents;
        if (ws_.FrameLock.try_lock()) {
            ++unlocked;
            ws_.FrameLock.unlock();
        }
    }
    Workspace& ws_;
};

TEST_F(LineTool, RubberBandIsShownAndRemoved) {
    RecordingSurface surface(*ws);
    ws->ViewDC = &surface;
    Press(10, 100);
    const std::vector<Rgb555> afterPress = DisplayCopy();
    Move(30, 100);
    // The band inverted the red channel of the pixels x 10..29 when presented ...
    for (int x = 10; x <= 29; ++x) EXPECT_EQ(surface.shown[100 * kDisplayWidth + x], afterPress[100 * kDisplayWidth + x] ^ kRed) << x;
    EXPECT_EQ(surface.shown[100 * kDisplayWidth + 30], afterPress[100 * kDisplayWidth + 30]);
    // ... and is gone from the frame again.
    EXPECT_EQ(DisplayCopy(), afterPress);
    Move(200, 150);
    EXPECT_EQ(DisplayCopy(), afterPress);
    Release(200, 150);
    EXPECT_GT(surface.presents, 0);
    EXPECT_EQ(surface.unlocked, 0);
    ws->ViewDC = nullptr;

    const std::vector<Rgb555> idle = DisplayCopy();
    Move(50, 50);  // no drag: nothing
    EXPECT_EQ(DisplayCopy(), idle);
}

TEST_F(LineTool, ColumnsAtExactHalvesFollowTheStoredSpacing) {
    struct Case { int steps, k, col, w; };
    // 9 * 254 / 12 = 190.5 gives 191; 5 * 254 / 20 = 63.5 gives 63.
    for (Case c : {Case{12, 9, 191, 21}, Case{20, 5, 63, 13}}) {
        SCOPED_TRACE(c.steps);
        for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, 50) = 0;
        At(ws->CurrentPicture, c.k + 1, 50) = 255;
        Line(0, 50, c.steps, 50);
        ExpectColumn(*ws, c.col - 1, 0);
        ExpectColumn(*ws, c.col, BarHeight(255));
        ExpectColumn(*ws, c.col + c.w, BarHeight(255));
        ExpectColumn(*ws, c.col + c.w + 1, 0);
    }
}

TEST_F(LineTool, PlotOfZeroLengthLeavesTheGraph) {
    const std::vector<Rgb555> graph = GraphCopy();
    ws->LineStartX = ws->LineEndX = 5;
    ws->LineStartY = ws->LineEndY = 7;
    PlotBrightnessRun(*ws);
    EXPECT_EQ(GraphCopy(), graph);
}

class Raster : public ::testing::Test {
protected:
    std::unique_ptr<Workspace> ws = MakeWorkspace();
    int CountNonZero() const {
        int n = 0;
        for (Rgb555 p : ws->DisplayFrame) n += p != 0;
        return n;
    }
};

TEST_F(Raster, EndPointIsNotDrawn) {
    DrawRasterLine(*ws, 10, 10, 20, 10, 31, 31, 31, 1);
    for (int x = 10; x <= 19; ++x) EXPECT_EQ(Disp(*ws, x, 10), kWhite) << x;
    EXPECT_EQ(CountNonZero(), 10);
    DrawRasterLine(*ws, 50, 50, 50, 50, 31, 31, 31, 1);  // zero steps
    EXPECT_EQ(CountNonZero(), 10);
}

TEST_F(Raster, PositionsRoundHalfToEven) {
    // (0,0)-(4,2): y 0, 0.5, 1, 1.5 gives rows 0, 0, 1, 2.
    DrawRasterLine(*ws, 0, 0, 4, 2, 31, 0, 0, 1);
    EXPECT_EQ(Disp(*ws, 0, 0), kRed);
    EXPECT_EQ(Disp(*ws, 1, 0), kRed);
    EXPECT_EQ(Disp(*ws, 2, 1), kRed);
    EXPECT_EQ(Disp(*ws, 3, 2), kRed);
    EXPECT_EQ(CountNonZero(), 4);
}

TEST_F(Raster, MarkerCrossExtents) {
    MarkerCross(*ws, 100, 100);
    for (int d = -5; d <= 4; ++d) {
        EXPECT_EQ(Disp(*ws, 100 + d, 100), kWhite) << d;
        EXPECT_EQ(Disp(*ws, 100, 100 + d), kWhite) << d;
    }
    EXPECT_EQ(Disp(*ws, 105, 100), 0);
    EXPECT_EQ(Disp(*ws, 100, 105), 0);
    EXPECT_EQ(CountNonZero(), 19);
    // Near the corner only the part inside the frame is drawn.
    auto corner = MakeWorkspace();
    MarkerCross(*corner, 0, 0);
    EXPECT_EQ(corner->DisplayFrame[4], kWhite);
    EXPECT_EQ(corner->DisplayFrame[5], 0);
}

TEST_F(Raster, CombiningModes) {
    struct Case { int mode; Rgb colour; Rgb555 expect; };
    const Rgb555 start = PackRgb555(20, 20, 20);
    for (Case c : {Case{2, {31, 0, 0}, PackRgb555(20, 0, 0)}, Case{3, {0, 31, 1}, PackRgb555(20, 31, 21)},
                   Case{4, {31, 0, 0}, PackRgb555(11, 20, 20)}, Case{0, {31, 31, 31}, start},
                   Case{5, {31, 31, 31}, start}}) {
        SCOPED_TRACE(c.mode);
        for (Rgb555& p : ws->DisplayFrame) p = start;
        DrawRasterLine(*ws, 318, 5, 322, 5, c.colour.red, c.colour.green, c.colour.blue, c.mode);
        EXPECT_EQ(Disp(*ws, 318, 5), c.expect);
        EXPECT_EQ(Disp(*ws, 319, 5), c.expect);
        EXPECT_EQ(Disp(*ws, 317, 5), start);
        EXPECT_EQ(Disp(*ws, 0, 6), start);  // the part beyond x 319 does not wrap
    }
    for (Rgb555& p : ws->DisplayFrame) p = start;
    DrawRasterLine(*ws, 3, 7, 250, 190, 31, 0, 0, 4);
    DrawRasterLine(*ws, 3, 7, 250, 190, 31, 0, 0, 4);
    for (Rgb555 p : ws->DisplayFrame) ASSERT_EQ(p, start);
}

TEST_F(Raster, PixelAccess) {
    PutColourPixel(*ws, 7, 9, 1, 2, 3);
    EXPECT_EQ(Disp(*ws, 7, 9), PackRgb555(1, 2, 3));
    const Rgb c = GetColourPixel(*ws, 7, 9);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 2);
    EXPECT_EQ(c.blue, 3);
    PutColourPixel(*ws, -1, 0, 31, 31, 31);
    PutColourPixel(*ws, 320, 0, 31, 31, 31);
    PutColourPixel(*ws, 0, 240, 31, 31, 31);
    PutColourPixel(*ws, 0, -1, 31, 31, 31);
    EXPECT_EQ(CountNonZero(), 1);
}

// ---- far-off line ends: the clipped walk against every step ----

double LoopedSum(double v, double d, long long count) {
    for (long long i = 0; i < count; ++i) v += d;
    return v;
}

double Quotient(long long num, long long den) {
    return static_cast<double>(static_cast<long double>(num) / static_cast<long double>(den));
}

TEST(RepeatedSum, EqualsTheLoopBitForBit) {
    struct Case { double v, d; long long count; };
    const double ulpAt2To31 = std::ldexp(1.0, -21);  // the spacing of doubles in [2^31, 2^32)
    std::vector<Case> cases = {
        {0, 1, 5000000},                               // integers stay exact
        {3221225472.0, ulpAt2To31 / 2, 3000000},      // every sum a tie: the even neighbour wins
        {3221225472.0, ulpAt2To31 * 1.5, 3000000},    // ties that alternate
        {3221225473.0, -ulpAt2To31 / 2, 3000000},
        {2147483648.0, -ulpAt2To31 / 2, 1000},        // down into the next binade, where it is no tie
        {2147483647.0, 1.0 / 3, 3000000},             // up across 2^31
        {-2147483648.0, 0.7, 3000000},                // towards zero, one binade after another
        {-1000, Quotient(2000, 7777), 3000000},       // through zero and out again
        {5, -Quotient(1, 4294967295LL), 3000000},     // a step far below a unit
        {2147483647.0, Quotient(1, 4294967295LL), 3000000},  // a step lost against the position
        {0, 0, 10},
        {7, 1.25, 0},
    };
    std::uint64_t seed = 99;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<long long>(seed >> 33);
    };
    for (int i = 0; i < 300; ++i) {
        const long long steps = 1 + next() % 5000000000LL;
        const long long rise = next() % (steps + 1) * (next() % 2 ? 1 : -1);
        const double start = static_cast<double>(next() % 4294967296LL - 2147483648LL);
        cases.push_back({start, Quotient(rise, steps), next() % 20000});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hexfloat << c.v << " + " << c.d << " x " << c.count);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(RepeatedSum(c.v, c.d, c.count)),
                  std::bit_cast<std::uint64_t>(LoopedSum(c.v, c.d, c.count)));
    }
}

void ExpectSameSamples(const std::vector<RunSample>& got, const std::vector<RunSample>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].step, want[i].step);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].y, want[i].y);
        EXPECT_EQ(got[i].level, want[i].level);
    }
}

Picture Levels(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint8_t>(x * 7 + y * 31);
    return p;
}

TEST(ClippedRun, GivesTheSamplesOfTheFullWalk) {
    struct Case { int w, h, x1, y1, x2, y2; bool crosses; };
    const Case cases[] = {
        {64, 48, 3, 4, 60, 40, true},                     // inside
        {64, 48, 60, 40, 3, 4, true},                     // backwards
        {64, 48, -10, -7, 80, 70, true},                  // both ends outside
        {64, 48, -3000000, 5, 3000000, 41, true},         // shallow, far on both sides
        {64, 48, 3000000, 41, -3000000, 5, true},
        {64, 48, 7, -2500000, 29, 2500000, true},         // steep
        {64, 48, 40, 2500000, 2, -2500000, true},
        {64, 48, -4000000, -4000000, 4000000, 4000000, true},  // diagonal
        {64, 48, 4000000, -3999990, -4000000, 4000010, true},
        {64, 48, 10, 20, 4000000, 20, true},              // from inside out
        {64, 48, -4000000, 47, 0, 47, true},              // ends on the last column's far side
        {64, 48, -4000000, 48, 4000000, 48, false},       // just below the picture
        {64, 48, -4000000, -1, 4000000, -1, false},       // just above
        {64, 48, -999, 1000000, 1001, -1000000, true},
        {64, 48, 64, -100, 64, 100, false},               // the column after the last
        {64, 48, 63, -100, 63, 100, true},
        {64, 48, -2000000, -3000, 2000000, 3000, true},   // a slope well below a unit
        {16, 16, -3999999, -2, 3999999, 17, true},        // the smallest picture
        {16, 16, 3, 1, 3, 1, false},                      // length 0
        {320, 200, -1000000, 100, 1000000, 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                        << c.y2 << ")");
        const Picture picture = Levels(c.w, c.h);
        const std::vector<RunSample> full = BrightnessRunSamplesStepByStep(picture, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(!full.empty(), c.crosses);
        ExpectSameSamples(BrightnessRunSamples(picture, c.x1, c.y1, c.x2, c.y2), full);
    }
}

// 4.3 billion steps, of which only those across the picture are walked.
TEST(ClippedRun, EndsAtTheLimitsOfThirtyTwoBits) {
    const Picture picture = Levels(64, 48);
    const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // The diagonal is exact: sample k lies at lo + k + 1 on both axes.
    const std::vector<RunSample> diagonal = BrightnessRunSamples(picture, lo, lo, hi, hi);
    ASSERT_EQ(diagonal.size(), 48u);
    for (int i = 0; i < 48; ++i) {
        EXPECT_EQ(diagonal[i].step, 2147483647LL + i);
        EXPECT_EQ(diagonal[i].x, i);
        EXPECT_EQ(diagonal[i].y, i);
        EXPECT_EQ(diagonal[i].level, picture.at(i, i));
    }
    // Shallow across the whole range: the row carries 2^31 roundings, so
    // only what holds whatever they are is asserted here; the table above
    // holds the clipped walk to the full one.
    const std::vector<RunSample> shallow = BrightnessRunSamples(picture, lo, -2147483600, hi, 2147483600);
    ASSERT_FALSE(shallow.empty());
    for (std::size_t i = 0; i < shallow.size(); ++i) {
        EXPECT_EQ(shallow[i].step, 2147483647LL + shallow[i].x);
        EXPECT_EQ(shallow[i].level, picture.at(shallow[i].x, shallow[i].y));
        if (i > 0) {
            EXPECT_GE(shallow[i].y, shallow[i - 1].y);
        }
    }
    // The other diagonal passes above the picture: y is -1 where x is 0.
    EXPECT_TRUE(BrightnessRunSamples(picture, lo, hi, hi, lo).empty());
}

}  // namespace
}  // namespace ravix
