// The picture view's fit of a picture of any size: both ways between window
// and picture coordinates, the scaled copy it shows, and the line tool on it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/test_util.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/view_mapping.h"

namespace ravix {
namespace {

constexpr Rgb555 kRed = 0x7C00;

struct MappingCase {
    int width, height;
    int num, den;                       // the scale
    int shownLeft, shownWidth, shownHeight;
    ViewPoint view, picture;            // ViewToPicture(view) == picture
    ViewPoint lastPicture, lastView;    // PictureToView(lastPicture) == lastView
};

const MappingCase kMappings[] = {
    // One pixel for one at the view's corner: the identity shifted by (23, 50).
    {320, 200, 1, 1, 23, 320, 200, {23, 50}, {0, 0}, {319, 199}, {342, 249}},
    {640, 480, 320, 640, 23, 320, 240, {342, 289}, {639, 479}, {639, 479}, {342, 289}},
    {4000, 3000, 320, 4000, 23, 320, 240, {23, 50}, {6, 6}, {3999, 2999}, {342, 289}},
    // Tall and narrow: four columns wide, centred across.
    {17, 1000, 240, 1000, 181, 4, 240, {184, 289}, {14, 997}, {16, 999}, {184, 289}},
    // Small pictures are enlarged.
    {17, 23, 240, 23, 94, 177, 240, {94, 50}, {0, 0}, {16, 22}, {266, 284}},
};

TEST(ViewMapping, FitsAndMapsBothWays) {
    for (const MappingCase& c : kMappings) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const ViewMapping m(c.width, c.height);
        EXPECT_EQ(static_cast<long long>(m.ScaleNumerator()) * c.den, static_cast<long long>(c.num) * m.ScaleDenominator());
        EXPECT_EQ(m.ShownLeft(), c.shownLeft);
        EXPECT_EQ(m.ShownTop(), 50);
        EXPECT_EQ(m.ShownWidth(), c.shownWidth);
        EXPECT_EQ(m.ShownHeight(), c.shownHeight);
        EXPECT_EQ(m.ViewToPicture(c.view.x, c.view.y), c.picture);
        EXPECT_EQ(m.PictureToView(c.lastPicture.x, c.lastPicture.y), c.lastView);
        EXPECT_EQ(m.PictureToView(0, 0), (ViewPoint{c.shownLeft + (m.Shrinks() ? 0 : c.num / c.den / 2), 50 +
                                                                           (m.Shrinks() ? 0 : c.num / c.den / 2)}));
        // Whichever way loses nothing comes back exactly.
        if (m.Shrinks()) {
            for (int y = m.ShownTop(); y < m.ShownTop() + m.ShownHeight(); ++y)
                for (int x = m.ShownLeft(); x < m.ShownLeft() + m.ShownWidth(); ++x) {
                    const ViewPoint p = m.ViewToPicture(x, y);
                    ASSERT_TRUE(p.x >= 0 && p.x < c.width && p.y >= 0 && p.y < c.height) << x << "," << y;
                    ASSERT_EQ(m.PictureToView(p.x, p.y), (ViewPoint{x, y})) << x << "," << y;
                }
        } else {
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const ViewPoint v = m.PictureToView(x, y);
                    ASSERT_EQ(m.ViewToPicture(v.x, v.y), (ViewPoint{x, y})) << x << "," << y;
                }
        }
    }
}

TEST(ViewMapping, IdentityAt320x200EverywhereAlsoOutside) {
    const ViewMapping m(320, 200);
    EXPECT_TRUE(m.OneToOne());
    for (const ViewPoint p : {ViewPoint{-1000, 7}, ViewPoint{0, 0}, ViewPoint{400, 600}, ViewPoint{343, 290}}) {
        EXPECT_EQ(m.ViewToPicture(p.x, p.y), (ViewPoint{p.x - 23, p.y - 50}));
        EXPECT_EQ(m.PictureToView(p.x, p.y), (ViewPoint{p.x + 23, p.y + 50}));
    }
}

std::vector<Rgb555> IdentityLut() {
    std::vector<Rgb555> lut(256);
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<Rgb555>(i + 1);  // 0 stays distinct from the black border
    return lut;
}

std::vector<Rgb555> Scaled(const Picture& p) {
    std::vector<Rgb555> frame(kDisplayWidth * kDisplayHeight, 0xFFFF);
    ScalePictureToView(p, ViewMapping(p.width(), p.height()), IdentityLut().data(), frame.data());
    return frame;
}

TEST(ScaledView, CheckerboardShrinksToFlatMidGrey) {
    Picture board(640, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) board.at(x, y) = (x + y) % 2 ? 255 : 0;
    const std::vector<Rgb555> frame = Scaled(board);
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x)
            // 127.5 rounds to the even 128; below the picture the band is black.
            ASSERT_EQ(frame[y * kDisplayWidth + x], y < 200 ? 128 + 1 : 0) << x << "," << y;
}

