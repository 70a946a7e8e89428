// The picture view's zoom, pan and comparison: the mapping between window
// and picture at every zoom, the frame it shows, and the line tool on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "support/test_util.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/view_state.h"

namespace ravix {
namespace {

// Each seed gives a different picture from the same formula, so two seeds tell the loaded picture
// from the current one. At (17, 33) x ^ y is 48: seed 1 gives 548 + 48 = 596, stored as 84, and
// seed 9 gives 548 + 432 = 980, stored as 212. Where x equals y the seed drops out and the
// pictures agree, so a single sample point must lie off that diagonal.
Picture Pattern(int w, int h, int seed) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + seed * (x ^ y)) & 255);
    return p;
}

// The picture pixel under a window point, or the block of a shrunk view
// pixel holds it.
bool Shows(const ViewMapping& m, int x, int y, ViewPoint p) {
    // At 1:1 or larger a window point lies on exactly one picture pixel, so equality is the right
    // test; a shrunk view pixel stands for a whole block and needs the range test below.
    if (!m.Shrinks()) return m.ViewToPicture(x, y) == p;
    const int i = x - m.ShownLeft(), j = y - m.ShownTop();
    if (i < 0 || j < 0 || i >= m.ShownWidth() || j >= m.ShownHeight()) return false;
    // The block's ends are exclusive, so a picture pixel on the border of two blocks counts for
    // only one of them.
    return m.FirstColumn(i) <= p.x && p.x < m.EndColumn(i) && m.FirstRow(j) <= p.y && p.y < m.EndRow(j);
}

TEST(ViewState, FitsAsTheViewAlwaysDid) {
    // The sizes take in the plain 320 x 200 picture, others that must shrink to fit, a very narrow
    // one, and one small enough to be enlarged.
    for (auto [w, h] : {std::pair{320, 200}, {640, 480}, {4000, 3000}, {17, 1000}, {17, 23}}) {
        ViewState v;
        v.SetPicture(w, h);
        const ViewMapping fit(w, h), m = v.Mapping();
        EXPECT_TRUE(v.Fitted());
        EXPECT_EQ(m.ShownLeft(), fit.ShownLeft()) << w;
        EXPECT_EQ(m.ShownTop(), fit.ShownTop()) << w;
        EXPECT_EQ(m.ShownWidth(), fit.ShownWidth()) << w;
        EXPECT_EQ(m.ViewToPicture(200, 100), fit.ViewToPicture(200, 100)) << w;
        // Only 320 x 200 in the default area counts as the plain view; being fitted is not enough.
        EXPECT_EQ(v.IsPlainView(w, h), w == 320 && h == 200);
    }
    ViewState v;
    v.SetPicture(320, 200);
    EXPECT_EQ(v.ZoomText(), "fit 100%");
    // A larger area fits the picture larger, still at the area's top.
    v.SetArea({23, 50, 960, 764});
    // The scale is a fraction, so the factor of 3 is checked by cross-multiplying, which needs no
    // division. The width sets it: 960 / 320 is 3, while 764 / 200 would allow 3.82.
    EXPECT_EQ(v.Mapping().ScaleNumerator(), 3 * v.Mapping().ScaleDenominator());
    EXPECT_EQ(v.Mapping().ShownTop(), 50);
    EXPECT_FALSE(v.IsPlainView(320, 200));
    EXPECT_EQ(v.ZoomText(), "fit 300%");
}

