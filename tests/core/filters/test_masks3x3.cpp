// Three-by-three masks: Sobel, Prewitt, SobelAngle, SemiKante, Erosion and
// Dilation, pinned to hand-derived pixel values.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/filter_area_check.h"
#include "support/test_util.h"
#include "support/filter_routines.h"
#include "support/picture_expect.h"
#include "core/engine/catalogue.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine SobelY = test::Fast("SobelY");
const FilterRoutine SobelYReference = test::Reference("SobelY");
const FilterRoutine Erosion = test::Fast("Erosion");
const FilterRoutine Dilation = test::Fast("Dilation");
const FilterRoutine SobelAngle = test::Fast("SobelAngle");
const FilterRoutine SemiKante = test::Fast("SemiKante");

using test::At;
using test::MakeWorkspace;

constexpr unsigned kSobelX = 24, kSobelY = 25, kSobelMagnitude = 26, kErosion = 28, kDilation = 29,
                   kSobelAngle = 31, kSemiKante = 32, kPrewitt = 36;
constexpr unsigned kAllMasks[] = {kSobelX, kSobelY, kSobelMagnitude, kErosion, kDilation, kSobelAngle, kSemiKante, kPrewitt};

// Everything but the outermost rows and columns.
constexpr test::WrittenArea kInner{1, kWidth - 2, 1, kHeight - 2};

template <class Expect>
void ExpectPicture(const PictureBuffer& before, const Picture& after, Expect expect) {
    test::ExpectPicture(kInner, before, after, expect);
}

// ---- flat pictures ----

struct FlatCase {
    unsigned index;
    bool derivative;  // inner area becomes 0; otherwise the picture stays
};

class MasksFlat : public ::testing::TestWithParam<FlatCase> {};

TEST_P(MasksFlat, InnerZeroOrUnchangedBorderKept) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(77);
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    DispatchFilter(*ws, GetParam().index);
    const int inner = GetParam().derivative ? 0 : 77;
    ExpectPicture(before, ws->CurrentPicture, [&](int, int) { return inner; });
}

INSTANTIATE_TEST_SUITE_P(Flat, MasksFlat,
                         ::testing::Values(FlatCase{kSobelX, true}, FlatCase{kSobelY, true},
                                           FlatCase{kSobelMagnitude, true}, FlatCase{kPrewitt, true},
                                           FlatCase{kSobelAngle, true}, FlatCase{kErosion, false},
                                           FlatCase{kDilation, false}, FlatCase{kSemiKante, false}));

// ---- steps ----

struct StepCase {
    unsigned index;
    bool vertical;  // step between columns 159 and 160, else between rows 99 and 100
    int first, second;  // levels above / left of the step and below / right of it
    int atStep;         // value on the two lines at the step; 0 elsewhere
};

class MasksStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(MasksStep, RespondsOnlyAtTheStep) {
    const StepCase c = GetParam();
    auto ws = MakeWorkspace();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            At(ws->CurrentPicture, x, y) = static_cast<std::uint8_t>((c.vertical ? x < 160 : y < 100) ? c.first : c.second);
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    DispatchFilter(*ws, c.index);
    ExpectPicture(before, ws->CurrentPicture, [&](int x, int y) {
        const int pos = c.vertical ? x : y, step = c.vertical ? 159 : 99;
        return pos == step || pos == step + 1 ? c.atStep : 0;
    });
}

// Rows: a = (1 + 2 + 1)·(above − below); columns: b = 4·(left − right);
// Prewitt weighs 3 instead of 4.
INSTANTIATE_TEST_SUITE_P(Steps, MasksStep,
                         ::testing::Values(StepCase{kSobelX, false, 100, 90, 40}, StepCase{kSobelY, false, 100, 90, 0},
                                           StepCase{kSobelMagnitude, false, 100, 90, 40},
                                           StepCase{kPrewitt, false, 100, 90, 30},
                                           StepCase{kSobelAngle, false, 100, 90, 0},  // b = 0
                                           StepCase{kSobelX, false, 90, 100, 0},      // darker above
                                           StepCase{kSobelMagnitude, false, 90, 100, 40},
                                           StepCase{kSobelX, false, 200, 50, 255},  // 600 clamped
                                           StepCase{kSobelMagnitude, false, 200, 50, 255},
                                           StepCase{kSobelY, true, 100, 90, 40}, StepCase{kSobelY, true, 90, 100, 0},
                                           StepCase{kSobelX, true, 100, 90, 0},
                                           StepCase{kPrewitt, true, 100, 90, 30},
                                           StepCase{kSobelAngle, true, 100, 90, 0}));  // a = 0

// ---- single windows ----

// One 3 × 3 window centred on (100, 100) of a black picture; the result is
// read at its centre. With the top-left cell t, the top-middle cell m and
// the left-middle cell l set, a = t + 2m and b = t + 2l.
struct WindowCase {
    unsigned index;
    std::array<std::uint8_t, 9> window;  // rows top to bottom
    int expected;
};

class MasksWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MasksWindow, CentrePixel) {
    const WindowCase c = GetParam();
    auto ws = MakeWorkspace();
    for (int i = 0; i < 9; ++i) At(ws->CurrentPicture, 99 + i % 3, 99 + i / 3) = c.window[i];
    DispatchFilter(*ws, c.index);
    EXPECT_EQ(At(ws->CurrentPicture, 100, 100), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sobel, MasksWindow,
    ::testing::Values(
        // a = 30, b = 40: length 50.
        WindowCase{kSobelMagnitude, {0, 15, 0, 20, 0, 0, 0, 0, 0}, 50},
        // a = 3, b = 1: √10 ≈ 3.16.
        WindowCase{kSobelMagnitude, {1, 1, 0, 0, 0, 0, 0, 0, 0}, 3},
        // a = 5, b = 3: √34 ≈ 5.83.
        WindowCase{kSobelMagnitude, {3, 1, 0, 0, 0, 0, 0, 0, 0}, 6},
        // Prewitt weighs the middle cells 1: a = 3 + 1, b = 3 + 0 → 5.
        WindowCase{kPrewitt, {3, 1, 0, 0, 0, 0, 0, 0, 0}, 5},
        // a = −30 (lower side brighter) clamps to 0 in SobelX; b = −40 in SobelY.
        WindowCase{kSobelX, {0, 0, 0, 0, 0, 0, 0, 15, 0}, 0},
        WindowCase{kSobelY, {0, 0, 0, 0, 0, 20, 0, 0, 0}, 0},
        WindowCase{kSobelX, {0, 15, 0, 0, 0, 0, 0, 0, 0}, 30},
        WindowCase{kSobelY, {0, 0, 0, 20, 0, 0, 0, 0, 0}, 40}));

INSTANTIATE_TEST_SUITE_P(
    SobelAngle, MasksWindow,
    ::testing::Values(
        WindowCase{kSobelAngle, {10, 0, 0, 0, 0, 0, 0, 0, 0}, 1},   // a = b = 10: arctan 1 ≈ 0.785
        WindowCase{kSobelAngle, {0, 0, 0, 0, 0, 0, 0, 0, 10}, 1},   // a = b = −10: the quadrant is lost
        WindowCase{kSobelAngle, {10, 95, 0, 0, 0, 0, 0, 0, 0}, 2},  // a = 200 = 20·b
        WindowCase{kSobelAngle, {0, 0, 10, 0, 0, 0, 0, 0, 0}, 0},   // a = 10 = −b: arctan −1 clamps to 0
        WindowCase{kSobelAngle, {0, 50, 0, 0, 0, 0, 0, 0, 0}, 0},   // b = 0 although a = 100
        WindowCase{kSobelAngle, {0, 0, 0, 50, 0, 0, 0, 0, 0}, 0},   // a = 0, b = 100
        // Around tan 0.5 ≈ 0.546302 and tan 1.5 ≈ 14.101420.
        WindowCase{kSobelAngle, {22, 0, 0, 9, 0, 0, 0, 0, 0}, 1},    // 22 / 40 = 0.55
        WindowCase{kSobelAngle, {54, 0, 0, 23, 0, 0, 0, 0, 0}, 0},   // 54 / 100 = 0.54
        WindowCase{kSobelAngle, {10, 65, 0, 0, 0, 0, 0, 0, 0}, 1},   // 140 / 10 = 14.0
        WindowCase{kSobelAngle, {10, 66, 0, 0, 0, 0, 0, 0, 0}, 2}));  // 142 / 10 = 14.2

// a and b always have the same parity, so the threshold a² + b² ≥ 24181 is
// met from 24194 on; the centre pixel (7) shows whether it was painted.
INSTANTIATE_TEST_SUITE_P(
    SemiKante, MasksWindow,
    ::testing::Values(WindowCase{kSemiKante, {37, 57, 0, 0, 7, 0, 0, 0, 0}, 7},      // 151² + 37² = 24170: √ ≈ 155.47
                      WindowCase{kSemiKante, {13, 71, 0, 0, 7, 0, 0, 0, 0}, 255},    // 155² + 13² = 24194: √ ≈ 155.54
                      WindowCase{kSobelMagnitude, {37, 57, 0, 0, 7, 0, 0, 0, 0}, 155},
                      WindowCase{kSobelMagnitude, {13, 71, 0, 0, 7, 0, 0, 0, 0}, 156}));

// SemiKante keeps the picture and paints only the strong edges white.
TEST(SemiKante, PaintsStrongEdgesOverTheOriginal) {
    auto ws = MakeWorkspace();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, y) = y < 100 ? 200 : 50;
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    ravix::test::Assign(ws->CurrentPicture, test::After(SemiKante, ws->CurrentPicture));
    ExpectPicture(before, ws->CurrentPicture,
                  [&](int x, int y) { return y == 99 || y == 100 ? 255 : At(before, x, y); });
}

