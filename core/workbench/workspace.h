// The workbench: the open document (document.h) and its view
// (view_model.h) together, as the commands, the line tool and the runner
// share them, and the operations on both.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "core/engine/catalogue.h"
#include "core/engine/steps.h"
#include "core/picture/rounding.h"
#include "core/workbench/document.h"
#include "core/workbench/view_model.h"

namespace ravix {

static_assert(kDisplayBand == kDisplayHeight - kHeight);

using PictureBuffer = std::array<std::uint8_t, kPixels>;

struct Workspace : Document, ViewModel {};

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


}  // namespace ravix
