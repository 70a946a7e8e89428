// The picture view's render of a 16384 x 16384 picture: fitted into a view
// the size of a large window's, at 1:1 and at 4x after a pan. Only the part
// in view is read, so 1:1 and 4x cost what the view shows; the fit reads
// every pixel. At density 2 (a dense screen) the view is composed at four
// times the pixels.
#include <tbb/global_control.h>

#include <cstring>
#include <memory>

#include "bench_util.h"

namespace {

using namespace ravix;

struct NoSurface : ViewSurface {
    void PresentPictureView() override {}
    void PresentGraphView() override {}
};

// One workspace with the large picture, made once: the sample tiled over it.
Workspace& LargeWorkspace() {
    static Workspace* ws = [] {
        auto* w = new Workspace;
        InitWorkspaceForWindow(*w);
        std::memcpy(w->GreyLut, bench::SampleWorkspace().GreyLut, sizeof w->GreyLut);
        constexpr int kSide = 16384;
        const Picture& sample = bench::SampleWorkspace().LoadedPicture;
        w->CurrentPicture = Picture(kSide, kSide);
        for (int y = 0; y < kSide; ++y) {
            std::uint8_t* row = w->CurrentPicture.row(y);
            const std::uint8_t* from = sample.data() + (y % kHeight) * kWidth;
            for (int x = 0; x < kSide; x += kWidth) std::memcpy(row + x, from, std::min(kWidth, kSide - x));
        }
        w->LoadedPicture = Picture(kSide, kSide);
        static NoSurface surface;
        w->ViewDC = &surface;
        return w;
    }();
    return *ws;
}

enum ViewKind { kFit = 0, kOneToOne = 1, kFourTimes = 2 };

// range(0): view width, range(1): view height, range(2): ViewKind, range(3): threads (0: all),
// range(4): device pixels per window pixel.
void BM_ViewRender(benchmark::State& state) {
    Workspace& ws = LargeWorkspace();
    std::unique_ptr<tbb::global_control> threads;
    if (state.range(3) > 0)
        threads = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                        static_cast<std::size_t>(state.range(3)));
    const ViewRect area{0, 0, static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    SetViewArea(ws, area);
    SetViewDensity(ws, static_cast<int>(state.range(4)));
    ws.View.SetPicture(ws.CurrentPicture.width(), ws.CurrentPicture.height());
    ws.View.Fit();
    if (state.range(2) != kFit) {
        ws.View.OneToOne();
        if (state.range(2) == kFourTimes) ws.View.ZoomAbout(area.width / 2, area.height / 2, 4);  // 3/2, 2, 3, 4
        ws.View.Pan(-3001, -5003);
    }
    for (auto _ : state) {
        RenderPicture(ws, false);
        benchmark::DoNotOptimize(ws.ScaledFrame[ws.ScaledFrame.size() / 2]);
    }
    state.SetLabel(ws.View.ZoomText());
}
BENCHMARK(BM_ViewRender)
    ->Name("Ravix/View render 16384x16384")
    ->ArgNames({"w", "h", "kind", "threads", "density"})
    ->Args({1537, 932, kFit, 0, 1})
    ->Args({1537, 932, kFit, 1, 1})
    ->Args({1901, 1050, kFit, 0, 1})
    ->Args({1901, 1050, kFit, 1, 1})
    ->Args({1537, 932, kOneToOne, 1, 1})
    ->Args({1537, 932, kFourTimes, 1, 1})
    ->Args({1537, 932, kFit, 0, 2})
    ->Args({1537, 932, kFit, 1, 2})
    ->Args({1537, 932, kOneToOne, 1, 2})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