// ---- erosion and dilation ----

TEST(ErosionDilation, SingleWhitePixel) {
    auto ws = MakeWorkspace();
    At(ws->CurrentPicture, 50, 60) = 255;
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);

    DispatchFilter(*ws, kErosion);
    ExpectPicture(before, ws->CurrentPicture, [](int, int) { return 0; });

    ravix::test::Assign(ws->CurrentPicture, before);
    DispatchFilter(*ws, kDilation);
    ExpectPicture(before, ws->CurrentPicture, [](int x, int y) {
        const int dx = x - 50, dy = y - 60;
        return (dx == 0 && dy >= -1 && dy <= 1) || (dy == 0 && dx >= -1 && dx <= 1) ? 255 : 0;
    });
}

TEST(ErosionDilation, GreyLevelsTakeTheCrossExtremes) {
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(100);
    // Cross around (10, 10): up 90, down 130, left 120, right 80, centre 110;
    // the diagonals 20 and 240 lie outside the cross.
    At(ws->CurrentPicture, 10, 9) = 90;
    At(ws->CurrentPicture, 10, 11) = 130;
    At(ws->CurrentPicture, 9, 10) = 120;
    At(ws->CurrentPicture, 11, 10) = 80;
    At(ws->CurrentPicture, 10, 10) = 110;
    At(ws->CurrentPicture, 9, 9) = 20;
    At(ws->CurrentPicture, 11, 11) = 240;
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    ravix::test::Assign(ws->CurrentPicture, test::After(Erosion, ws->CurrentPicture));
    EXPECT_EQ(At(ws->CurrentPicture, 10, 10), 80);
    ravix::test::Assign(ws->CurrentPicture, before);
    ravix::test::Assign(ws->CurrentPicture, test::After(Dilation, ws->CurrentPicture));
    EXPECT_EQ(At(ws->CurrentPicture, 10, 10), 130);
}

// A white pixel in column 0 spreads only inwards: the column itself is
// never written.
TEST(ErosionDilation, BorderPixelIsNeverWritten) {
    auto ws = MakeWorkspace();
    At(ws->CurrentPicture, 0, 50) = 255;
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    ravix::test::Assign(ws->CurrentPicture, test::After(Dilation, ws->CurrentPicture));
    ExpectPicture(before, ws->CurrentPicture, [](int x, int y) { return x == 1 && y == 50 ? 255 : 0; });
    ravix::test::Assign(ws->CurrentPicture, before);
    ravix::test::Assign(ws->CurrentPicture, test::After(Erosion, ws->CurrentPicture));
    ExpectPicture(before, ws->CurrentPicture, [](int, int) { return 0; });
}

// ---- another size ----

// On a 321 x 199 picture the inner area runs to column W-2 = 319 and row
// H-2 = 197. Column 320 at level 90 beside 100 elsewhere: only column 319
// sees it, b = (1 + 2 + 1)·(100 − 90) = 40; the last column and the top and
// bottom rows keep their levels.
struct OtherSizeCase {
    const char* name;
    FilterRoutine routine;
};

class MasksOtherSize : public ::testing::TestWithParam<OtherSizeCase> {};

TEST_P(MasksOtherSize, SobelYAtTheLastInnerColumn) {
    const int w = 321, h = 199;
    Picture in(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) in.at(x, y) = x == w - 1 ? 90 : 100;
    Picture out = in;
    FilterScratch scratch;
    GetParam().routine(in, out, scratch);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inner = x >= 1 && x <= w - 2 && y >= 1 && y <= h - 2;
            const int want = !inner ? in.at(x, y) : x == w - 2 ? 40 : 0;
            if (out.at(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(out.at(x, y)) << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(SobelY, MasksOtherSize,
                         ::testing::Values(OtherSizeCase{"fast", SobelY}, OtherSizeCase{"reference", SobelYReference}),
                         [](const ::testing::TestParamInfo<OtherSizeCase>& info) { return std::string(info.param.name); });

// ---- borders ----

class MasksBorder : public ::testing::TestWithParam<unsigned> {};

TEST_P(MasksBorder, OutermostRowsAndColumnsKeepTheirLevels) {
    auto ws = MakeWorkspace();
    test::FillPattern(ws->CurrentPicture);
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    DispatchFilter(*ws, GetParam());
    test::ExpectOnlyAreaWritten(kInner, before, ws->CurrentPicture);
}

INSTANTIATE_TEST_SUITE_P(All, MasksBorder, ::testing::ValuesIn(kAllMasks));

}  // namespace
}  // namespace ravix
