// Gaussian smoothing: Gaußfilter (5 × 5, × 0.017 rounded half to even) and
// the five-tap GaußH / GaußV (div 24), pinned to hand-derived values.

#include <gtest/gtest.h>

#include <string>

#include "support/filter_area_check.h"
#include "support/test_util.h"
#include "support/filter_routines.h"
#include "support/picture_expect.h"
#include "core/engine/catalogue.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine Gaussfilter = test::Fast("Gaußfilter");
const FilterRoutine GaussfilterReference = test::Reference("Gaußfilter");
const FilterRoutine GaussH = test::Fast("GaußH");
const FilterRoutine GaussHReference = test::Reference("GaußH");
const FilterRoutine GaussV = test::Fast("GaußV");
const FilterRoutine GaussVReference = test::Reference("GaußV");

using test::WrittenArea;
using test::At;
using test::ExpectPicture;
using test::MakeWorkspace;

constexpr unsigned kGaussfilter = 23, kGaussH = 34, kGaussV = 35;

// The written area of each filter.
constexpr WrittenArea kGaussfilterArea{3, 317, 3, 197};
constexpr WrittenArea kFiveTapArea{2, 317, 2, 197};

WrittenArea AreaOf(unsigned index) { return index == kGaussfilter ? kGaussfilterArea : kFiveTapArea; }

// ---- flat pictures ----

struct FlatCase {
    unsigned index;
    int level, inner;
};

class GaussFlat : public ::testing::TestWithParam<FlatCase> {};

TEST_P(GaussFlat, InnerAreaAndUntouchedBorder) {
    const FlatCase c = GetParam();
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(static_cast<std::uint8_t>(c.level));
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    DispatchFilter(*ws, c.index);
    ExpectPicture(AreaOf(c.index), before, ws->CurrentPicture, [&](int, int) { return c.inner; });
}

// Gaußfilter: 58·g·0.017 = 0.986·g, so a flat picture darkens.
INSTANTIATE_TEST_SUITE_P(Flat, GaussFlat,
                         ::testing::Values(FlatCase{kGaussfilter, 255, 251}, FlatCase{kGaussfilter, 100, 99},
                                           FlatCase{kGaussfilter, 50, 49}, FlatCase{kGaussH, 255, 255},
                                           FlatCase{kGaussH, 93, 93}, FlatCase{kGaussV, 255, 255},
                                           FlatCase{kGaussV, 93, 93}));

// ---- a single white pixel ----

TEST(GaussFiveTap, SingleWhitePixelSpreadsAlongItsLine) {
    // 255·(2, 5, 10, 5, 2) div 24 = 21, 53, 106, 53, 21.
    const int taps[5] = {21, 53, 106, 53, 21};
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "GaußV" : "GaußH");
        auto ws = MakeWorkspace();
        At(ws->CurrentPicture, 100, 80) = 255;
        const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
        DispatchFilter(*ws, vertical ? kGaussV : kGaussH);
        ExpectPicture(kFiveTapArea, before, ws->CurrentPicture, [&](int x, int y) {
            const int along = vertical ? y - 80 : x - 100, across = vertical ? x - 100 : y - 80;
            return across == 0 && along >= -2 && along <= 2 ? taps[along + 2] : 0;
        });
    }
}

TEST(Gaussfilter, SingleWhitePixelSpreadsTheMask) {
    // 255·w·0.017 = 4.335·w rounded: w = 10 → 43, 5 → 22, 3 → 13, 2 → 9, 1 → 4.
    const int spread[5][5] = {{0, 4, 9, 4, 0}, {4, 13, 22, 13, 4}, {9, 22, 43, 22, 9}, {4, 13, 22, 13, 4}, {0, 4, 9, 4, 0}};
    auto ws = MakeWorkspace();
    At(ws->CurrentPicture, 100, 80) = 255;
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    ravix::test::Assign(ws->CurrentPicture, test::After(Gaussfilter, ws->CurrentPicture));
    ExpectPicture(kGaussfilterArea, before, ws->CurrentPicture, [&](int x, int y) {
        const int dx = x - 100, dy = y - 80;
        return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 ? spread[dy + 2][dx + 2] : 0;
    });
}

// ---- rounding of the scaled sum ----

// A picture of level f with the pixel (100, 80) set to c has the window sum
// 58·f + 10·(c − f) there.
struct RoundCase {
    int flat, centre, sum, expected;
};

class GaussfilterRounding : public ::testing::TestWithParam<RoundCase> {};

TEST_P(GaussfilterRounding, ScaledSumRoundsHalfToEven) {
    const RoundCase c = GetParam();
    ASSERT_EQ(58 * c.flat + 10 * (c.centre - c.flat), c.sum);
    auto ws = MakeWorkspace();
    ws->CurrentPicture.fill(static_cast<std::uint8_t>(c.flat));
    At(ws->CurrentPicture, 100, 80) = static_cast<std::uint8_t>(c.centre);
    ravix::test::Assign(ws->CurrentPicture, test::After(Gaussfilter, ws->CurrentPicture));
    EXPECT_EQ(At(ws->CurrentPicture, 100, 80), c.expected);
}

