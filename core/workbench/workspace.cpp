#include "core/workbench/workspace.h"

#include <algorithm>
#include <cstring>

#include "core/files/file_io.h"
#include "core/picture/byte_lut.h"
#include "core/files/io_error.h"
#include "core/workbench/selection.h"
#include "core/workbench/view_mapping.h"

namespace ravix {

void ClearDisplayFrame(PictureView& ws) { std::fill(ws.DisplayFrame.begin(), ws.DisplayFrame.end(), Rgb555{0}); }

void ClearGraphFrame(PictureView& ws) {
    for (Rgb555& p : ws.GraphFrame) p = kGraphBackground;
    ws.GraphShows = GraphContent{};
}

void SetGreyLutFromPalette(PictureView& ws, const std::uint8_t* pal) {
    // Halving takes each 6-bit intensity to the 5 bits of an Rgb555 channel: 63 becomes 31.
    for (int i = 0; i < 256; ++i)
        ws.GreyLut[i] = PackRgb555(pal[3 * i] >> 1, pal[3 * i + 1] >> 1, pal[3 * i + 2] >> 1);
}

void LoadGreyLut(PictureView& ws, const char* path) {
    int err = 0;
    UniqueFd fd = OpenRegularForReading(path, err);
    if (!fd) throw IoErrorFromErrno(err);
    std::uint8_t pal[768];
    std::size_t got = ReadUpTo(fd.get(), pal, sizeof pal, err);
    // A read error is told apart from a short file before the size is looked at. The table is
    // written last, from a complete local copy, which is why a failure leaves it alone.
    if (err != 0) throw IoErrorFromErrno(err);
    if (got != sizeof pal) throw IoError(IoKind::ReadPastEnd, 100);
    SetGreyLutFromPalette(ws, pal);
}

void SizeDisplayFrame(PictureView& view, int width, int height) {
    // At an unchanged size the old pixels stay, so callers must overwrite or clear the frame
    // themselves.
    if (view.DisplayWidth == width && view.DisplayHeight == height + kDisplayBand) return;
    view.DisplayWidth = width;
    view.DisplayHeight = height + kDisplayBand;
    view.DisplayFrame.assign(static_cast<std::size_t>(view.DisplayWidth) * view.DisplayHeight, 0);
}

void ConvertPicture(PictureView& ws, const Picture& picture) {
    // Sizing comes first because the conversion writes picture.size() words into the frame. For
    // 320 x 200 that is 64000 words, and the fill below blacks the remaining 12800.
    SizeDisplayFrame(ws, picture.width(), picture.height());
    // One lookup per pixel; the picture rows map 1:1 onto frame rows 0..H-1.
    MapBytesToWords(picture.data(), ws.DisplayFrame.data(), picture.size(), ws.GreyLut);
    std::fill(ws.DisplayFrame.begin() + static_cast<std::ptrdiff_t>(picture.size()), ws.DisplayFrame.end(), Rgb555{0});
}

void BlitPictureView(Workspace& ws) {
    if (ws.ViewDC) ws.ViewDC->PresentPictureView();
}

void BlitGraphView(Workspace& ws) {
    if (ws.ViewDC) ws.ViewDC->PresentGraphView();
}

void ComposeView(const ViewState& view, const Picture& current, const Picture& loaded, const Rgb555* greyLut,
                 Rgb555* frame, int density) {
    // Pictures of different sizes share no mapping, so the comparison falls back to the current
    // picture.
    const bool comparable = loaded.width() == current.width() && loaded.height() == current.height();
    const CompareMode mode = comparable ? view.Compare() : CompareMode::Current;
    const ViewMapping m = density == 1 ? view.Mapping() : view.Mapping().AtDensity(density);
    const ViewRect& area = m.View();
    ScalePictureToView(mode == CompareMode::Loaded ? loaded : current, m, greyLut, frame);
    if (mode != CompareMode::Split) return;
    std::vector<Rgb555> left(static_cast<std::size_t>(area.width) * area.height);
    ScalePictureToView(loaded, m, greyLut, left.data());
    // The divider covers its window column's device pixels, so it stays where it is on any screen.
    const int split = (view.SplitX() - view.Area().left) * density;
    for (int y = 0; y < area.height; ++y) {
        Rgb555* row = frame + static_cast<std::size_t>(y) * area.width;
        std::copy_n(left.data() + static_cast<std::size_t>(y) * area.width, split, row);
        std::fill_n(row + split, density, PackRgb555(31, 31, 31));
    }
}

namespace {

// The frames for the current picture, under FrameLock; no presentation.
void BuildFrames(Workspace& ws, bool withHistogram, bool fromWorker) {
    const Picture& picture = ws.CurrentPicture;
    ViewState view;
    int density = 1;
    std::optional<Region> selection;
    std::shared_ptr<const Picture> preview;
    {
        std::lock_guard<std::mutex> lock(ws.FrameLock);
        ws.View.SetPicture(picture.width(), picture.height());
        view = ws.View;
        density = ws.ViewDensity;
        selection = ws.Selection;
        preview = ws.Preview;
    }
    // Held `\` shows the picture as loaded, preview or not.
    if (preview && (preview->width() != picture.width() || preview->height() != picture.height() ||
                    view.Compare() == CompareMode::Loaded))
        preview.reset();
    const bool plain = view.IsPlainView(picture.width(), picture.height());
    // A window shows any other view through its scaled copy alone: no
    // W x (H + 40) frame is built for it.
    const bool wholeFrame = plain || !ws.ViewDC;
    // The classic frame keeps its pixels on every screen; the window scales it.
    if (plain) density = 1;
    // The scaled view is worked out before the lock is taken: the repaint
    // never waits for more than a copy.
    std::vector<Rgb555> scaled;
    if (!plain) {
        scaled.resize(static_cast<std::size_t>(view.Area().width) * density * view.Area().height * density);
        if (preview)
            ComposeView(view, *preview, picture, ws.GreyLut, scaled.data(), density);
        else
            ComposeView(view, picture, ws.LoadedPicture, ws.GreyLut, scaled.data(), density);
        if (selection) DrawSelection(scaled.data(), view.Mapping(), density, *selection);
    }
    Picture copy;
    const bool keepCopy = fromWorker && ws.KeepPictureCopy;
    if (keepCopy) copy = picture;
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    if (keepCopy) {
        std::swap(ws.PictureCopy, copy);
        ws.PictureCopyFresh = true;
    }
    if (withHistogram) ComputeHistogram(ws);
    // Clearing and converting in one sweep gives the same frame as clearing
    // first: every picture pixel is overwritten and the band below is black.
    if (wholeFrame) ConvertPicture(ws);
    // The plain view's frame is the view, one for one.
    if (plain && selection) DrawSelection(ws.DisplayFrame.data(), view.Mapping(), 1, *selection);
    ws.ScaledFrame.swap(scaled);
    ws.ScaledWidth = plain ? 0 : view.Area().width * density;
    ws.ScaledHeight = plain ? 0 : view.Area().height * density;
    ws.ScaledDensity = density;
}

}  // namespace

void RenderPicture(Workspace& ws, bool withHistogram) {
    BuildFrames(ws, withHistogram, false);
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    BlitPictureView(ws);
    BlitGraphView(ws);
}

void RenderFromWorker(Workspace& ws, bool withHistogram) {
    BuildFrames(ws, withHistogram, true);
    if (ws.ViewDC) ws.ViewDC->FramesReady();
}

// The pointer holds until the next render swaps or resizes the frames.
Rgb555* ShownViewFrame(Workspace& ws) {
    if (!ws.ScaledFrame.empty()) return ws.ScaledFrame.data();
    if (ws.DisplayWidth == kDisplayWidth && ws.DisplayHeight == kDisplayHeight) return ws.DisplayFrame.data();
    return nullptr;
}

// These three answer 320 x 240 at density 1 even when ShownViewFrame gives nullptr, so test the
// pointer first.
int ShownViewWidth(const Workspace& ws) { return ws.ScaledFrame.empty() ? kDisplayWidth : ws.ScaledWidth; }
int ShownViewHeight(const Workspace& ws) { return ws.ScaledFrame.empty() ? kDisplayHeight : ws.ScaledHeight; }
int ShownViewDensity(const Workspace& ws) { return ws.ScaledFrame.empty() ? 1 : ws.ScaledDensity; }

// Compares sizes alone: a zoom or pan not yet rendered does not count. A 640 x 480 area at density
// 2 wants 1280 x 960, so a frame of 640 x 480 is outdated.
bool ShownViewOutdated(Workspace& ws) {
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    const ViewRect& area = ws.View.Area();
    // The density must be chosen as RenderPicture chooses it, or a plain view on a dense screen
    // would look outdated after each render.
    const int density =
        ws.View.IsPlainView(ws.CurrentPicture.width(), ws.CurrentPicture.height()) ? 1 : ws.ViewDensity;
    return ShownViewWidth(ws) != area.width * density || ShownViewHeight(ws) != area.height * density;
}

void SetViewDensity(Workspace& ws, int density) {
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    // A density of 0 would give an empty scaled frame, which reads as the plain view.
    ws.ViewDensity = std::max(1, density);
}

void SetViewArea(Workspace& ws, ViewRect area) {
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    ws.View.SetArea(area);
    // Right and bottom are one past the last pixel: the default area gives 23, 50, 343, 290, the
    // same as kPictureViewRect.
    ws.PictureViewRect = Rect{area.left, area.top, area.left + area.width, area.top + area.height};
}

void ResetPicture(Workspace& ws) {
    ws.CurrentPicture.CopyFrom(ws.LoadedPicture);
    RenderPicture(ws, true);
}

// Takes no lock, so it must run before a worker or a repaint can use the workspace. The pictures,
// history and undo states are left as they are.
void InitWorkspaceForWindow(Workspace& ws) {
    ClearDisplayFrame(ws);
    ClearGraphFrame(ws);
    ws.BarColour = kBarColour;
    ws.PictureViewRect = kPictureViewRect;
    ws.View.SetArea(kPictureViewArea);
    ws.ScriptLength = 0;
    ws.LineDragActive = false;
    ws.BrightnessRunShown = false;
    ws.SingleRunActive = false;
}

void RecordStep(Workspace& ws) {
    if (!ws.PictureLoaded) return;
    std::vector<std::string> lines = ws.History.ActiveTexts();
    // Push stores the picture as it stands, so the call comes after the step has changed it. The
    // lines are fetched before Show replaces the list with the active ones.
    ws.Undo.Push(ws.CurrentPicture, lines);
    ws.History.Show(lines, lines.size());
}

void RestoreStep(Workspace& ws, const UndoState* state) {
    if (!state) return;
    ws.CurrentPicture.CopyFrom(state->picture);
    RenderPicture(ws, true);
    ws.BrightnessRunShown = false;
    // The lines come from Undo rather than from state, so Undo must already have moved to that
    // state when this is called.
    ws.History.Show(ws.Undo.ShownLines(), ws.Undo.ActiveLines());
}

// The first state has no history lines; the History model itself is not touched here.
void StartUndo(Workspace& ws) { ws.Undo.Reset(ws.CurrentPicture, {}); }

}  // namespace ravix
