#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "support/filter_routines.h"
#include "support/picture_expect.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine Lighten = test::Fast("Lighten");
const FilterRoutine Darken = test::Fast("Darken");
const FilterRoutine KesAlg = test::Fast("KesAlg");
const FilterRoutine KesAlgReference = test::Reference("KesAlg");
const FilterRoutine Threshold = test::Fast("Threshold");
const FilterRoutine KontrastPP = test::Fast("Kontrast++");
const FilterRoutine ThresWindow = test::Fast("ThresWindow");

using namespace test;

// Every level 0..255 exactly 250 times (64000 / 256).
const PictureBuffer kRamp = PictureOf([](int x, int y) { return (y * kWidth + x) % 256; });

// A picture of `background` with the listed levels at the start of row 100.
PictureBuffer WithLevels(int background, std::vector<int> levels) {
    PictureBuffer p = Uniform(background);
    for (std::size_t i = 0; i < levels.size(); ++i) p[100 * kWidth + i] = static_cast<std::uint8_t>(levels[i]);
    return p;
}

struct LevelCase {
    const char* name;
    FilterRoutine filter;
    int passes;
    int in, out;
};

TEST(PointOps, LevelByLevel) {
    const LevelCase cases[] = {
        {"Lighten", Lighten, 1, 0, 0},        {"Lighten", Lighten, 1, 1, 2},
        {"Lighten", Lighten, 1, 254, 255},    {"Lighten", Lighten, 1, 255, 255},
        {"Darken", Darken, 1, 0, 0},          {"Darken", Darken, 1, 1, 0},
        {"Darken", Darken, 1, 255, 254},      {"Lighten x255", Lighten, 255, 0, 0},
        {"Lighten x255", Lighten, 255, 1, 255}, {"Lighten x255", Lighten, 255, 128, 255},
        // Threshold on 0..255: T = 170.
        {"Threshold", Threshold, 1, 170, 0},  {"Threshold", Threshold, 1, 171, 255},
        {"Threshold", Threshold, 1, 0, 0},    {"Threshold", Threshold, 1, 255, 255},
        // Kontrast++ on a picture that spans 0..255 changes nothing.
        {"Kontrast++", KontrastPP, 1, 77, 77}, {"Kontrast++", KontrastPP, 1, 255, 255},
        // KesAlg with all counts equal keeps the identity order.
        {"KesAlg", KesAlg, 1, 0, 0},          {"KesAlg", KesAlg, 1, 200, 200},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.in);
        const PictureBuffer out = After(c.filter, kRamp, c.passes);
        EXPECT_TRUE(PictureIs(out, [&](int x, int y) {
            const int level = (y * kWidth + x) % 256;
            return level == c.in ? c.out : out[y * kWidth + x];
        }));
    }
}

TEST(PointOps, RampThroughLightenAndDarkenAsAWhole) {
    EXPECT_TRUE(PictureIs(After(Lighten, kRamp), [](int x, int y) {
        const int v = (y * kWidth + x) % 256;
        return v == 0 || v == 255 ? v : v + 1;
    }));
    EXPECT_TRUE(PictureIs(After(Darken, kRamp), [](int x, int y) {
        const int v = (y * kWidth + x) % 256;
        return v == 0 ? 0 : v - 1;
    }));
    EXPECT_EQ(After(KesAlg, kRamp), kRamp);
    EXPECT_EQ(After(KontrastPP, kRamp), kRamp);
}

TEST(PointOps, KesAlgUniform) {
    // The absent levels come first, so level g sits at position g only when g is 255.
    for (int g : {0, 17, 254}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(After(KesAlg, Uniform(g)), Uniform(g + 1));
    }
    EXPECT_EQ(After(KesAlg, Uniform(255)), Uniform(255));
}

TEST(PointOps, KesAlgTwoLevels) {
    // Order: the 254 absent levels ascending, then 200 (24000), then 10 (40000).
    const PictureBuffer in = PictureOf([](int, int y) { return y < 125 ? 10 : 200; });
    EXPECT_TRUE(PictureIs(After(KesAlg, in), [](int, int y) { return y < 125 ? 11 : 202; }));
}

// Flat pictures of 2^18 and 2^24 pixels of level 17: the 255 absent levels
// come first in ascending order, so position 17 holds 18. A count kept in 16
// or 18 bits, or a sort key count << 8 in 32 bits, wraps to 0 at these sizes,
// which leaves every count equal and the picture unchanged.
TEST(PointOps, KesAlgLargeFlatPictures) {
    for (auto [w, h] : {std::pair{1024, 256}, std::pair{4096, 4096}})
        for (FilterRoutine kesAlg : {FilterRoutine{KesAlg}, FilterRoutine{KesAlgReference}}) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h << (kesAlg == KesAlg ? "" : " reference"));
            Picture p(w, h);
            p.fill(17);
            FilterScratch scratch;
            kesAlg(p, p, scratch);  // in place, as a pass runs it
            EXPECT_EQ(std::count(p.begin(), p.end(), 18), static_cast<std::ptrdiff_t>(p.size()));
        }
}

