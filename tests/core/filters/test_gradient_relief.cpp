/*
 * Checks the gradient filters, which store 255 minus the absolute difference to the pixel three
 * further right or down, and the relief filters, which store 128 plus the next pixel minus this
 * one, clamped to 0..255. The mixed forms run the vertical step and then take the maximum with the
 * horizontal one. Expected pictures are functions of the coordinates, and the shared cases go
 * through both the fast and the reference routine. Pixels without a partner keep their input, so
 * many cases turn on the last columns and rows. The final test ties the routines to their
 * catalogue entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "support/filter_routines.h"
#include "support/picture_expect.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine GradientMapH = test::Fast("GradientMapH");
const FilterRoutine GradientMapHReference = test::Reference("GradientMapH");
const FilterRoutine GradientMapV = test::Fast("GradientMapV");
const FilterRoutine GradientMapVReference = test::Reference("GradientMapV");
const FilterRoutine GradientMixed = test::Fast("GradientMixed");
const FilterRoutine GradientMixedReference = test::Reference("GradientMixed");
const FilterRoutine ReliefH = test::Fast("ReliefH");
const FilterRoutine ReliefHReference = test::Reference("ReliefH");
const FilterRoutine ReliefV = test::Fast("ReliefV");
const FilterRoutine ReliefVReference = test::Reference("ReliefV");
const FilterRoutine ReliefMixed = test::Fast("ReliefMixed");
const FilterRoutine ReliefMixedReference = test::Reference("ReliefMixed");

using namespace test;

using Expected = std::function<int(int x, int y)>;

// A filter's fast routine and its plain reference: every hand-checked case holds for both.
struct Pair {
    const char* name;
    FilterRoutine fast, reference;
};
// These copy the routines defined above. Constants of one file are initialised in the order of
// their definition, so the pairs must stay below the routines.
const Pair kGradientMapH{"GradientMapH", GradientMapH, GradientMapHReference};
const Pair kGradientMapV{"GradientMapV", GradientMapV, GradientMapVReference};
const Pair kGradientMixed{"GradientMixed", GradientMixed, GradientMixedReference};
const Pair kReliefH{"ReliefH", ReliefH, ReliefHReference};
const Pair kReliefV{"ReliefV", ReliefV, ReliefVReference};
const Pair kReliefMixed{"ReliefMixed", ReliefMixed, ReliefMixedReference};

struct Case {
    const char* name;
    Pair filter;
    PictureBuffer in;
    Expected out;
};

// Both checks are EXPECTs, so a failure of the fast routine does not hide the result of the
// reference. When only one fails, the trace and the label tell which.
void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PictureIs(After(c.filter.fast, c.in), c.out)) << "fast";
    EXPECT_TRUE(PictureIs(After(c.filter.reference, c.in), c.out)) << "reference";
}

// The steps lie between columns 159 and 160 and between rows 99 and 100. A jump of 255 is the
// largest possible, so gradients fall to 0 and reliefs reach a clamp.
const PictureBuffer kDarkLeft = PictureOf([](int x, int) { return x >= 160 ? 255 : 0; });
const PictureBuffer kBrightLeft = PictureOf([](int x, int) { return x < 160 ? 255 : 0; });
const PictureBuffer kDarkAbove = PictureOf([](int, int y) { return y >= 100 ? 255 : 0; });

TEST(GradientRelief, UniformPicture) {
    // 77 differs from both 255 and 128, the results for equal partners, so a pixel that was left
    // alone can be told from a computed one.
    const int v = 77;
    const Case cases[] = {
        {"GradientMapH", kGradientMapH, Uniform(v), [](int x, int) { return x <= 316 ? 255 : v; }},
        {"GradientMapV", kGradientMapV, Uniform(v), [](int, int y) { return y <= 196 ? 255 : v; }},
        {"ReliefH", kReliefH, Uniform(v), [](int x, int) { return x <= 318 ? 128 : v; }},
        {"ReliefV", kReliefV, Uniform(v), [](int, int y) { return y <= 198 ? 128 : v; }},
        // Columns 317..319 of rows 197..199 are computed by neither step and keep v.
        {"GradientMixed", kGradientMixed, Uniform(v), [](int x, int y) { return x >= 317 && y >= 197 ? v : 255; }},
        // Row 199 is max(v, 128); (319,199) is computed by neither step and keeps v.
        {"ReliefMixed 77", kReliefMixed, Uniform(v), [](int x, int y) { return y == 199 && x == 319 ? v : 128; }},
        {"ReliefMixed 200", kReliefMixed, Uniform(200), [](int, int y) { return y == 199 ? 200 : 128; }},
    };
    for (const Case& c : cases) Check(c);
}

// Columns 157..159 have their partners 160..162 across the step, giving 255 - 255 = 0, while
// relief changes only at 159. Column 319 shows up in the relief cases because it keeps its input.
// In the mixed filters the other direction sees no step, so its 255 or 128 wins the maximum and
// the dark edge vanishes, except in the last rows, where there is no vertical result.
TEST(GradientRelief, Edges) {
    const Case cases[] = {
        {"GradientMapH", kGradientMapH, kDarkLeft, [](int x, int) { return x >= 157 && x <= 159 ? 0 : 255; }},
        {"ReliefH dark left", kReliefH, kDarkLeft, [](int x, int) { return x == 159 || x == 319 ? 255 : 128; }},
        {"ReliefH bright left", kReliefH, kBrightLeft, [](int x, int) { return x == 159 || x == 319 ? 0 : 128; }},
        {"GradientMapV", kGradientMapV, kDarkAbove, [](int, int y) { return y >= 97 && y <= 99 ? 0 : 255; }},
        {"ReliefV", kReliefV, kDarkAbove, [](int, int y) { return y == 99 || y == 199 ? 255 : 128; }},
        // Rows 197..199 take max(P, horizontal value): 0 only where both are 0.
        {"GradientMixed", kGradientMixed, kDarkLeft,
         [](int x, int y) { return y >= 197 && x >= 157 && x <= 159 ? 0 : 255; }},
        // Row 199 takes max(P, horizontal value); (319,199) keeps P = 0.
        {"ReliefMixed", kReliefMixed, kBrightLeft,
         [](int x, int y) { return y < 199 ? 128 : (x <= 159 ? 255 : (x == 319 ? 0 : 128)); }},
        {"ReliefMixed across", kReliefMixed, kDarkAbove, [](int, int y) { return y == 99 || y == 199 ? 255 : 128; }},
    };
    for (const Case& c : cases) Check(c);
}

// A pair with difference d at (10, row) and (11, row), resp. (row, 10) and (row, 11).
TEST(GradientRelief, ReliefClamp) {
    // Hides the file's Pair inside this test: here it holds two neighbouring pixel values and the
    // relief expected at the first of them.
    struct Pair {
        int first, second, out;
    };
    // The values sit on both sides of each limit: 128 + 127 = 255 just fits and 128 + 128 = 256 is
    // clamped; 128 - 127 = 1 and 128 - 128 = 0 just fit, and 128 - 200 = -72 is clamped to 0.
    const Pair pairs[] = {{0, 127, 255}, {0, 128, 255}, {127, 0, 1}, {128, 0, 0}, {200, 0, 0}, {255, 0, 0},
                          {0, 255, 255}, {100, 100, 128}, {100, 101, 129}};
    // The second picture is the first with rows and columns exchanged, so one table serves both
    // directions.
    PictureBuffer across = Uniform(0), down = Uniform(0);
    for (int i = 0; i < static_cast<int>(std::size(pairs)); ++i) {
        const int row = 20 + 3 * i;  // pairs apart, so no output sees two of them
        across[row * kWidth + 10] = static_cast<std::uint8_t>(pairs[i].first);
        across[row * kWidth + 11] = static_cast<std::uint8_t>(pairs[i].second);
        down[10 * kWidth + row] = static_cast<std::uint8_t>(pairs[i].first);
        down[11 * kWidth + row] = static_cast<std::uint8_t>(pairs[i].second);
    }
    const PictureBuffer h = After(ReliefH, across), v = After(ReliefV, down);
    for (int i = 0; i < static_cast<int>(std::size(pairs)); ++i) {
        SCOPED_TRACE(::testing::Message() << pairs[i].first << " then " << pairs[i].second);
        const int row = 20 + 3 * i;
        EXPECT_EQ(h[row * kWidth + 10], pairs[i].out);
        EXPECT_EQ(v[10 * kWidth + row], pairs[i].out);
    }
}

TEST(GradientRelief, GradientIsAbsoluteDifference) {
    // Each partnered pair checked here differs by 200, once rising and twice falling along the
    // row, so 255 - 200 = 55 must come out whatever the sign.
    PictureBuffer in = Uniform(0);
    in[50 * kWidth + 10] = 200;  // partner of (7,50) on the left, of (10,47) above
    in[50 * kWidth + 20] = 255;
    in[50 * kWidth + 23] = 55;
    const PictureBuffer h = After(GradientMapH, in), v = After(GradientMapV, in);
    EXPECT_EQ(h[50 * kWidth + 7], 55);    // |0 - 200|
    EXPECT_EQ(h[50 * kWidth + 10], 55);   // |200 - 0|
    EXPECT_EQ(h[50 * kWidth + 20], 55);   // |255 - 55|
    EXPECT_EQ(h[50 * kWidth + 8], 255);   // two apart: not a partner
    EXPECT_EQ(v[47 * kWidth + 10], 55);
    EXPECT_EQ(v[50 * kWidth + 10], 55);
    EXPECT_EQ(v[48 * kWidth + 10], 255);
}

TEST(GradientRelief, MixedIsMaximumOfBothOnNoise) {
    const PictureBuffer in = Noise();
    // Both single directions start from the same untouched input. The mixed filter must therefore
    // take its horizontal differences from the original picture and not from the vertical result.
    const PictureBuffer h = After(GradientMapH, in), v = After(GradientMapV, in);
    const PictureBuffer rh = After(ReliefH, in), rv = After(ReliefV, in);
    // Where the horizontal step computes nothing, the vertical result stands.
    EXPECT_TRUE(PictureIs(After(GradientMixed, in), [&](int x, int y) {
        const int n = y * kWidth + x;
        // Beyond column 316, h still holds the input pixel, which must not enter the maximum. In
        // rows 197..199 it is v that holds the input, and there it does take part.
        return x <= 316 ? std::max(h[n], v[n]) : v[n];
    }));
    EXPECT_TRUE(PictureIs(After(ReliefMixed, in), [&](int x, int y) {
        const int n = y * kWidth + x;
        return x <= 318 ? std::max(rh[n], rv[n]) : rv[n];
    }));
}

// 321 x 199, all 0 but 200 in the bottom-right corner (320, 198): the written
// areas end three (one) columns and rows before the far edges of this size.
TEST(GradientRelief, OtherSizeKeepsTheDistanceToTheEdges) {
    // One column more and one row fewer than the usual picture, so a limit fixed to the usual size
    // would be wrong in both directions.
    const int w = 321, h = 199;
    Picture in(w, h);
    in.at(320, 198) = 200;
    // The input value, expected wherever a filter does not write.
    const auto p = [&](int x, int y) { return int{in.at(x, y)}; };
    const std::pair<Pair, std::function<int(int, int)>> cases[] = {
        // Columns 0..317 written; (317, 198) pairs with the corner: 255 - 200.
        {kGradientMapH, [&](int x, int y) { return x > 317 ? p(x, y) : (x == 317 && y == 198 ? 55 : 255); }},
        // Rows 0..195 written; (320, 195) pairs with the corner.
        {kGradientMapV, [&](int x, int y) { return y > 195 ? p(x, y) : (x == 320 && y == 195 ? 55 : 255); }},
        // Columns 0..319; (319, 198) rises by 200: clamped to 255.
        {kReliefH, [&](int x, int y) { return x > 319 ? p(x, y) : (x == 319 && y == 198 ? 255 : 128); }},
        {kReliefV, [&](int x, int y) { return y > 197 ? p(x, y) : (x == 320 && y == 197 ? 255 : 128); }},
        // Rows 196..198 take max(P, horizontal) in columns 0..317 and keep P in 318..320;
        // columns 318..320 of rows 0..195 take the vertical value.
        {kGradientMixed,
         [&](int x, int y) {
             // The input is 0 in columns 0..317 of these rows, so the horizontal value wins: 255,
             // or 255 - 200 = 55 beside the corner.
             if (y > 195) return x > 317 ? p(x, y) : (x == 317 && y == 198 ? 55 : 255);
             // Column 320 has no horizontal value to lift the vertical 55, so it stands.
             return x == 320 && y == 195 ? 55 : 255;
         }},
        // Row 198: max(P, horizontal) in columns 0..319, (320, 198) keeps P.
        {kReliefMixed,
         [&](int x, int y) {
             // 128 + 200 is clamped to 255 at (319, 198), while the corner has no partner in
             // either direction and keeps its 200.
             if (y == 198) return x == 320 ? 200 : (x == 319 ? 255 : 128);
             return x == 320 && y == 197 ? 255 : 128;
         }},
    };
    // Shared by all the runs, so a routine whose result depended on what an earlier one left
    // behind could fail here.
    FilterScratch scratch;
    for (const auto& [pair, expected] : cases)
        for (FilterRoutine routine : {pair.fast, pair.reference}) {
            // Starts as a copy of the input because the routines leave the unwritten edge alone,
            // and the comparison expects the input values there.
            Picture out = in;
            routine(in, out, scratch);
            // Counts all wrong pixels but reports only the first in detail, which keeps a badly
            // broken picture from flooding the log.
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (out.at(x, y) != expected(x, y) && wrong++ == 0)
                        ADD_FAILURE() << pair.name
                                      << (routine == pair.fast ? " fast" : " reference") << " at (" << x << ","
                                      << y << "): " << int{out.at(x, y)} << ", expected " << expected(x, y);
            EXPECT_EQ(wrong, 0);
        }
}

TEST(GradientRelief, CatalogueWiring) {
    const std::pair<unsigned, Pair> family[] = {{9, kGradientMapH}, {10, kGradientMapV}, {11, kGradientMixed},
                                                {12, kReliefH},     {13, kReliefV},     {14, kReliefMixed}};
    PictureBuffer in = Noise();
    // Maps 0 to 40 and 255 to 167.
    for (auto& v : in) v = static_cast<std::uint8_t>(40 + v / 2);  // not spanning 0..255, so every filter changes it
    for (const auto& [index, pair] : family) {
        SCOPED_TRACE(FilterName(index));
        // Compares the routines themselves, so swapped entries are caught even if their pictures
        // happened to agree.
        EXPECT_EQ(CatalogueRow(index).fast, pair.fast);
        EXPECT_EQ(CatalogueRow(index).reference, pair.reference);
        const PictureBuffer direct = After(pair.fast, in);
        // Without this, a dispatch that did nothing could pass the next check if the filter left
        // this picture unchanged.
        EXPECT_NE(direct, in);
        EXPECT_TRUE(AfterDispatch(index, in) == direct);
    }
}

}  // namespace
}  // namespace ravix
