#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "support/filter_routines.h"
#include "support/picture_expect.h"
#include "support/test_util.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine HurstOperator = test::Fast("Hurst Operator");
const FilterRoutine HurstOperatorReference = test::Reference("Hurst Operator");

using test::After;
using test::At;

constexpr int kClass[7][7] = {
    {0, 0, 8, 7, 8, 0, 0}, {0, 6, 5, 4, 5, 6, 0}, {8, 5, 3, 2, 3, 5, 8}, {7, 4, 2, 1, 2, 4, 7},
    {8, 5, 3, 2, 3, 5, 8}, {0, 6, 5, 4, 5, 6, 0}, {0, 0, 8, 7, 8, 0, 0},
};
constexpr int kWeight[9] = {0, 0, 0, 16, 32, 37, 48, 51, 53};  // by class 1..8

bool Processed(int x, int y) { return x >= 4 && x <= 318 && y >= 4 && y <= 198; }

// Past the last column or row the window mirrors back without repeating
// the edge: 320 reads 318, 321 reads 317.
int Mirror(int c, int size) { return c < 0 ? -c : (c >= size ? 2 * (size - 1) - c : c); }

// The pass as written, cell by cell through the class table.
PictureBuffer ReferencePass(const PictureBuffer& input) {
    PictureBuffer out = input;
    for (int y = 4; y <= 198; ++y)
        for (int x = 4; x <= 318; ++x) {
            int hi[9], lo[9];
            for (int k = 1; k <= 8; ++k) hi[k] = 0, lo[k] = 65535;
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) {
                    const int k = kClass[i][j];
                    if (k == 0) continue;
                    const int v = At(input, Mirror(x + j - 3, kWidth), Mirror(y + i - 3, kHeight));
                    hi[k] = std::max(hi[k], v);
                    lo[k] = std::min(lo[k], v);
                }
            double s1 = 0, s2 = 0, s3 = 0;
            for (int k = 1; k <= 8; ++k) {
                const double l = std::log10(static_cast<double>(hi[k] - lo[k] + 1));
                s1 = s1 + kWeight[k] * l;
                s2 = s2 + kWeight[k];
                s3 = s3 + l;
            }
            const double h = s1 - s2 * s3;
            At(out, x, y) = static_cast<std::uint8_t>(static_cast<long long>(std::nearbyint(h)) & 0xFF);
        }
    return out;
}

TEST(Hurst, FlatAndCheckerboardGiveZeroToTheVeryEdge) {
    for (bool checker : {false, true}) {
        PictureBuffer before;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) At(before, x, y) = checker ? ((x + y) % 2) * 255 : 123;
        const PictureBuffer after = After(HurstOperator, before);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(At(after, x, y), Processed(x, y) ? 0 : At(before, x, y))
                    << x << "," << y << (checker ? " checkerboard" : " flat");
    }
}

TEST(Hurst, SinglePixelRings) {
    const int byClass[9] = {0, 0, 197, 236, 18, 30, 57, 64, 69};
    PictureBuffer picture{};
    At(picture, 100, 100) = 255;
    const PictureBuffer after = After(HurstOperator, picture);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = 100 - x, dy = 100 - y;
            int want = 0;
            if (std::abs(dx) <= 3 && std::abs(dy) <= 3) want = byClass[kClass[dy + 3][dx + 3]];
            ASSERT_EQ(At(after, x, y), want) << x << "," << y;
        }
}

TEST(Hurst, ColumnRamp) {
    PictureBuffer picture;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(picture, x, y) = static_cast<std::uint8_t>(x);
    const PictureBuffer after = After(HurstOperator, picture);
    // Ranges 1, 3, 3, 5, 5, 5, 7, 7 give H = -946.
    for (int y : {4, 100, 198}) EXPECT_EQ(At(after, 100, y), 78) << y;
}

