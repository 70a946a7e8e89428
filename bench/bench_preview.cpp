// What the live preview costs: the chosen filter's one pass on a copy of
// the picture (ComputePreview) and the view composed from it at fit, on a
// 4000 x 3000 picture with one thread and a 16000 x 12000 one with two
// ("Preview/<filter>/<size>"), and the 16000 x 12000 one at 1:1, where only
// the part in view and the reach around it are worked out. The workbench
// shows it when this is done.
#include <string>
#include <vector>

#include "bench_util.h"
#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/workbench/preview.h"
#include "core/workbench/view_state.h"

namespace {

using namespace ravix;

Picture& SizedPicture(int width) {
    static Picture medium = bench::TiledSample(4000, 3000);
    static Picture large = bench::TiledSample(16000, 12000);
    return width == 4000 ? medium : large;
}

void PreviewAtFit(benchmark::State& state, unsigned filter, int width, int threads, bool oneToOne) {
    SetThreadCount(threads);
    const Picture& picture = SizedPicture(width);
    // The view of a 1280 x 1024 window.
    ViewState view;
    view.SetArea(ViewRect{23, 50, 900, 675});
    view.SetPicture(picture.width(), picture.height());
    if (oneToOne) view.OneToOne();
    std::vector<Rgb555> frame(900 * 675);
    const Step steps[] = {{filter, 1}};
    PassBuffers buffers;
    for (auto _ : state) {
        const Region visible = VisiblePart(view.Mapping(), picture.width(), picture.height());
        const std::optional<Region> area = PreviewArea(visible, steps, picture.width(), picture.height());
        std::optional<Picture> preview = ComputePreview(picture, area, steps, buffers);
        ComposeView(view, *preview, picture, bench::SampleWorkspace().GreyLut, frame.data());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    SetThreadCount(0);
}

const bool kRegistered = [] {
    for (const char* name : {"Blur", "Gaußfilter", "Marr-Hildreth", "Hurst Operator", "KesAlg", "Kontrast++"}) {
        const unsigned filter = *FilterIndexFromText(name);
        benchmark::RegisterBenchmark((std::string("Preview/") + name + "/4000x3000 one thread").c_str(),
                                     PreviewAtFit, filter, 4000, 1, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("Preview/") + name + "/16000x12000 two threads").c_str(),
                                     PreviewAtFit, filter, 16000, 2, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("Preview/") + name + "/16000x12000 at 1:1 two threads").c_str(),
                                     PreviewAtFit, filter, 16000, 2, true)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return true;
}();

}  // namespace
