/*
 * Checks an edge detector that convolves a picture with an 11 x 11 mask and turns sign changes
 * between neighbouring responses white. Hand-worked cases pin the mask, the response stage and the
 * marking stage on their own, then whole passes over flat and stepped pictures. ReferencePass
 * recomputes both stages tap by tap and serves as the expected result on random pictures, where
 * the fast and reference routines must both agree with it.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/filter_routines.h"
#include "core/filters/marr_hildreth.h"
#include "support/picture_expect.h"
#include "support/test_util.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine MarrHildreth = test::Fast("Marr-Hildreth");
const FilterRoutine MarrHildrethReference = test::Reference("Marr-Hildreth");

using test::After;
using test::At;

// A response plane for a 320 x 200 picture.
using Responses = std::vector<std::int32_t>;

Picture AsPicture(const PictureBuffer& p) { return Picture(kWidth, kHeight, p.data()); }

// The mask reaches 5 pixels each way, so its centre must stay 5 away from every side: at x = 314
// the last tap reads column 319, at y = 194 row 199.
bool Processed(int x, int y) { return x >= 5 && x <= 314 && y >= 5 && y <= 194; }

// The pass as written: 121 taps per pixel into a cleared response picture,
// then the neighbour test in its stated order.
PictureBuffer ReferencePass(const PictureBuffer& input) {
    // The zeros matter beyond the computed area: pixels in column 5 or row 5 have neighbours
    // there, and a 0 can never pass the threshold.
    Responses r(kPixels, 0);
    for (int y = 5; y <= 194; ++y)
        for (int x = 5; x <= 314; ++x) {
            int sum = 0;
            for (int i = 0; i <= 10; ++i)
                for (int j = 0; j <= 10; ++j) sum += MarrHildrethMask[i][j] * At(input, x + j - 5, y + i - 5);
            r[y * kWidth + x] = sum;
        }
    auto R = [&](int x, int y) { return r[y * kWidth + x]; };
    const int nx[8] = {0, 0, -1, 1, -1, 1, 1, -1};
    const int ny[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    // Starting from a copy keeps the input levels in the five-pixel border, which the loop below
    // never writes.
    PictureBuffer out = input;
    for (int y = 5; y <= 194; ++y)
        for (int x = 5; x <= 314; ++x) {
            const int v = R(x, y);
            std::uint8_t o = 0;
            // Stops at the first opposite neighbour; one is enough for 255, so the order cannot
            // change the result.
            for (int n = 0; n < 8 && o == 0; ++n) {
                const int w = R(x + nx[n], y + ny[n]);
                if ((v < -10 && w > 10) || (v > 10 && w < -10)) o = 255;
            }
            At(out, x, y) = o;
        }
    return out;
}

TEST(MarrHildreth, MaskSumsToMinusTwo) {
    int positive = 0, negative = 0;
    for (const auto& row : MarrHildrethMask)
        for (int w : row) (w > 0 ? positive : negative) += w;
    EXPECT_EQ(positive, 798);
    EXPECT_EQ(negative, -800);
}

TEST(MarrHildreth, FlatPictureMarksNothing) {
    // With a mask sum of -2, levels 5 and 6 give responses -10 and -12, on either side of the
    // threshold. Neither may mark anything, not even beside the zeros outside the computed area.
    for (int level : {0, 5, 6, 200}) {
        PictureBuffer picture;
        picture.fill(static_cast<std::uint8_t>(level));
        Responses r(kPixels);
        MarrHildrethResponse(AsPicture(picture), r);
        EXPECT_EQ(r[100 * kWidth + 100], -2 * level);
        for (FilterRoutine pass : {MarrHildreth, MarrHildrethReference}) {
            const PictureBuffer after = After(pass, picture);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(At(after, x, y), Processed(x, y) ? 0 : level) << x << "," << y;
        }
    }
}

TEST(MarrHildreth, VerticalStep) {
    PictureBuffer before;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(before, x, y) = x < 160 ? 50 : 150;

    Responses r(kPixels);
    MarrHildrethResponse(AsPicture(before), r);
    // Each column further right moves one more mask column onto the 150 side. At x = 155 only the
    // last one is there, with weights summing to -6: -100 + 100 * -6 = -700.
    const int middle[] = {-700, -4400, -15900, -27600, -15900, 15500, 27200, 15500, 4000, 300};  // columns 155..164
    for (int y : {5, 100, 194})
        for (int x = 5; x <= 314; ++x) {
            const int want = x < 155 ? -100 : (x > 164 ? -300 : middle[x - 155]);
            ASSERT_EQ(r[y * kWidth + x], want) << x << "," << y;
        }

    for (FilterRoutine pass : {MarrHildreth, MarrHildrethReference}) {
        const PictureBuffer after = After(pass, before);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // The sign changes twice: -15900 to 15500 between columns 159 and 160, and 300 to
                // -300 between 164 and 165, where the flat response of the bright side begins.
                // Both pixels of each pair turn white.
                const bool white = x == 159 || x == 160 || x == 164 || x == 165;
                const int want = Processed(x, y) ? (white ? 255 : 0) : At(before, x, y);
                ASSERT_EQ(At(after, x, y), want) << x << "," << y;
            }
    }
}

TEST(MarrHildreth, ThresholdIsStrict) {
    struct Case {
        int centre, neighbour, want;
    };
    const Case cases[] = {
        {11, -11, 255}, {-11, 11, 255}, {11, -10, 0},   {-11, 10, 0},
        {10, -500, 0},  {-10, 500, 0},  {500, -10, 0},  {11, 0, 0},
    };
    for (const Case& c : cases)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The neighbour would otherwise overwrite the centre value.
                if (dx == 0 && dy == 0) continue;
                Responses r(kPixels, 0);
                r[100 * kWidth + 100] = c.centre;
                r[(100 + dy) * kWidth + 100 + dx] = c.neighbour;
                Picture out(kWidth, kHeight);
                MarkZeroCrossings(r, out);
                ASSERT_EQ(out.at(100, 100), c.want)
                    << "centre " << c.centre << " neighbour " << c.neighbour << " at " << dx << "," << dy;
            }
}

// Entries round the computed area are never computed: whatever they hold
// must not make an edge pixel white.
TEST(MarrHildreth, ResponsesOutsideTheComputedAreaCountAsZero) {
    // If these entries were read, an edge pixel at 11 beside -500 would count as a crossing and
    // turn white.
    Responses r(kPixels, -500);
    for (int y = 5; y <= 194; ++y)
        for (int x = 5; x <= 314; ++x) r[y * kWidth + x] = 11;
    Picture out(kWidth, kHeight);
    // The 7 shows which pixels are written: it must survive in the border and become 0 inside.
    out.fill(7);
    MarkZeroCrossings(r, out);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) ASSERT_EQ(out.at(x, y), Processed(x, y) ? 0 : 7) << x << "," << y;
}

// Full-range noise, and faint noise whose responses sit round the threshold;
// two passes in a row.
TEST(MarrHildreth, MatchesThePlainPassOnRandomPictures) {
    std::mt19937 rng(77);
    for (int spread : {256, 2, 3}) {
        PictureBuffer picture;
        // With spread 256 the sum runs past 255 and the cast wraps it, so all byte values occur;
        // spreads 2 and 3 stay within 100 to 102.
        for (auto& p : picture) p = static_cast<std::uint8_t>(100 + rng() % spread);
        PictureBuffer want = picture;
        for (int pass = 1; pass <= 2; ++pass) {
            // Feeds on its own previous result, while After starts again from picture with pass as
            // its count.
            want = ReferencePass(want);
            ASSERT_EQ(After(MarrHildreth, picture, pass), want) << "pass " << pass << ", spread " << spread;
            ASSERT_EQ(After(MarrHildrethReference, picture, pass), want) << "pass " << pass << ", spread " << spread;
        }
    }
}

}  // namespace
}  // namespace ravix
