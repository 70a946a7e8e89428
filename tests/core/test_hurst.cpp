#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "filters/filters.h"
#include "reference_check.h"
#include "test_util.h"

namespace ravix {
namespace {

using test::At;
using test::MakeWorkspace;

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
        auto ws = MakeWorkspace();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, y) = checker ? ((x + y) % 2) * 255 : 123;
        const PictureBuffer before = ws->CurrentPicture;
        HurstOperator(*ws);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(At(ws->CurrentPicture, x, y), Processed(x, y) ? 0 : At(before, x, y))
                    << x << "," << y << (checker ? " checkerboard" : " flat");
    }
}

TEST(Hurst, SinglePixelRings) {
    const int byClass[9] = {0, 0, 197, 236, 18, 30, 57, 64, 69};
    auto ws = MakeWorkspace();
    At(ws->CurrentPicture, 100, 100) = 255;
    HurstOperator(*ws);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int dx = 100 - x, dy = 100 - y;
            int want = 0;
            if (std::abs(dx) <= 3 && std::abs(dy) <= 3) want = byClass[kClass[dy + 3][dx + 3]];
            ASSERT_EQ(At(ws->CurrentPicture, x, y), want) << x << "," << y;
        }
}

TEST(Hurst, ColumnRamp) {
    auto ws = MakeWorkspace();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(ws->CurrentPicture, x, y) = static_cast<std::uint8_t>(x);
    HurstOperator(*ws);
    // Ranges 1, 3, 3, 5, 5, 5, 7, 7 give H = -946.
    for (int y : {4, 100, 198}) EXPECT_EQ(At(ws->CurrentPicture, 100, y), 78) << y;
}

// A bright pixel two cells inside the right or bottom edge: the last
// processed pixel sees it at distance 1 (class 2) and, through the mirror,
// at distance 3 (class 7): H = -237 log 256 - 186 log 256 = -1018.7 -> -1019.
TEST(Hurst, WindowMirrorsAtTheRightAndBottomEdges) {
    for (bool bottom : {false, true}) {
        auto ws = MakeWorkspace();
        const int bx = bottom ? 100 : 317, by = bottom ? 197 : 100;
        At(ws->CurrentPicture, bx, by) = 255;
        HurstOperator(*ws);
        EXPECT_EQ(At(ws->CurrentPicture, bottom ? 100 : 318, bottom ? 198 : 100), 5);
        EXPECT_EQ(At(ws->CurrentPicture, bx, by), 0);                                       // only its own class 1
        EXPECT_EQ(At(ws->CurrentPicture, bottom ? 100 : 316, bottom ? 196 : 100), 197);  // class 2 alone
    }
}

// The window must not reach into whatever follows the input picture.
TEST(Hurst, IgnoresTheMemoryAfterThePicture) {
    std::mt19937 rng(5);
    PictureBuffer picture;
    for (auto& p : picture) p = static_cast<std::uint8_t>(rng());
    auto a = MakeWorkspace();
    auto b = MakeWorkspace();
    a->CurrentPicture = b->CurrentPicture = picture;
    for (auto& c : b->HistogramCounts) c = 0x12345678;
    HurstOperator(*a);
    HurstOperator(*b);
    EXPECT_EQ(a->CurrentPicture, b->CurrentPicture);
}

TEST(Hurst, MatchesThePlainPassOnRandomPictures) {
    test::ExpectSameAsReference(HurstOperator, ReferencePass, {256, 4}, 99);
}

}  // namespace
}  // namespace ravix