// The frequency order by the bubble sort as described: sweeps over
// k = 0..254 swapping on a strictly greater count, until nothing moves.
PictureBuffer KesAlgByBubbleSort(const PictureBuffer& in) {
    int count[256] = {};
    for (auto v : in) ++count[v];
    int order[256];
    for (int i = 0; i < 256; ++i) order[i] = i;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k < 255; ++k)
            if (count[order[k]] > count[order[k + 1]]) {
                std::swap(order[k], order[k + 1]);
                swapped = true;
            }
    }
    PictureBuffer out;
    for (int n = 0; n < kPixels; ++n) out[n] = static_cast<std::uint8_t>(order[in[n]]);
    return out;
}

TEST(PointOps, KesAlgMatchesBubbleSortOrder) {
    // Noise has many equal counts; the skewed picture has few levels, mostly distinct counts.
    const PictureBuffer skewed = PictureOf([](int x, int y) { return (x * x / 7 + y / 3) % 256; });
    for (const PictureBuffer& in : {Noise(), skewed}) {
        const PictureBuffer out = After(KesAlg, in);
        EXPECT_NE(out, in);
        EXPECT_EQ(out, KesAlgByBubbleSort(in));
    }
}

TEST(PointOps, ThresholdUniformBelow192) {
    for (int g : {0, 100, 191}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(After(Threshold, Uniform(g)), Uniform(0));
    }
}

// With max + min >= 384 the threshold passes 255: it is compared in full, so
// no pixel exceeds it and every pixel is 0. Taking only its low byte would
// make the min 200 / max 250 picture (T = 300, low byte 44) all white.
TEST(PointOps, ThresholdAbove255IsComparedInFull) {
    const PictureBuffer in = PictureOf([](int x, int) { return 200 + x % 51; });
    EXPECT_EQ(After(Threshold, in), Uniform(0));
    for (int g : {192, 255}) {  // T = 256 and 340
        SCOPED_TRACE(g);
        EXPECT_EQ(After(Threshold, Uniform(g)), Uniform(0));
    }
    // Just below that range: min 128, max 255 gives T = 255, black as well.
    EXPECT_EQ(After(Threshold, WithLevels(128, {255, 200})), Uniform(0));
    // min 127, max 255: T = 254, so 255 stays white.
    EXPECT_TRUE(PictureIs(After(Threshold, WithLevels(127, {255, 254})),
                          [](int x, int y) { return x == 0 && y == 100 ? 255 : 0; }));
}

TEST(PointOps, KontrastPP) {
    struct Case {
        const char* name;
        int background;
        std::vector<int> levels;  // the first level is the one checked
        int out;
    };
    const Case cases[] = {
        {"100..102, middle", 100, {101, 102}, 128},  // 127.5 rounds to the even 128
        {"100..102, top", 100, {102}, 255},
        // The factor is rounded before the product: 127.49999999999999 -> 127.
        {"range 50, offset 25", 10, {35, 60}, 127},
        // 212.50000000000003 -> 213.
        {"range 162, offset 135", 0, {135, 162}, 213},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureBuffer out = After(KontrastPP, WithLevels(c.background, c.levels));
        EXPECT_EQ(out[100 * kWidth], c.out);
        EXPECT_EQ(out[0], 0);  // min maps to 0
    }
    for (int g : {0, 100, 255}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(After(KontrastPP, Uniform(g)), Uniform(0));
    }
}

TEST(PointOps, ThresWindow) {
    PictureBuffer in = Uniform(0);
    auto set = [&](int x, int y, int v) { in[y * kWidth + x] = static_cast<std::uint8_t>(v); };
    // Brighter than its window's midpoint (0 + 100) / 2, though right and below are brighter still.
    set(50, 50, 100);
    set(51, 50, 200);
    set(50, 51, 200);
    // The midpoint rounds down: (0 + 101) / 2 = 50, so 51 is above it and 50 is not.
    set(19, 20, 101);
    set(20, 20, 51);
    set(29, 30, 101);
    set(30, 30, 50);
    // Frame pixels are never written.
    set(0, 10, 90);
    set(319, 10, 90);
    set(10, 0, 90);
    set(10, 199, 90);
    EXPECT_TRUE(PictureIs(After(ThresWindow, in), [](int x, int y) {
        if (x == 0 || x == 319) return y == 10 ? 90 : 0;
        if (y == 0 || y == 199) return x == 10 ? 90 : 0;
        const bool white = (y == 50 && (x == 50 || x == 51)) || (x == 50 && y == 51) ||
                           (y == 20 && (x == 19 || x == 20)) || (y == 30 && x == 29);
        return white ? 255 : 0;
    }));
    // A flat area is black; the frame keeps its level.
    EXPECT_TRUE(PictureIs(After(ThresWindow, Uniform(77)), [](int x, int y) {
        return x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1 ? 77 : 0;
    }));
}

TEST(PointOps, CatalogueWiring) {
    ExpectWired({{5, "Lighten"}, {6, "Darken"}, {8, "KesAlg"}, {21, "Threshold"}, {27, "Kontrast++"}, {30, "ThresWindow"}});
}

}  // namespace
}  // namespace ravix
