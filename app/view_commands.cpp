// The view commands: comparison, zoom and pan by wheel and keys, and the
// zoom window.
#include "app/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QResizeEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/about_dialog.h"
#include "app/command_text.h"
#include "app/forms_common.h"
#include "app/hit_test.h"
#include "app/palette_lookup.h"
#include "app/picture_widgets.h"
#include "app/progress_dialog.h"
#include "app/recent_pictures.h"
#include "app/save_types.h"
#include "app/settings.h"
#include "app/zoom_window.h"
#include "core/engine/catalogue.h"
#include "core/engine/script.h"
#include "core/workbench/script_edit.h"
#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/files/picture_kinds.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/save_file.h"
#include "core/workbench/picture_load.h"

using namespace ravix;
using namespace ravix::gui;

void MainWindow::ShowCompare(CompareMode mode) {
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        ws_.View.SetCompare(mode);
    }
    // The two items show the one state.
    const QSignalBlocker a(ui_.showLoadedItem), b(ui_.splitViewItem);
    ui_.showLoadedItem->setChecked(mode == CompareMode::Loaded);
    ui_.splitViewItem->setChecked(mode == CompareMode::Split);
    RefreshPictureView();
}

void MainWindow::onWheel(QPoint pos, int steps) {
    if (!ui_.skinImage->PictureViewArea().contains(pos)) return;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        ws_.View.ZoomAbout(pos.x(), pos.y(), steps);
    }
    cursor_ = pos;
    RefreshPictureView();
}

void MainWindow::onViewKey(int key, bool pressed) {
    if (key == Qt::Key_Space) {
        // Held for a drag it pans; pressed and let go alone it opens the zoom
        // window, as it always did.
        if (pressed) {
            if (!spaceHeld_) spacePanned_ = false;
            spaceHeld_ = true;
            return;
        }
        spaceHeld_ = false;
        if (!spacePanned_ && ui_.zoomItem->isEnabled()) ui_.zoomItem->trigger();
        return;
    }
    if (key == Qt::Key_Backslash) {
        // Held: the picture as loaded; let go: what was shown before.
        if (pressed && !holdingLoaded_) {
            holdingLoaded_ = true;
            compareBeforeHold_ = ws_.View.Compare();
            ShowCompare(CompareMode::Loaded);
        } else if (!pressed && holdingLoaded_) {
            holdingLoaded_ = false;
            ShowCompare(compareBeforeHold_);
        }
        return;
    }
    if (!pressed) return;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        switch (key) {
            case Qt::Key_Plus: case Qt::Key_Equal: ws_.View.ZoomIn(); break;
            case Qt::Key_Minus: ws_.View.ZoomOut(); break;
            case Qt::Key_0: ws_.View.Fit(); break;
            case Qt::Key_1: ws_.View.OneToOne(); break;
            default: break;
        }
    }
    RefreshPictureView();
}

// ---- zoom window ----

void MainWindow::showZoomWindow() {
    if (!zoom_) {
        // A window of its own: the progress dialog, modal to this window,
        // leaves it free to pan and zoom during a run.
        auto* zoom = new ZoomWindow(ws_.FrameLock);
        zoomOwner_.reset(zoom);
        const QByteArray geometry = settings_->zoomGeometry();
        if (!geometry.isEmpty()) zoom->restoreGeometry(geometry);
        connect(zoom, &ZoomWindow::GeometryChanged, this,
                [this](const QByteArray& g) { settings_->setZoomGeometry(g); });
        // From now on the worker's renders leave a copy of the picture for it.
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        zoom_ = zoom;
        ws_.KeepPictureCopy = true;
    }
    zoom_->show();
    zoom_->raise();
    zoom_->activateWindow();
    FeedZoomWindow();
}

// During a run the worker's renders bring the picture (TakeWorkerFrames).
void MainWindow::FeedZoomWindow() {
    if (!zoom_ || calcRunning_) return;
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    zoom_->TakePicture(ws_.CurrentPicture, ws_.GreyLut);
}