TEST(ScaledView, EachViewPixelIsTheMeanOfItsBlock) {
    // 1000 x 700 at 8 / 25: blocks of 3 or 4 columns and rows.
    Picture p(1000, 700);
    for (int y = 0; y < 700; ++y)
        for (int x = 0; x < 1000; ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13) % 251);
    const ViewMapping m(1000, 700);
    const std::vector<Rgb555> frame = Scaled(p);
    long long covered = 0;
    for (int j = 0; j < m.ShownHeight(); ++j)
        for (int i = 0; i < m.ShownWidth(); ++i) {
            long long sum = 0, count = 0;
            for (int y = m.FirstRow(j); y < m.EndRow(j); ++y)
                for (int x = m.FirstColumn(i); x < m.EndColumn(i); ++x, ++count) sum += p.at(x, y);
            covered += count;
            const long long mean = static_cast<long long>(std::nearbyint(static_cast<double>(sum) / count));
            ASSERT_EQ(frame[(j + m.ShownTop() - 50) * kDisplayWidth + i + m.ShownLeft() - 23], mean + 1) << i << "," << j;
        }
    EXPECT_EQ(covered, 1000LL * 700);  // every picture pixel counts once
}

// Pictures made of blocks whose means are known by construction: each
// block alternates two levels lo and hi in a checker (ties among them, which
// go to the even level). Large views are shrunk in bands on the cores, and
// blocks over 257 rows tall are summed in 32 bits: all keep the means.
TEST(ScaledView, LargeBlocksShowTheirKnownMeans) {
    struct BlockCase { int width, height, block; ViewRect area; };
    for (const BlockCase c : {BlockCase{4000, 4000, 400, {0, 0, 10, 10}}, BlockCase{2000, 1300, 20, {0, 0, 100, 65}},
                              BlockCase{1536, 1024, 4, {5, 7, 384, 256}},
                              // One block of 2^26 pixels: its sum needs more than 32 bits.
                              BlockCase{8192, 8192, 8192, {0, 0, 1, 1}}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        auto lo = [](int i, int j) { return (i * 7 + j * 13 + 150) % 200; };
        auto hi = [&](int i, int j) { return lo(i, j) + (i + j + 1) % 3; };
        Picture p(c.width, c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int i = x / c.block, j = y / c.block;
                p.at(x, y) = static_cast<std::uint8_t>((x + y) % 2 ? hi(i, j) : lo(i, j));
            }
        const ViewMapping m(c.width, c.height, c.area);
        ASSERT_EQ(m.ScaleDenominator() / m.ScaleNumerator(), c.block);
        ASSERT_EQ(m.ScaleDenominator() % m.ScaleNumerator(), 0);
        std::vector<Rgb555> frame(static_cast<std::size_t>(c.area.width) * c.area.height, 0xFFFF);
        ScalePictureToView(p, m, IdentityLut().data(), frame.data());
        for (int j = 0; j < c.height / c.block; ++j)
            for (int i = 0; i < c.width / c.block; ++i) {
                // (lo + hi) / 2: exact, or a half that goes to the even level.
                const int sum = lo(i, j) + hi(i, j);
                const int mean = sum / 2 + (sum % 2 == 1 && (sum / 2) % 2 == 1 ? 1 : 0);
                const int x = m.ShownLeft() - c.area.left + i, y = m.ShownTop() - c.area.top + j;
                ASSERT_EQ(frame[static_cast<std::size_t>(y) * c.area.width + x], mean + 1) << i << "," << j;
            }
    }
}

TEST(ScaledView, SmallPicturesAreEnlargedByNearestPixel) {
    Picture p(17, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 17; ++x) p.at(x, y) = static_cast<std::uint8_t>(x + 17 * y);
    const ViewMapping m(17, 23);
    const std::vector<Rgb555> frame = Scaled(p);
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x) {
            const ViewPoint q = m.ViewToPicture(x + 23, y + 50);
            const bool inside = q.x >= 0 && q.x < 17 && q.y >= 0 && q.y < 23 && x + 23 >= m.ShownLeft() &&
                                x + 23 < m.ShownLeft() + m.ShownWidth();
            ASSERT_EQ(frame[y * kDisplayWidth + x], inside ? p.at(q.x, q.y) + 1 : 0) << x << "," << y;
        }
}

TEST(ScaledView, RenderShowsTheScaledCopyAnd320x200Unchanged) {
    auto ws = test::MakeWorkspace();
    test::UseGreyRamp(*ws);
    ws->CurrentPicture = Picture(640, 480);
    ws->CurrentPicture.fill(200);
    RenderPicture(*ws, true);
    ASSERT_EQ(ShownViewFrame(*ws), ws->ScaledFrame.data());
    EXPECT_EQ(ws->DisplayWidth, 640);
    EXPECT_EQ(ws->ScaledFrame[239 * kDisplayWidth + 319], ws->GreyLut[200]);

    ws->CurrentPicture = Picture(320, 200);
    RenderPicture(*ws, true);
    EXPECT_EQ(ShownViewFrame(*ws), ws->DisplayFrame.data());
    EXPECT_TRUE(ws->ScaledFrame.empty());
}