TEST(ViewState, ZoomKeepsThePixelUnderTheCursor) {
    struct Case {
        int w, h;
        ViewRect area;
        int x, y;  // the cursor, window coordinates
    };
    const Case cases[] = {
        {320, 200, kPictureViewArea, 100, 120}, {320, 200, {23, 50, 960, 764}, 700, 400},
        {4000, 3000, {23, 50, 1500, 900}, 1000, 333}, {4000, 3000, kPictureViewArea, 342, 289},
        {17, 23, kPictureViewArea, 180, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.x << "," << c.y);
        ViewState v;
        v.SetArea(c.area);
        v.SetPicture(c.w, c.h);
        // The reference pixel is read once, in the fitted view, and every later step is held
        // against it, so a drift that builds up over many small steps shows as well as one bad
        // step.
        const ViewPoint p = v.Mapping().ViewToPicture(c.x, c.y);
        int steps = 0;
        // The count of 40 only keeps the loop from running forever if the scale stops growing; the
        // check after the loop makes sure that it ended by reaching 32 x.
        for (; steps < 40 && v.Mapping().ScaleNumerator() < 32 * v.Mapping().ScaleDenominator(); ++steps) {
            v.ZoomAbout(c.x, c.y, 1);
            ASSERT_TRUE(Shows(v.Mapping(), c.x, c.y, p)) << "in, step " << steps;
        }
        EXPECT_LT(steps, 40);
        // No further than 32 x.
        v.ZoomAbout(c.x, c.y, 3);
        EXPECT_EQ(v.Mapping().ScaleNumerator(), 32);
        EXPECT_EQ(v.Mapping().ScaleDenominator(), 1);
        EXPECT_EQ(v.ZoomText(), "3200%");
        // This decides where zooming out must end. The 4000 x 3000 cases shrink to fit and end
        // fitted; the 320 x 200 and 17 x 23 cases end at 1:1 and stay unfitted, even where the fit
        // itself is 100%.
        const bool fitShrinks = ViewMapping(c.w, c.h, c.area).Shrinks();
        for (int n = 0; n < 40 && !v.Fitted(); ++n) {
            const std::string was = v.ZoomText();
            v.ZoomAbout(c.x, c.y, -1);
            // An unchanged text means that the step had no effect and the lower limit is reached,
            // which is how the loop ends for pictures whose fit does not shrink.
            if (v.ZoomText() == was) break;
            // A fitted view is placed by the area and not by the cursor, so the step that lands on
            // the fit is left to the exact check after the loop.
            if (!v.Fitted()) ASSERT_TRUE(Shows(v.Mapping(), c.x, c.y, p)) << "out";
        }
        // Out to the fit, or to 1:1 when the fit enlarges.
        EXPECT_EQ(v.Fitted(), fitShrinks);
        if (fitShrinks) EXPECT_EQ(v.Mapping().ViewToPicture(c.x, c.y), p);
        if (!fitShrinks) EXPECT_EQ(v.ZoomText(), "100%");
    }
}

