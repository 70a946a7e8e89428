#include "core/workbench/workspace.h"

#include <algorithm>
#include <cstring>

#include "core/files/file_io.h"
#include "core/picture/byte_lut.h"
#include "core/files/io_error.h"
#include "core/workbench/view_mapping.h"

namespace ravix {

Workspace& TheWorkspace() {
    static Workspace ws;
    return ws;
}

void InitFrameHeaders(PictureView& ws) {
    auto fill = [](BitmapHeader& h, int width, int height) {
        h = BitmapHeader{};
        h.biSize = 40;
        h.biWidth = width;
        h.biHeight = -height;  // top-down
        h.biPlanes = 1;
        h.biBitCount = 16;
        h.biCompression = 0;  // BI_RGB
    };
    fill(ws.DisplayHeader, ws.DisplayWidth, ws.DisplayHeight);
    fill(ws.GraphHeader, kGraphWidth, kGraphHeight);
}

void ClearDisplayFrame(PictureView& ws) { std::fill(ws.DisplayFrame.begin(), ws.DisplayFrame.end(), Rgb555{0}); }

void ClearGraphFrame(PictureView& ws) {
    for (Rgb555& p : ws.GraphFrame) p = kGraphBackground;
}

void SetGreyLutFromPalette(PictureView& ws, const std::uint8_t* pal) {
    for (int i = 0; i < 256; ++i)
        ws.GreyLut[i] = PackRgb555(pal[3 * i] >> 1, pal[3 * i + 1] >> 1, pal[3 * i + 2] >> 1);
}

void LoadGreyLut(PictureView& ws, const char* path) {
    int err = 0;
    UniqueFd fd = OpenRegularForReading(path, err);
    if (!fd) throw IoErrorFromErrno(err);
    std::uint8_t pal[768];
    std::size_t got = ReadUpTo(fd.get(), pal, sizeof pal, err);
    if (err != 0) throw IoErrorFromErrno(err);
    if (got != sizeof pal) throw IoError(IoKind::ReadPastEnd, 100);
    SetGreyLutFromPalette(ws, pal);
}

void PutDisplayPixel(PictureView& ws, int x, int y, int v) {
    ws.DisplayFrame[static_cast<std::size_t>(y) * ws.DisplayWidth + x] = ws.GreyLut[v];
}

void SizeDisplayFrame(PictureView& view, int width, int height) {
    if (view.DisplayWidth == width && view.DisplayHeight == height + kDisplayBand) return;
    view.DisplayWidth = width;
    view.DisplayHeight = height + kDisplayBand;
    view.DisplayFrame.assign(static_cast<std::size_t>(view.DisplayWidth) * view.DisplayHeight, 0);
    InitFrameHeaders(view);
}

void ConvertPicture(PictureView& ws, const Picture& picture) {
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

void RenderPicture(Workspace& ws, bool withHistogram) {
    // The scaled view is worked out before the lock is taken: the repaint
    // never waits for more than a copy.
    std::vector<Rgb555> scaled;
    const Picture& picture = ws.CurrentPicture;
    if (picture.width() != kWidth || picture.height() != kHeight) {
        scaled.resize(static_cast<std::size_t>(kDisplayWidth) * kDisplayHeight);
        ScalePictureToView(picture, ViewMapping(picture.width(), picture.height()), ws.GreyLut, scaled.data());
    }
    std::lock_guard<std::mutex> lock(ws.FrameLock);
    if (withHistogram) ComputeHistogram(ws);
    // Clearing and converting in one sweep gives the same frame as clearing
    // first: every picture pixel is overwritten and the band below is black.
    ConvertPicture(ws);
    ws.ScaledFrame.swap(scaled);
    BlitPictureView(ws);
    BlitGraphView(ws);
}

Rgb555* ShownViewFrame(Workspace& ws) {
    if (ws.DisplayWidth == kDisplayWidth && ws.DisplayHeight == kDisplayHeight) return ws.DisplayFrame.data();
    if (ws.ScaledFrame.size() == static_cast<std::size_t>(kDisplayWidth) * kDisplayHeight) return ws.ScaledFrame.data();
    return nullptr;
}

void ResetPicture(Workspace& ws) {
    ws.CurrentPicture.CopyFrom(ws.LoadedPicture);
    RenderPicture(ws, true);
}

void InitWorkspaceForWindow(Workspace& ws) {
    InitFrameHeaders(ws);
    ClearDisplayFrame(ws);
    ClearGraphFrame(ws);
    ws.BarColour = kBarColour;
    ws.TitleBarRect = kTitleBarRect;
    ws.PictureViewRect = kPictureViewRect;
    ws.ScriptLength = 0;
    ws.LineDragActive = false;
    ws.BrightnessRunShown = false;
    ws.SingleRunActive = false;
}

}  // namespace ravix
