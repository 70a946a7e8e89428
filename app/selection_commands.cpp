// The selection: the rectangle tool and Shift+drag, Select all and none.
#include <QAction>

#include "app/main_window.h"
#include "app/picture_widgets.h"
#include "core/workbench/line_tool.h"

using namespace ravix;

ViewMapping MainWindow::ShownMapping() const {
    ViewState view;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        view = ws_.View;
    }
    view.SetPicture(ws_.CurrentPicture.width(), ws_.CurrentPicture.height());
    return view.Mapping();
}

std::optional<Region> MainWindow::Selection() const {
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    return ws_.Selection;
}

void MainWindow::SetSelection(std::optional<Region> region) {
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        if (ws_.Selection == region) return;
        ws_.Selection = region;
    }
    // The preview follows the selection.
    if (previewWanted_) UpdatePreview();
    UpdateSelectionStatistics();
    RefreshPictureView();
}

void MainWindow::UpdateSelectionStatistics() {
    if (calcRunning_) return;  // the run's end counts again
    ui_.skinImage->ShowStatisticsOf(Selection(), &ws_.CurrentPicture);
}

void MainWindow::selectNone() {
    if (!Busy()) SetSelection(std::nullopt);
}

void MainWindow::selectAll() {
    if (Busy() || !ws_.PictureLoaded) return;
    SetSelection(Region{0, 0, ws_.CurrentPicture.width(), ws_.CurrentPicture.height()});
}

bool MainWindow::StartSelectionDrag(Qt::MouseButton button, QPoint pos) {
    if (button != Qt::LeftButton || !ws_.PictureLoaded || Busy()) return false;
    const bool tool = ui_.actions["SelectToolItem"]->isChecked();
    if (!tool && !(ui_.skinImage->PressModifiers() & Qt::ShiftModifier)) return false;
    const std::optional<Region> shown = Selection();
    const ViewMapping m = ShownMapping();
    SelectionDrag drag;
    drag.from = m.ViewToPicture(pos.x(), pos.y());
    if (shown) {
        drag.grip = GripAt(m, *shown, pos.x(), pos.y());
        drag.start = *shown;
    }
    selectionDrag_ = drag;
    return true;
}

bool MainWindow::ShowSelectionCursor(QPoint pos) {
    if (!ui_.actions["SelectToolItem"]->isChecked() || !ui_.skinImage->PictureViewArea().contains(pos)) return false;
    const std::optional<Region> shown = Selection();
    if (!shown) return false;
    Qt::CursorShape shape;
    switch (GripAt(ShownMapping(), *shown, pos.x(), pos.y())) {
        case SelectionGrip::None: return false;
        case SelectionGrip::Move: shape = Qt::SizeAllCursor; break;
        case SelectionGrip::Left: case SelectionGrip::Right: shape = Qt::SizeHorCursor; break;
        case SelectionGrip::Top: case SelectionGrip::Bottom: shape = Qt::SizeVerCursor; break;
        case SelectionGrip::TopLeft: case SelectionGrip::BottomRight: shape = Qt::SizeFDiagCursor; break;
        default: shape = Qt::SizeBDiagCursor; break;
    }
    ui_.skinImage->setCursor(shape);
    return true;
}

void MainWindow::FollowSelectionDrag(QPoint pos) {
    const int w = ws_.CurrentPicture.width(), h = ws_.CurrentPicture.height();
    const ViewPoint at = ShownMapping().ViewToPicture(pos.x(), pos.y());
    // A new selection begins only once the cursor leaves its first pixel:
    // a click alone selects nothing.
    if (selectionDrag_->grip == SelectionGrip::None && at == selectionDrag_->from) {
        SetSelection(std::nullopt);
        return;
    }
    if (const std::optional<Region> r = selectionDrag_->To(at, w, h)) SetSelection(r);
}
