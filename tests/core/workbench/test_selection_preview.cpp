// The selection's geometry and the preview's area and worker, without a window.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/region.h"
#include "core/workbench/preview.h"
#include "core/workbench/runner.h"
#include "core/workbench/selection.h"
#include "core/workbench/view_state.h"

namespace ravix {
namespace {

Picture Levels(int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) % 31) % 251 + 2);
    return p;
}

unsigned Filter(const char* name) { return *FilterIndexFromText(name); }

TEST(Selection, RegionBetweenTwoCornersClippedToThePicture) {
    EXPECT_EQ(RegionBetween({10, 20}, {3, 5}, 100, 50), (Region{3, 5, 8, 16}));
    EXPECT_EQ(RegionBetween({-5, 40}, {120, 70}, 100, 50), (Region{0, 40, 100, 10}));
    EXPECT_EQ(RegionBetween({7, 7}, {7, 7}, 100, 50), (Region{7, 7, 1, 1}));
    EXPECT_FALSE(RegionBetween({-9, 0}, {-1, 10}, 100, 50));
}

TEST(Selection, DragsMoveInsideThePictureAndResizeByTheirEdges) {
    const Region start{10, 10, 20, 10};
    SelectionDrag move{SelectionGrip::Move, start, {15, 15}};
    EXPECT_EQ(move.To({20, 13}, 100, 50), (Region{15, 8, 20, 10}));
    EXPECT_EQ(move.To({500, -500}, 100, 50), (Region{80, 0, 20, 10}));  // kept whole inside
    SelectionDrag corner{SelectionGrip::BottomRight, start, {29, 19}};
    EXPECT_EQ(corner.To({34, 21}, 100, 50), (Region{10, 10, 25, 12}));
    EXPECT_EQ(corner.To({0, 0}, 100, 50), (Region{0, 0, 11, 11}));  // past the far corner: turned over
    SelectionDrag left{SelectionGrip::Left, start, {10, 12}};
    EXPECT_EQ(left.To({4, 40}, 100, 50), (Region{4, 10, 26, 10}));
    SelectionDrag fresh{SelectionGrip::None, {}, {50, 40}};
    EXPECT_EQ(fresh.To({60, 80}, 100, 50), (Region{50, 40, 11, 10}));
}

TEST(Selection, GripsAtTheHandlesAndInside) {
    const ViewMapping m(640, 480, ViewRect{0, 0, 640, 480});  // one for one
    const Region r{100, 100, 200, 100};
    EXPECT_EQ(GripAt(m, r, 100, 100), SelectionGrip::TopLeft);
    EXPECT_EQ(GripAt(m, r, 302, 198), SelectionGrip::BottomRight);
    EXPECT_EQ(GripAt(m, r, 199, 101), SelectionGrip::Top);
    EXPECT_EQ(GripAt(m, r, 299, 150), SelectionGrip::Right);
    EXPECT_EQ(GripAt(m, r, 150, 150), SelectionGrip::Move);
    EXPECT_EQ(GripAt(m, r, 50, 50), SelectionGrip::None);
}

// The pixels in view come out as the whole run gives them, for filters of
// every reach and several passes; whole-picture statistics take the whole.
TEST(Preview, AreaGivesTheRunsPixelsInView) {
    const Picture picture = Levels(640, 480);
    ViewState view;
    view.SetArea(ViewRect{0, 0, 300, 200});
    view.SetPicture(640, 480);
    for (int i = 0; i < 3; ++i) view.ZoomIn();
    const Region visible = VisiblePart(view.Mapping(), 640, 480);
    ASSERT_LT(visible.width, 640);
    for (const auto& [name, times] : {std::pair{"Blur", 3}, std::pair{"Marr-Hildreth", 2}, std::pair{"Hurst Operator", 1},
                                      std::pair{"Laplace", 4}}) {
        SCOPED_TRACE(name);
        const Step step{Filter(name), times};
        const std::optional<Region> area = PreviewArea(visible, {&step, 1}, 640, 480);
        ASSERT_TRUE(area);
        EXPECT_TRUE(RegionHolds(*area, visible));
        Picture whole = picture;
        PassBuffers buffers;
        RunSteps(whole, {&step, 1}, buffers);
        const std::optional<Picture> preview = ComputePreview(picture, area, {&step, 1}, buffers);
        ASSERT_TRUE(preview);
        for (int y = visible.y; y < visible.y + visible.height; ++y)
            for (int x = visible.x; x < visible.x + visible.width; ++x)
                ASSERT_EQ(preview->at(x, y), whole.at(x, y)) << x << "," << y;
    }
    for (const char* name : {"KesAlg", "Kontrast++", "Threshold"}) {
        const Step step{Filter(name), 1};
        EXPECT_FALSE(PreviewArea(visible, {&step, 1}, 640, 480)) << name;
    }
}

TEST(Preview, VisiblePartAtFitIsTheWholePicture) {
    ViewState view;
    view.SetArea(ViewRect{0, 0, 320, 240});
    view.SetPicture(4000, 3000);
    EXPECT_EQ(VisiblePart(view.Mapping(), 4000, 3000), (Region{0, 0, 4000, 3000}));
}

// The newest job's picture is the one handed over last, with the run's bytes.
TEST(Preview, WorkerHandsOverTheNewestJob) {
    const Picture picture = Levels(320, 200);
    std::mutex m;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<const Picture>>> got;
    PreviewWorker worker([&](std::uint64_t job, std::shared_ptr<const Picture> p) {
        std::lock_guard<std::mutex> lock(m);
        got.emplace_back(job, std::move(p));
    });
    worker.Start(picture, std::nullopt, {Step{Filter("Blur"), 5}});
    const std::uint64_t newest = worker.Start(picture, Region{10, 10, 50, 40}, {Step{Filter("KesAlg"), 1}});
    worker.WaitIdle();
    std::lock_guard<std::mutex> lock(m);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().first, newest);
    Picture expected = picture;
    PassBuffers buffers;
    const Step step{Filter("KesAlg"), 1};
    RunStepsInRegion(expected, Region{10, 10, 50, 40}, {&step, 1}, buffers);
    EXPECT_TRUE(*got.back().second == expected);
    // Dropped: nothing more is handed over.
    const std::size_t before = got.size();
    worker.Drop();
    worker.WaitIdle();
    EXPECT_EQ(got.size(), before);
}

TEST(Selection, HistoryLinesNameTheRegion) {
    EXPECT_EQ(InRegionText(HistoryEntryText(Filter("Blur"), 3), Region{120, 80, 400, 300}), "Blur x 3 in 120,80 400x300");
    EXPECT_EQ(InRegionText("Blur x 3", std::nullopt), "Blur x 3");
}

}  // namespace
}  // namespace ravix