TEST(ViewState, KeysPanAndArea) {
    ViewState v;
    v.SetArea({23, 50, 640, 400});
    v.SetPicture(4000, 3000);
    // The picture point at the area's centre stays there.
    const ViewPoint centre = v.Mapping().ViewToPicture(23 + 320, 50 + 200);
    // The height limits the fit: 400 / 3000 is 2/15, so a view pixel spans 7.5 picture pixels. The
    // row 200 below the top covers 1500 to 1507.5, and its middle, 1503.75, falls in picture row
    // 1503.
    EXPECT_EQ(centre, (ViewPoint{2006, 1503}));
    v.OneToOne();
    EXPECT_FALSE(v.Fitted());
    EXPECT_TRUE(v.Mapping().OneToOne());
    EXPECT_EQ(v.ZoomText(), "100%");
    EXPECT_EQ(v.Mapping().ViewToPicture(23 + 320, 50 + 200), centre);
    v.Pan(-10, 7);
    // Pan moves the picture, not the window over it: 10 to the left brings column 2006 + 10 under
    // the centre, and 7 down brings row 1503 - 7. At 1:1 the window and picture distances are
    // equal.
    EXPECT_EQ(v.Mapping().ViewToPicture(23 + 320, 50 + 200), (ViewPoint{2016, 1496}));
    v.ZoomIn();
    EXPECT_EQ(v.Mapping().ScaleNumerator(), 3);
    EXPECT_EQ(v.Mapping().ScaleDenominator(), 2);
    v.ZoomOut();
    v.ZoomOut();
    // The first step out undoes the step in, from 3/2 to 1, and the second goes below 1:1 to 2/3.
    EXPECT_EQ(v.Mapping().ScaleNumerator(), 2);
    EXPECT_EQ(v.Mapping().ScaleDenominator(), 3);
    // A zoomed view keeps its scale and corner when the area grows.
    const int left = v.Mapping().ShownLeft();
    v.SetArea({23, 50, 1000, 700});
    EXPECT_EQ(v.Mapping().ShownLeft(), left);
    v.Fit();
    EXPECT_EQ(v.Mapping().ViewToPicture(23, 50), ViewMapping(4000, 3000, {23, 50, 1000, 700}).ViewToPicture(23, 50));
    // The same size keeps the zoom; another size is fitted.
    v.OneToOne();
    v.SetPicture(4000, 3000);
    EXPECT_FALSE(v.Fitted());
    v.SetPicture(400, 300);
    EXPECT_TRUE(v.Fitted());
    // The divider stays in the area.
    v.SetSplitX(5000);
    // The last column of an area 1000 wide that starts at 23 is 23 + 999, so the divider is held
    // to a column inside the area and not to the edge after it.
    EXPECT_EQ(v.SplitX(), 23 + 999);
    v.SetSplitX(0);
    EXPECT_EQ(v.SplitX(), 23);
}

// Every view pixel as its definition reads: the nearest picture pixel when
// enlarging, the rounded mean of its block when shrinking, black elsewhere.
TEST(ViewState, FrameShowsWhatTheMappingSays) {
    const Picture picture = Pattern(300, 170, 3);
    Rgb555 lut[256];
    // The 256 entries are all different and none is 0, the largest being 255 * 97 + 5 = 24740, so
    // a picture pixel can't pass for the black surround and a wrong level gives a wrong colour.
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<Rgb555>(i * 97 + 5);
    for (int zoomSteps : {-3, -1, 0, 1, 4}) {
        ViewState v;
        v.SetArea({10, 20, 211, 157});
        v.SetPicture(picture.width(), picture.height());
        v.OneToOne();
        v.ZoomAbout(100, 90, zoomSteps);
        // Panning after the zoom moves the picture off the place the zoom gave it, so the frame is
        // also checked with a shifted corner.
        v.Pan(-13, 9);
        const ViewMapping m = v.Mapping();
        std::vector<Rgb555> frame(211 * 157);
        ScalePictureToView(picture, m, lut, frame.data());
        SCOPED_TRACE(testing::Message() << "zoom " << m.ScaleNumerator() << "/" << m.ScaleDenominator());
        for (int j = 0; j < 157; ++j)
            for (int i = 0; i < 211; ++i) {
                const int x = 10 + i, y = 20 + j;
                // The block functions count from the shown picture's corner, not from the window's
                // or the area's, and a negative value here means that the pixel lies in the
                // surround.
                const int si = x - m.ShownLeft(), sj = y - m.ShownTop();
                Rgb555 expected = 0;
                if (si >= 0 && sj >= 0 && si < m.ShownWidth() && sj < m.ShownHeight()) {
                    if (!m.Shrinks()) {
                        const ViewPoint p = m.ViewToPicture(x, y);
                        expected = lut[picture.at(p.x, p.y)];
                    } else {
                        long long sum = 0, n = 0;
                        for (int py = m.FirstRow(sj); py < m.EndRow(sj); ++py)
                            for (int px = m.FirstColumn(si); px < m.EndColumn(si); ++px, ++n) sum += picture.at(px, py);
                        // The mean is taken on levels before the table is applied, since averaging
                        // packed colours would mix their channels. In the default rounding mode
                        // nearbyint sends halves to the even level: a sum of 10 over 4 pixels is
                        // 2.5 and gives 2, while 14 over 4 is 3.5 and gives 4.
                        expected = lut[static_cast<int>(std::nearbyint(static_cast<double>(sum) / n))];
                    }
                }
                ASSERT_EQ(frame[j * 211 + i], expected) << i << "," << j;
            }
    }
}

