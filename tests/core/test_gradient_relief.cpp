#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "filters/filters.h"
#include "picture_expect.h"

namespace ravix {
namespace {

using namespace test;

using Expected = std::function<int(int x, int y)>;

struct Case {
    const char* name;
    WorkspaceRoutine filter;
    PictureBuffer in;
    Expected out;
};

void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(PictureIs(After(c.filter, c.in), c.out));
}

const PictureBuffer kDarkLeft = PictureOf([](int x, int) { return x >= 160 ? 255 : 0; });
const PictureBuffer kBrightLeft = PictureOf([](int x, int) { return x < 160 ? 255 : 0; });
const PictureBuffer kDarkAbove = PictureOf([](int, int y) { return y >= 100 ? 255 : 0; });

TEST(GradientRelief, UniformPicture) {
    const int v = 77;
    const Case cases[] = {
        {"GradientMapH", GradientMapH, Uniform(v), [](int x, int) { return x <= 316 ? 255 : v; }},
        {"GradientMapV", GradientMapV, Uniform(v), [](int, int y) { return y <= 196 ? 255 : v; }},
        {"ReliefH", ReliefH, Uniform(v), [](int x, int) { return x <= 318 ? 128 : v; }},
        {"ReliefV", ReliefV, Uniform(v), [](int, int y) { return y <= 198 ? 128 : v; }},
        // Columns 317..319 of rows 197..199 are computed by neither step and keep v.
        {"GradientMixed", GradientMixed, Uniform(v), [](int x, int y) { return x >= 317 && y >= 197 ? v : 255; }},
        // Row 199 is max(v, 128); (319,199) is computed by neither step and keeps v.
        {"ReliefMixed 77", ReliefMixed, Uniform(v), [](int x, int y) { return y == 199 && x == 319 ? v : 128; }},
        {"ReliefMixed 200", ReliefMixed, Uniform(200), [](int, int y) { return y == 199 ? 200 : 128; }},
    };
    for (const Case& c : cases) Check(c);
}

TEST(GradientRelief, Edges) {
    const Case cases[] = {
        {"GradientMapH", GradientMapH, kDarkLeft, [](int x, int) { return x >= 157 && x <= 159 ? 0 : 255; }},
        {"ReliefH dark left", ReliefH, kDarkLeft, [](int x, int) { return x == 159 || x == 319 ? 255 : 128; }},
        {"ReliefH bright left", ReliefH, kBrightLeft, [](int x, int) { return x == 159 || x == 319 ? 0 : 128; }},
        {"GradientMapV", GradientMapV, kDarkAbove, [](int, int y) { return y >= 97 && y <= 99 ? 0 : 255; }},
        {"ReliefV", ReliefV, kDarkAbove, [](int, int y) { return y == 99 || y == 199 ? 255 : 128; }},
        // Rows 197..199 take max(P, horizontal value): 0 only where both are 0.
        {"GradientMixed", GradientMixed, kDarkLeft,
         [](int x, int y) { return y >= 197 && x >= 157 && x <= 159 ? 0 : 255; }},
        // Row 199 takes max(P, horizontal value); (319,199) keeps P = 0.
        {"ReliefMixed", ReliefMixed, kBrightLeft,
         [](int x, int y) { return y < 199 ? 128 : (x <= 159 ? 255 : (x == 319 ? 0 : 128)); }},
        {"ReliefMixed across", ReliefMixed, kDarkAbove, [](int, int y) { return y == 99 || y == 199 ? 255 : 128; }},
    };
    for (const Case& c : cases) Check(c);
}

// A pair with difference d at (10, row) and (11, row), resp. (row, 10) and (row, 11).
TEST(GradientRelief, ReliefClamp) {
    struct Pair {
        int first, second, out;
    };
    const Pair pairs[] = {{0, 127, 255}, {0, 128, 255}, {127, 0, 1}, {128, 0, 0}, {200, 0, 0}, {255, 0, 0},
                          {0, 255, 255}, {100, 100, 128}, {100, 101, 129}};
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
    const PictureBuffer h = After(GradientMapH, in), v = After(GradientMapV, in);
    const PictureBuffer rh = After(ReliefH, in), rv = After(ReliefV, in);
    // Where the horizontal step computes nothing, the vertical result stands.
    EXPECT_TRUE(PictureIs(After(GradientMixed, in), [&](int x, int y) {
        const int n = y * kWidth + x;
        return x <= 316 ? std::max(h[n], v[n]) : v[n];
    }));
    EXPECT_TRUE(PictureIs(After(ReliefMixed, in), [&](int x, int y) {
        const int n = y * kWidth + x;
        return x <= 318 ? std::max(rh[n], rv[n]) : rv[n];
    }));
}

TEST(GradientRelief, CatalogueWiring) {
    ExpectWired({{9, GradientMapH}, {10, GradientMapV}, {11, GradientMixed},
                       {12, ReliefH}, {13, ReliefV}, {14, ReliefMixed}});
}

}  // namespace
}  // namespace ravix