// A bright pixel two cells inside the right or bottom edge: the last
// processed pixel sees it at distance 1 (class 2) and, through the mirror,
// at distance 3 (class 7): H = -237 log 256 - 186 log 256 = -1018.7 -> -1019.
TEST(Hurst, WindowMirrorsAtTheRightAndBottomEdges) {
    for (bool bottom : {false, true}) {
        PictureBuffer picture{};
        const int bx = bottom ? 100 : 317, by = bottom ? 197 : 100;
        At(picture, bx, by) = 255;
        const PictureBuffer after = After(HurstOperator, picture);
        EXPECT_EQ(At(after, bottom ? 100 : 318, bottom ? 198 : 100), 5);
        EXPECT_EQ(At(after, bx, by), 0);                                       // only its own class 1
        EXPECT_EQ(At(after, bottom ? 100 : 316, bottom ? 196 : 100), 197);  // class 2 alone
    }
}

// The window must not reach into whatever follows the picture: past the right
// edge not into the start of the next row, past the bottom not round to the
// top. Columns 0, 1 and rows 0, 1 lie outside every window of x, y >= 5.
TEST(Hurst, IgnoresTheMemoryAfterThePicture) {
    std::mt19937 rng(5);
    PictureBuffer picture;
    for (auto& p : picture) p = static_cast<std::uint8_t>(rng());
    PictureBuffer other = picture;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (x < 2 || y < 2) At(other, x, y) = 0x78;
    const PictureBuffer a = After(HurstOperator, picture), b = After(HurstOperator, other);
    for (int y = 5; y < kHeight; ++y)
        for (int x = 5; x < kWidth; ++x) ASSERT_EQ(At(a, x, y), At(b, x, y)) << x << "," << y;
}

TEST(Hurst, MatchesThePlainPassOnRandomPictures) {
    std::mt19937 rng(99);
    for (int spread : {256, 4}) {
        PictureBuffer picture;
        for (auto& p : picture) p = static_cast<std::uint8_t>(rng() % spread);
        PictureBuffer want = picture;
        for (int pass = 1; pass <= 2; ++pass) {
            want = ReferencePass(want);
            ASSERT_EQ(After(HurstOperator, picture, pass), want) << "pass " << pass << ", spread " << spread;
            ASSERT_EQ(After(HurstOperatorReference, picture, pass), want) << "pass " << pass << ", spread " << spread;
        }
    }
}

// A 17 x 23 picture, black but for 255 at its last processed pixel (15, 21).
// Column 17 mirrors to 15 and row 23 to 21, so the bright pixel shows up again
// in the windows that reach past the right and bottom edges:
// - at (15, 21) itself, offsets (2, 0) and (0, 2) (class 4) and (2, 2)
//   (class 6): H = (32 - 237 + 48 - 237) log 256 = -394 * 2.40824 = -948.85,
//   -949 stores 75;
// - at (14, 21), offsets (1, 0) (class 2), (3, 0) (class 7) and (1, 2)
//   (class 5); (3, 2) is a corner of no class: H = (-237 - 186 - 200) log 256
//   = -623 * 2.40824 = -1500.33, -1500 stores 36; (15, 20) likewise;
// - at (14, 20), offsets (1, 1) (class 3), (3, 1) and (1, 3) (class 8):
//   H = (16 - 237 + 53 - 237) log 256 = -405 * 2.40824 = -975.34, -975
//   stores 49;
// - at (12, 18) only (3, 3), a corner: 0.
// Column 16 and row 22 are not written.
TEST(Hurst, WindowMirrorsOnASmallPicture) {
    constexpr int w = 17, h = 23;
    Picture in(w, h);
    in.at(15, 21) = 255;
    struct Case {
        int x, y, want;
    };
    const Case cases[] = {{15, 21, 75}, {14, 21, 36}, {15, 20, 36}, {12, 18, 0}, {16, 21, 0}, {15, 22, 0},
                          {16, 22, 0},  {14, 20, 49}};
    for (FilterRoutine pass : {HurstOperator, HurstOperatorReference}) {
        Picture out = in;
        FilterScratch scratch;
        pass(in, out, scratch);
        for (const Case& c : cases) EXPECT_EQ(out.at(c.x, c.y), c.want) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace ravix