TEST(ViewState, ComparesWithTheLoadedPicture) {
    const Picture loaded = Pattern(320, 200, 1), current = Pattern(320, 200, 9);
    Rgb555 lut[256];
    // With an identity table the frame holds the levels themselves, so it can be compared with the
    // pictures' pixels directly.
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<Rgb555>(i);
    ViewState v;
    v.SetPicture(320, 200);
    std::vector<Rgb555> frame(320 * 240);
    // Takes window coordinates and reads the frame as it stands at the call, so it follows each
    // new ComposeView. The area starts at (23, 50): window point (40, 83) is entry 33 * 320 + 17 =
    // 10577.
    auto shown = [&](int x, int y) { return frame[(y - 50) * 320 + (x - 23)]; };
    v.SetCompare(CompareMode::Loaded);
    ComposeView(v, current, loaded, lut, frame.data());
    EXPECT_EQ(shown(23 + 17, 50 + 33), loaded.at(17, 33));
    v.SetCompare(CompareMode::Split);
    v.SetSplitX(23 + 100);
    ComposeView(v, current, loaded, lut, frame.data());
    for (int y = 0; y < 200; y += 19) {
        for (int x = 0; x < 320; x += 3) {
            const Rgb555 expected = x < 100 ? loaded.at(x, y) : x == 100 ? PackRgb555(31, 31, 31) : current.at(x, y);
            ASSERT_EQ(shown(23 + x, 50 + y), expected) << x << "," << y;
        }
    }
    // Zoomed, both halves follow the same mapping.
    v.ZoomAbout(150, 150, 2);
    ComposeView(v, current, loaded, lut, frame.data());
    // The two points lie on either side of the divider, which stays at window column 123 while the
    // picture is zoomed beneath it.
    const ViewPoint left = v.Mapping().ViewToPicture(23 + 50, 50 + 60);
    const ViewPoint right = v.Mapping().ViewToPicture(23 + 250, 50 + 60);
    EXPECT_EQ(shown(23 + 50, 50 + 60), loaded.at(left.x, left.y));
    EXPECT_EQ(shown(23 + 250, 50 + 60), current.at(right.x, right.y));
}

// On a screen of density 2 the view is composed at its pixels, the split's
// divider covering its window column's two device columns; the plain
// 320 x 200 view keeps the display frame, one pixel per window pixel.
TEST(ViewState, ComposesAtTheScreensDensity) {
    const Picture loaded = Pattern(1000, 700, 1), current = Pattern(1000, 700, 9);
    Rgb555 lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = static_cast<Rgb555>(i);
    ViewState v;
    v.SetPicture(1000, 700);
    v.SetCompare(CompareMode::Split);
    v.SetSplitX(23 + 100);
    // The split is checked against two whole frames scaled with the same denser mapping, so either
    // half must match what a view without comparison would show at that pixel.
    const ViewMapping device = v.Mapping().AtDensity(2);
    std::vector<Rgb555> frame(640 * 480), left(640 * 480), right(640 * 480);
    ComposeView(v, current, loaded, lut, frame.data(), 2);
    ScalePictureToView(loaded, device, lut, left.data());
    ScalePictureToView(current, device, lut, right.data());
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * 640 + x;
            // The divider's window column 100 within the area becomes device columns 200 and 201.
            const Rgb555 expected = x < 200 ? left[at] : x < 202 ? PackRgb555(31, 31, 31) : right[at];
            ASSERT_EQ(frame[at], expected) << x << "," << y;
        }

    auto ws = test::MakeWorkspace();
    test::UseGreyRamp(*ws);
    InitWorkspaceForWindow(*ws);
    SetViewDensity(*ws, 2);
    ws->CurrentPicture = Pattern(1000, 700, 5);
    RenderPicture(*ws, false);
    EXPECT_EQ(ShownViewWidth(*ws), 640);
    EXPECT_EQ(ShownViewHeight(*ws), 480);
    EXPECT_EQ(ShownViewDensity(*ws), 2);
    EXPECT_FALSE(ShownViewOutdated(*ws));
    SetViewDensity(*ws, 1);
    // Changing the density alone does not redraw, so the frame counts as outdated until the next
    // render or until it is set aside by a new one.
    EXPECT_TRUE(ShownViewOutdated(*ws));
    SetViewDensity(*ws, 2);
    ws->CurrentPicture = Pattern(320, 200, 5);
    RenderPicture(*ws, false);
    // The pointers are compared, so the plain view must be the display frame itself and not a copy
    // with the same pixels.
    EXPECT_EQ(ShownViewFrame(*ws), ws->DisplayFrame.data());
    EXPECT_EQ(ShownViewWidth(*ws), 320);
    EXPECT_EQ(ShownViewDensity(*ws), 1);
    // The frame has density 1 while the screen's is 2, yet it is not outdated, because the plain
    // view is meant to stay at one pixel per window pixel.
    EXPECT_FALSE(ShownViewOutdated(*ws));
}

