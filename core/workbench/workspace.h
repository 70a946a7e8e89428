// The workbench's state: the open document (pictures, script, history,
// undo) and, apart from it, what is shown of it (frames, palette) with the
// window state the commands, the line tool and the runner share.
#pragma once

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/script.h"
#include "core/engine/steps.h"
#include "core/picture/measurements.h"
#include "core/picture/picture.h"
#include "core/picture/rounding.h"
#include "core/workbench/graph_drawing.h"
#include "core/workbench/history_model.h"
#include "core/workbench/undo_history.h"
#include "core/workbench/view_state.h"

namespace ravix {

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr int kPixels = kWidth * kHeight;  // 64000

constexpr int kDisplayWidth = 320;
constexpr int kDisplayHeight = 240;
constexpr int kDisplayBand = kDisplayHeight - kHeight;  // black rows below the picture
constexpr int kGraphWidth = 256;
constexpr int kGraphHeight = 200;

constexpr int kScriptCapacity = static_cast<int>(kMaxScriptSteps);

using PictureBuffer = std::array<std::uint8_t, kPixels>;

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

// The open document: the picture as loaded and as the filters left it, the
// script, the filter history the window lists, the undo steps, and the flag
// through which Abort reaches the runner. The pass buffers are kept here so
// that passes over a large picture allocate nothing.
struct OpenPicture {
    Picture LoadedPicture = Picture(kWidth, kHeight);
    Picture CurrentPicture = Picture(kWidth, kHeight);
    bool PictureLoaded = false;
    std::atomic<bool> AbortRequested{false};
    // The passes (single mode) or steps (script mode) the last calculation
    // ran, written by its worker before it reports its end.
    std::atomic<long long> PassesDone{0};
    std::uint16_t ScriptSteps[kScriptCapacity] = {};
    std::uint16_t ScriptLength = 0;
    HistoryModel History;
    UndoHistory Undo;
    PassBuffers Buffers;
};

// The workbench: the open document and, apart from it, its view, with the
// window state the commands, the line tool and the runner share.
struct Workspace : OpenPicture, PictureView {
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
    std::uint8_t CalcMode = 0;
    std::atomic<bool> SingleRunActive{false};

    // Held across every rebuild of a frame and every presentation of one,
    // so the worker's renders and the repaint never overlap.
    std::mutex FrameLock;
};

// A static instance for `render`; the window owns its own.
Workspace& TheWorkspace();

// ---- helpers shared by every part ----
// (PackRgb555 and the graph's colours: graph_drawing.h)

constexpr bool PointInRect(int x, int y, const Rect& r) {
    return r.Left <= x && x <= r.Right && r.Top <= y && y <= r.Bottom;
}

constexpr Rect kPictureViewRect{23, 50, 343, 290};

// ---- display operations ----

void ClearDisplayFrame(PictureView& view);
void ClearGraphFrame(PictureView& view);
// Converts 768 palette bytes (256 RGB triples of 6-bit intensities) into GreyLut.
void SetGreyLutFromPalette(PictureView& view, const std::uint8_t* palette768);
// Reads the palette file (GRAY2.PAL unless told otherwise) into GreyLut.
// Throws IoError; GreyLut is left as it was on failure.
void LoadGreyLut(PictureView& view, const char* path = "GRAY2.PAL");
// Sizes the display frame for a picture: W x (H + 40).
void SizeDisplayFrame(PictureView& view, int width, int height);
// Converts the picture's rows into DisplayFrame through GreyLut and blacks
// the band below (no lock).
void ConvertPicture(PictureView& view, const Picture& picture);
inline void ConvertPicture(Workspace& ws) { ConvertPicture(ws, ws.CurrentPicture); }
void BlitPictureView(Workspace& ws);
void BlitGraphView(Workspace& ws);
// Builds the frames for where they go (see ViewDC) and presents them; on
// the user-interface thread.
void RenderPicture(Workspace& ws, bool withHistogram);
// A worker's render: builds the frames and hands them over (FramesReady)
// once FrameLock is released.
void RenderFromWorker(Workspace& ws, bool withHistogram);
// The frame the picture view shows: ScaledFrame unless the plain view of a
// 320 x 200 picture shows DisplayFrame; nullptr when there is none yet.
// Its size is the view area's times ShownViewDensity (ShownViewWidth x
// ShownViewHeight): the 320 x 200 plain view is always at one. FrameLock held.
Rgb555* ShownViewFrame(Workspace& ws);
int ShownViewWidth(const Workspace& ws);
int ShownViewHeight(const Workspace& ws);
int ShownViewDensity(const Workspace& ws);
// True when the shown frame is not the size a render now would give it (a
// resize, or a move to a screen of another density, not yet rendered).
bool ShownViewOutdated(Workspace& ws);
// The screen's device pixels per window pixel (at least 1; FrameLock taken
// inside); the next render shows it.
void SetViewDensity(Workspace& ws, int density);
// Moves and sizes the picture view on the window (FrameLock taken inside);
// the next render shows it.
void SetViewArea(Workspace& ws, ViewRect area);
// Fills `frame` (the view's area times `density` each way) as `view` shows
// the current picture at `density` device pixels per window pixel: the
// loaded picture instead, or the loaded one left of the split and the
// current one from it on, with the divider a window pixel wide in white.
void ComposeView(const ViewState& view, const Picture& current, const Picture& loaded, const Rgb555* greyLut,
                 Rgb555* frame, int density = 1);
// Restores CurrentPicture from LoadedPicture and renders with histogram.
// The history is left to the caller (the window empties it).
void ResetPicture(Workspace& ws);
// Counts the picture's levels into HistogramCounts and draws GraphFrame.
void ComputeHistogram(PictureView& view, const Picture& picture);
inline void ComputeHistogram(Workspace& ws) { ComputeHistogram(ws, ws.CurrentPicture); }

// The start-up part of the main window's creation that touches only the
// workspace (frames, bar colour, rectangles, flags); the palette is loaded
// separately so the caller can report its failure.
void InitWorkspaceForWindow(Workspace& ws);

// ---- the document's steps (the window's undo and history) ----

// A step done: the picture and the history's present lines become the
// newest undo state; the lines a redo would have brought back go.
void RecordStep(Workspace& ws);
// Back to an undo state (null: nothing happens): its picture rendered with
// histogram, its lines shown, the brightness run gone.
void RestoreStep(Workspace& ws, const UndoState* state);
// A new picture to undo from: its start is the only state.
void StartUndo(Workspace& ws);

// Runs one pass of the filter; RegionGrow and anything past the rows run nothing.
inline void DispatchFilter(OpenPicture& picture, unsigned index) {
    if (index < kFilterCount) RunPass(CatalogueRow(index), picture.CurrentPicture, picture.Buffers.input, picture.Buffers.scratch);
}

}  // namespace ravix
