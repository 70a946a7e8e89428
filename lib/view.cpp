#include <algorithm>
#include <climits>

#include "core/files/io_error.h"
#include "core/files/picture_formats.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/workspace.h"
#include "lib/internal.h"
#include "ravix/view.h"

namespace ravix::api {

static_assert(View::kGraphWidth == ravix::kGraphWidth && View::kGraphHeight == ravix::kGraphHeight);
static_assert(View::kDisplayBand == ravix::kDisplayBand);

// A workspace of its own, without a window: the frames are built as the
// window builds them and never presented.
struct View::Data {
    ravix::Workspace ws;
    bool shown = false;
};

View::View() : data_(std::make_unique<Data>()) { ravix::InitWorkspaceForWindow(data_->ws); }
View::View(View&& other) noexcept = default;
View& View::operator=(View&& other) noexcept = default;
View::~View() = default;

namespace {

ravix::Workspace& Ws(std::unique_ptr<View::Data>& data) {
    if (!data) throw Error("the view was moved from");
    return data->ws;
}

// A picture coordinate in the window's, held to an int: a point that far
// off lies outside the view either way.
int InWindow(int coordinate, int offset) {
    return static_cast<int>(std::clamp<long long>(static_cast<long long>(coordinate) + offset, INT_MIN, INT_MAX));
}

}  // namespace

void View::LoadPalette(const std::string& path) {
    ravix::Workspace& ws = Ws(data_);
    try {
        ravix::LoadGreyLut(ws, path.c_str());
    } catch (const ravix::IoError& e) {
        throw Error(path + ": " + ravix::FailureReason(e, path, ravix::FileRole::Palette), Error::Kind::File, e.err());
    }
}

void View::SetPalette(const std::uint8_t* palette768) {
    if (!palette768) throw Error("no palette was given");
    ravix::SetGreyLutFromPalette(Ws(data_), palette768);
}

void View::Show(const Picture& picture) {
    ravix::Workspace& ws = Ws(data_);
    if (Core(picture).empty()) throw Error("the picture is empty");
    Guarded([&] {
        ws.CurrentPicture.CopyFrom(Core(picture));
        ravix::RenderPicture(ws, true);
    });
    data_->shown = true;
}

void View::DrawLine(int x1, int y1, int x2, int y2) {
    ravix::Workspace& ws = Ws(data_);
    if (!data_->shown) throw Error("no picture is shown");
    Guarded([&] {
        ravix::RenderPicture(ws, true);
        if (ws.CurrentPicture.width() == ravix::kWidth && ws.CurrentPicture.height() == ravix::kHeight) {
            // A drag as the window sees it: pressed at the start, released at the end.
            const int left = ravix::kPictureViewRect.Left, top = ravix::kPictureViewRect.Top;
            ravix::LineToolMouseDown(ws, ravix::MouseButton::Left, InWindow(x1, left), InWindow(y1, top));
            ravix::LineToolMouseUp(ws, ravix::MouseButton::Left, InWindow(x2, left), InWindow(y2, top));
        } else {
            ravix::PlotBrightnessRun(ws, ws.CurrentPicture, x1, y1, x2, y2);
        }
    });
}

int View::displayWidth() const { return data_ ? data_->ws.DisplayWidth : 0; }
int View::displayHeight() const { return data_ ? data_->ws.DisplayHeight : 0; }
const std::uint16_t* View::display() const { return data_ ? data_->ws.DisplayFrame.data() : nullptr; }
const std::uint16_t* View::graph() const { return data_ ? data_->ws.GraphFrame : nullptr; }
const std::int32_t* View::histogram() const { return data_ ? data_->ws.HistogramCounts : nullptr; }

std::vector<std::uint8_t> EncodeFramePng(const std::uint16_t* frame, int width, int height) {
    if (!frame || width <= 0 || height <= 0)
        throw Error("a frame of " + std::to_string(width) + " x " + std::to_string(height) + " cannot be encoded");
    return Guarded([&] { return ravix::EncodeRgb555Png(width, height, frame); });
}

}  // namespace ravix::api