// The line tool's marks on a frame at density 2 lie where the run's ends
// are shown in it, the crosses 5 window pixels (10 device pixels) each way.
TEST(ViewState, LineToolMarksAtTheScreensDensity) {
    auto ws = test::MakeWorkspace();
    test::UseGreyRamp(*ws);
    InitWorkspaceForWindow(*ws);
    SetViewDensity(*ws, 2);
    ws->CurrentPicture = Pattern(1000, 700, 5);
    ws->LoadedPicture.CopyFrom(ws->CurrentPicture);
    RenderPicture(*ws, true);
    ws->View.ZoomAbout(200, 150, 2);
    RefreshView(*ws);
    const ViewMapping m = ws->View.Mapping();
    // Both ends are worked out from the mapping before the mouse calls, so the tool's result is
    // compared with values it had no part in.
    const ViewPoint a = m.ViewToPicture(40, 70), b = m.ViewToPicture(300, 260);
    LineToolMouseDown(*ws, MouseButton::Left, 40, 70);
    EXPECT_TRUE(LineToolMouseUp(*ws, MouseButton::Left, 300, 260));
    EXPECT_EQ((ViewPoint{ws->LineEndX, ws->LineEndY}), b);
    const ViewMapping device = m.AtDensity(2);
    const auto shown = [&](ViewPoint p, int dx, int dy) {
        // The mapping gives device positions in the window, while ScaledFrame starts at the area's
        // corner. At density 2 that corner is (2 * 23, 2 * 50), hence the 46 and 100 taken off in
        // the index.
        const ViewPoint at = device.PictureToView(p.x, p.y);
        return ws->ScaledFrame[static_cast<std::size_t>(at.y - 100 + dy) * 640 + (at.x - 46 + dx)];
    };
    const Rgb555 white = PackRgb555(31, 31, 31);
    EXPECT_EQ(shown(b, 0, 0), white);
    for (const ViewPoint p : {a, b}) {
        EXPECT_EQ(shown(p, -10, 0), white);
        // Offset 9 lies within the arm's 10 device pixels and 11 just beyond it, so an arm drawn
        // at density 1 or drawn too long fails.
        EXPECT_EQ(shown(p, 0, 9), white);
        EXPECT_NE(shown(p, 0, 11), white);
    }
    EXPECT_EQ(shown(a, 0, 0), PackRgb555(31, 0, 0));
}