TEST(ScaledView, LineToolWorksInPictureCoordinatesOnALargePicture) {
    auto ws = test::MakeWorkspace();
    test::UseGreyRamp(*ws);
    Picture p(4000, 3000);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x) p.at(x, y) = static_cast<std::uint8_t>((x / 3 + y / 5) % 256);
    ws->CurrentPicture = p;
    RenderPicture(*ws, true);
    const std::vector<Rgb555> display = ws->DisplayFrame;

    LineToolMouseDown(*ws, MouseButton::Left, 40, 60);
    LineToolMouseMove(*ws, 200, 150);
    LineToolMouseUp(*ws, MouseButton::Left, 300, 250);
    const ViewMapping m(4000, 3000);
    const ViewPoint a = m.ViewToPicture(40, 60), b = m.ViewToPicture(300, 250);
    EXPECT_EQ((ViewPoint{ws->LineStartX, ws->LineStartY}), a);
    EXPECT_EQ((ViewPoint{ws->LineEndX, ws->LineEndY}), b);
    EXPECT_TRUE(ws->BrightnessRunShown);

    auto ref = test::MakeWorkspace();
    ref->BarColour = ws->BarColour;
    PlotBrightnessRun(*ref, p, a.x, a.y, b.x, b.y);
    EXPECT_EQ(0, std::memcmp(ref->GraphFrame, ws->GraphFrame, sizeof ws->GraphFrame));
    // The band and crosses are drawn where the mouse was, on the shown copy;
    // the full-size frame is left alone.
    const Rgb555* shown = ShownViewFrame(*ws);
    EXPECT_EQ(shown[(60 - 50) * kDisplayWidth + (40 - 23) + 4], 0x7FFF);  // cross arm at the start
    const int midX = (40 + 300) / 2 - 23, midY = (60 + 250) / 2 - 50;
    bool redNearMiddle = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) redNearMiddle |= shown[(midY + dy) * kDisplayWidth + midX + dx] == kRed;
    EXPECT_TRUE(redNearMiddle);
    EXPECT_TRUE(ws->DisplayFrame == display);
}

}  // namespace
}  // namespace ravix

namespace ravix {
namespace {

// On a screen of twice the density a 4000 x 3000 photograph fitted into a
// 1000 x 800 view is shrunk by 2, not by 4 and then enlarged: each device
// pixel is the mean of its own 2 x 2 block, and each window pixel's four
// device pixels lie inside the window pixel's 4 x 4 block.
TEST(ViewAtDensity, ShowsTwiceTheDetailInTheSameGeometry) {
    Picture p(4000, 3000);
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13) % 251);
    const ViewMapping window(4000, 3000, ViewRect{10, 20, 1000, 800});
    ASSERT_EQ(window.ShownWidth(), 1000);
    const ViewMapping device = window.AtDensity(2);
    EXPECT_EQ(device.View().left, 20);
    EXPECT_EQ(device.View().width, 2000);
    EXPECT_EQ(device.ShownLeft(), 2 * window.ShownLeft());
    EXPECT_EQ(device.ShownWidth(), 2000);
    EXPECT_EQ(device.ShownHeight(), 1500);
    std::uint16_t lut[256];
    for (int v = 0; v < 256; ++v) lut[v] = static_cast<std::uint16_t>(v);
    std::vector<std::uint16_t> frame(2000u * 1600u);
    ScalePictureToView(p, device, lut, frame.data());
    for (int j = 0; j < 1500; j += 37)
        for (int i = 0; i < 2000; i += 29) {
            const int sum = p.at(2 * i, 2 * j) + p.at(2 * i + 1, 2 * j) + p.at(2 * i, 2 * j + 1) + p.at(2 * i + 1, 2 * j + 1);
            const int mean = static_cast<int>(std::nearbyint(sum / 4.0));
            ASSERT_EQ(frame[static_cast<std::size_t>(j) * 2000 + i], mean) << i << "," << j;
        }
    for (int x = 10; x < 1010; ++x)
        for (int d = 0; d < 2; ++d) {
            const int px = device.ViewToPicture(2 * x + d, 40).x;
            ASSERT_GE(px, window.FirstColumn(x - 10)) << x;
            ASSERT_LT(px, window.EndColumn(x - 10)) << x;
        }
}

// One picture pixel per window pixel stays that: two by two device pixels.
TEST(ViewAtDensity, OneToOneIsOneWindowPixel) {
    const ViewMapping window(4000, 3000, ViewRect{23, 50, 640, 480}, 1, 1, -100, -7);
    const ViewMapping device = window.AtDensity(2);
    EXPECT_EQ(device.ScaleNumerator(), 2);
    EXPECT_EQ(device.ScaleDenominator(), 1);
    for (int x = 23; x < 663; x += 13) {
        const ViewPoint w = window.ViewToPicture(x, 60);
        EXPECT_EQ(device.ViewToPicture(2 * x, 120), w);
        EXPECT_EQ(device.ViewToPicture(2 * x + 1, 121), w);
    }
}

}  // namespace
}  // namespace ravix
