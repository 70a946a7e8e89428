// What is shown of the document: the frames, the view's area, zoom, pan and
// comparison, the screen's density and the brightness run drawn on it. No
// document and no widget: the window keeps its own geometry.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/engine/region.h"
#include "core/picture/measurements.h"
#include "core/picture/picture.h"
#include "core/workbench/graph_drawing.h"
#include "core/workbench/view_state.h"

namespace ravix {

constexpr int kDisplayWidth = 320;
constexpr int kDisplayHeight = 240;
constexpr int kDisplayBand = kDisplayHeight - 200;  // black rows below the picture
constexpr int kGraphWidth = 256;
constexpr int kGraphHeight = 200;

struct Rect {
    std::int32_t Left, Top, Right, Bottom;
};

// Where the two frames are shown. The GUI implements it; the core, the CLI
// and the tests may leave ViewDC empty. On the user-interface thread
// Present* is called with FrameLock held and copies the frame as it stands
// (the line tool's band lives in it only then). A worker never presents: it
// calls FramesReady with no lock held, and the surface takes the frames
// later on its own thread.
class ViewSurface {
public:
    virtual ~ViewSurface() = default;
    virtual void PresentPictureView() = 0;
    virtual void PresentGraphView() = 0;
    // New frames are in the workspace (a worker's render). The default, for
    // surfaces without a thread of their own, presents them at once.
    virtual void FramesReady() {
        PresentPictureView();
        PresentGraphView();
    }
    // False while the frames handed over last are still to be taken: a
    // worker may then skip a render between passes of a large picture.
    virtual bool FrameWanted() { return true; }
};

// What is shown of a picture: the display frame (the picture through the
// grey table, W x (H + 40) with a black band below), the histogram graph and
// the tables behind them. No window state. The display frame is built only
// where it is shown or written: the 320 x 200 window and `render`.
struct PictureView {
    std::vector<Rgb555> DisplayFrame = std::vector<Rgb555>(kDisplayWidth * kDisplayHeight);
    int DisplayWidth = kDisplayWidth;
    int DisplayHeight = kDisplayHeight;
    alignas(64) Rgb555 GraphFrame[kGraphHeight * kGraphWidth] = {};
    alignas(64) Rgb555 GreyLut[256] = {};
    // Up to W * H = 2^28 per level: exact at every size.
    std::int32_t HistogramCounts[256] = {};
    Rgb555 BarColour = 0;
    // What GraphFrame was last drawn from, for a graph view of another size.
    GraphContent GraphShows;
};

// The view of the document: its frames and, for the line tool and the
// renders, where and how the picture is shown.
struct ViewModel : PictureView {
    // With a surface the renders build the 320 x 240 frame it shows; with
    // none (`render` writing files) the whole display frame.
    ViewSurface* ViewDC = nullptr;
    // The view's area, inclusive of the edge one beyond (the line tool's
    // hit test); it follows View's area.
    Rect PictureViewRect = {};
    // The picture view's area, zoom, pan and comparison. Written on the
    // user-interface thread and read by renders, both under FrameLock.
    ViewState View;
    // The view's copy of the picture as View shows it, ScaledWidth x
    // ScaledHeight (the view's area), scaled straight from the picture at
    // every render; empty when the plain 320 x 200 view shows DisplayFrame.
    // The line tool draws on it in view coordinates.
    std::vector<Rgb555> ScaledFrame;
    int ScaledWidth = 0, ScaledHeight = 0;
    // Device pixels per window pixel of the window's screen (the window
    // sets it, under FrameLock): the scaled copy is composed at the screen's
    // own pixels, ViewDensity times the area each way. ScaledDensity is the
    // one the present copy was composed at.
    int ViewDensity = 1;
    int ScaledDensity = 1;
    // While set (a zoom window is open) a worker's render also leaves a
    // copy of the picture, whole between two passes, in PictureCopy, and
    // sets PictureCopyFresh; both under FrameLock.
    bool KeepPictureCopy = false;
    Picture PictureCopy;
    bool PictureCopyFresh = false;
    bool LineDragActive = false;
    // Ends of the brightness run in picture coordinates.
    std::int32_t LineStartX = 0, LineStartY = 0, LineEndX = 0, LineEndY = 0;
    bool BrightnessRunShown = false;
    // The selection, picture coordinates; drawn on the view's frame at
    // every render. Under FrameLock.
    std::optional<Region> Selection;
    // The chosen filter's result before it runs (preview.h), the current
    // picture's size: shown in its place, or right of the split with the
    // current picture left. Under FrameLock.
    std::shared_ptr<const Picture> Preview;
    std::atomic<bool> SingleRunActive{false};

    // Held across every rebuild of a frame and every presentation of one,
    // so the worker's renders and the repaint never overlap.
    std::mutex FrameLock;
};

}  // namespace ravix