// At every zoom the line's ends are the picture pixels under the cursor, and
// the graph is the core's plot of the run between them.
TEST(ViewState, LineToolWorksInPictureCoordinatesAtEveryZoom) {
    for (int steps : {-2, 0, 1, 3, 6}) {
        auto ws = test::MakeWorkspace();
        test::UseGreyRamp(*ws);
        InitWorkspaceForWindow(*ws);
        ws->CurrentPicture = Pattern(1000, 700, 5);
        ws->LoadedPicture.CopyFrom(ws->CurrentPicture);
        RenderPicture(*ws, true);
        // Rendering leaves the 1000 x 700 picture fitted, so the view is set to 1:1 first to make
        // the steps count from a known scale.
        ws->View.OneToOne();
        ws->View.ZoomAbout(200, 150, steps);
        RefreshView(*ws);
        ASSERT_EQ(ws->ScaledFrame.size(), 320u * 240u);
        const ViewMapping m = ws->View.Mapping();
        const ViewPoint a = m.ViewToPicture(40, 70), b = m.ViewToPicture(300, 260);
        EXPECT_FALSE(LineToolMouseDown(*ws, MouseButton::Left, 40, 70));
        // The move passes through a point that is not the end, so the checks below also show that
        // the release point decides the run.
        LineToolMouseMove(*ws, 200, 200);
        EXPECT_TRUE(LineToolMouseUp(*ws, MouseButton::Left, 300, 260));
        EXPECT_EQ((ViewPoint{ws->LineStartX, ws->LineStartY}), a) << steps;
        EXPECT_EQ((ViewPoint{ws->LineEndX, ws->LineEndY}), b) << steps;
        PictureView expected;
        // The reference graph takes the workspace's bar colour before it is cleared and plotted,
        // because the two frames are compared byte for byte.
        expected.BarColour = ws->BarColour;
        ClearGraphFrame(expected);
        PlotBrightnessRun(expected, ws->CurrentPicture, a.x, a.y, b.x, b.y);
        EXPECT_EQ(0, std::memcmp(expected.GraphFrame, ws->GraphFrame, sizeof expected.GraphFrame)) << steps;
        // The line is drawn where the run's ends are shown.
        const ViewPoint end = m.PictureToView(b.x, b.y);
        if (end.x - 23 < 320 && end.y - 50 < 240)
            EXPECT_EQ(ws->ScaledFrame[(end.y - 50) * 320 + (end.x - 23)], PackRgb555(31, 31, 31)) << steps;
        // A zoom afterwards draws the line again on the new view.
        ws->View.ZoomAbout(180, 170, 1);
        RefreshView(*ws);
        const ViewPoint end2 = ws->View.Mapping().PictureToView(b.x, b.y);
        // The end may leave the view here, since zooming in pushes it away from (180, 170). From
        // 1:1 to 3/2 its x goes to about 180 + 120 * 1.5 = 360, past the last column, 342, and the
        // index would then be wrong.
        if (end2.x - 23 >= 0 && end2.x - 23 < 320 && end2.y - 50 >= 0 && end2.y - 50 < 240)
            EXPECT_EQ(ws->ScaledFrame[(end2.y - 50) * 320 + (end2.x - 23)], PackRgb555(31, 31, 31)) << steps;
    }
}

TEST(ViewState, StatusText) {
    EXPECT_EQ(ViewStatusText("PORTRAIT.VGA", "raw", 320, 200, "fit 100%", true, 12, 34, 200),
              "PORTRAIT.VGA  raw  320 x 200  fit 100%  x 12  y 34  level 200");
    // With the flag false the position and level are left out altogether, so the zeros passed for
    // them do not appear.
    EXPECT_EQ(ViewStatusText("a.png", "png", 4000, 3000, "300%", false, 0, 0, 0), "a.png  png  4000 x 3000  300%");
    EXPECT_EQ(ViewStatusText("", "", 320, 200, "fit 100%", false, 0, 0, 0), "No file loaded  320 x 200  fit 100%");
}

}  // namespace
}  // namespace ravix