// Odd multiples of 500 are exact halves (17·sum / 1000 = n + 0.5) and go to
// the even neighbour; 6510 is past the half.
INSTANTIATE_TEST_SUITE_P(Halves, GaussfilterRounding,
                         ::testing::Values(RoundCase{0, 50, 500, 8}, RoundCase{0, 150, 1500, 26},
                                           RoundCase{85, 242, 6500, 110}, RoundCase{85, 243, 6510, 111},
                                           RoundCase{210, 242, 12500, 212}, RoundCase{250, 250, 14500, 246}));

// ---- what is read and written ----

// The 5 × 5 windows cover rows 1..199 and columns 1..319: row 0 and
// column 0 influence nothing, and are not written either.
TEST(Gaussfilter, NeverReadsRowZeroOrColumnZero) {
    auto ws = MakeWorkspace();
    for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, 0) = 255;
    for (int y = 0; y < kHeight; ++y) At(ws->CurrentPicture, 0, y) = 255;
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    ravix::test::Assign(ws->CurrentPicture, test::After(Gaussfilter, ws->CurrentPicture));
    ExpectPicture(kGaussfilterArea, before, ws->CurrentPicture, [](int, int) { return 0; });
}

// The opposite edges are read: a white last row reaches output row 197
// through the mask's bottom row (0 1 2 1 0), and no row above it.
TEST(Gaussfilter, ReadsTheLastRow) {
    auto ws = MakeWorkspace();
    for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, kHeight - 1) = 255;
    ravix::test::Assign(ws->CurrentPicture, test::After(Gaussfilter, ws->CurrentPicture));
    EXPECT_EQ(At(ws->CurrentPicture, 150, 197), 17);  // 255·4·0.017 = 17.34
    EXPECT_EQ(At(ws->CurrentPicture, 150, 196), 0);   // the window reaches row 198 only
    EXPECT_EQ(At(ws->CurrentPicture, 150, 199), 255);
}

// ---- another size ----

// On a 321 x 199 picture the written area ends at column W-3 = 318 and row
// H-3 = 196. A white last column (or row) reaches only the outputs two
// columns (rows) away, through the outermost mask weights: Gaußfilter
// 255·(1 + 2 + 1)·0.017 = 17.34, GaußH / GaußV 255·2 div 24 = 21. Column
// (row) W-2 / H-2 would read it with weight 5 but is not written.
struct EdgeCase {
    const char* name;
    FilterRoutine routine;
    bool lastColumn;  // else the last row is white
    int first;        // first written column and row
    int level;
};

class GaussOtherSize : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(GaussOtherSize, WhiteLastLineReachesOnlyTheLastWrittenLine) {
    const EdgeCase c = GetParam();
    const int w = 321, h = 199;
    Picture in(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) in.at(x, y) = (c.lastColumn ? x == w - 1 : y == h - 1) ? 255 : 0;
    Picture out = in;
    FilterScratch scratch;
    c.routine(in, out, scratch);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int along = c.lastColumn ? y : x, across = c.lastColumn ? x : y;
            const int lastAlong = (c.lastColumn ? h : w) - 3, lastAcross = (c.lastColumn ? w : h) - 3;
            const int want = in.at(x, y) != 0 ? 255 : across == lastAcross && along >= c.first && along <= lastAlong ? c.level : 0;
            if (out.at(x, y) != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(out.at(x, y)) << ", expected " << want;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, GaussOtherSize,
    ::testing::Values(EdgeCase{"GaussfilterColumn", Gaussfilter, true, 3, 17},
                      EdgeCase{"GaussfilterColumnReference", GaussfilterReference, true, 3, 17},
                      EdgeCase{"GaussfilterRow", Gaussfilter, false, 3, 17},
                      EdgeCase{"GaussfilterRowReference", GaussfilterReference, false, 3, 17},
                      EdgeCase{"GaussH", GaussH, true, 2, 21}, EdgeCase{"GaussHReference", GaussHReference, true, 2, 21},
                      EdgeCase{"GaussV", GaussV, false, 2, 21}, EdgeCase{"GaussVReference", GaussVReference, false, 2, 21}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

class GaussBorder : public ::testing::TestWithParam<unsigned> {};

TEST_P(GaussBorder, OnlyTheAreaIsWritten) {
    auto ws = MakeWorkspace();
    test::FillPattern(ws->CurrentPicture);
    const PictureBuffer before = ravix::test::Buffer(ws->CurrentPicture);
    DispatchFilter(*ws, GetParam());
    test::ExpectOnlyAreaWritten(AreaOf(GetParam()), before, ws->CurrentPicture);
}

INSTANTIATE_TEST_SUITE_P(All, GaussBorder, ::testing::Values(kGaussfilter, kGaussH, kGaussV));

}  // namespace
}  // namespace ravix
