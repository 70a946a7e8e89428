// The live preview of the chosen filter, off this thread.
#include <QMetaObject>
#include <QSpinBox>

#include "app/main_window.h"
#include "core/workbench/line_tool.h"

using namespace ravix;

namespace {

// The classic window keeps its frames: no preview at 640 x 480.
bool PreviewShownAt(const QWidget& w) { return w.width() > 640 || w.height() > 480; }

}  // namespace

void MainWindow::UpdatePreview() {
    const int index = SelectedFilterIndex();
    if (!previewWanted_ || !PreviewShownAt(*this) || !ws_.PictureLoaded || Busy() || index < 0) {
        DropPreview();
        return;
    }
    if (!preview_)
        preview_ = std::make_unique<PreviewWorker>([this](std::uint64_t job, std::shared_ptr<const Picture> p) {
            QMetaObject::invokeMethod(this, [this, job, p] { OnPreviewDone(job, p); }, Qt::QueuedConnection);
        });
    const int count = RepeatCountFromText(ui_.repeatCount->text().toStdString());
    previewStep_ = Step{static_cast<unsigned>(index), count};
    std::vector<Step> steps{previewStep_};
    previewArea_ = Selection();
    // Without a selection only what the view shows is worked out, with the
    // pixels the passes read around it.
    if (!previewArea_) previewArea_ = PreviewArea(VisibleNow(), steps, ws_.CurrentPicture.width(), ws_.CurrentPicture.height());
    previewJob_ = true;
    // The last choice's preview goes at once, before the new one is ready.
    HidePreview();
    preview_->Start(ws_.CurrentPicture, previewArea_, std::move(steps));
    UpdateStatusLine();
}

// Its bytes are the run's when it was worked out for the run's pixels: the
// selection, or the whole picture (not the view and its margin alone).
std::shared_ptr<const Picture> MainWindow::PreviewOfTheRun() const {
    const std::shared_ptr<const Picture> shown = ShownPreview();
    if (!shown || !previewJob_ || previewArea_ != Selection()) return nullptr;
    const int count = RepeatCountFromText(ui_.repeatCount->text().toStdString());
    if (static_cast<int>(previewStep_.filter) != SelectedFilterIndex() || previewStep_.times != count) return nullptr;
    if (shown->width() != ws_.CurrentPicture.width() || shown->height() != ws_.CurrentPicture.height()) return nullptr;
    return shown;
}

Region MainWindow::VisibleNow() const {
    return VisiblePart(ShownMapping(), ws_.CurrentPicture.width(), ws_.CurrentPicture.height());
}

void MainWindow::PreviewFollowsView() {
    if (!previewWanted_ || !ws_.PictureLoaded || Busy() || SelectedFilterIndex() < 0) return;
    if (!PreviewShownAt(*this)) {
        if (previewJob_) DropPreview();
        return;
    }
    if (previewJob_ && (!previewArea_ || Selection() == previewArea_)) return;
    if (previewJob_) {
        const int count = RepeatCountFromText(ui_.repeatCount->text().toStdString());
        const Step step{static_cast<unsigned>(SelectedFilterIndex()), count};
        const std::optional<Region> needed =
            PreviewArea(VisibleNow(), {&step, 1}, ws_.CurrentPicture.width(), ws_.CurrentPicture.height());
        if (needed && RegionHolds(*previewArea_, *needed)) return;
    }
    UpdatePreview();
}

void MainWindow::OnPreviewDone(std::uint64_t job, std::shared_ptr<const Picture> picture) {
    // A newer choice, or one dropped since: this one is not shown.
    if (!preview_ || job != preview_->Newest() || !previewWanted_ || Busy()) return;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        ws_.Preview = std::move(picture);
    }
    RefreshPictureView();
}

void MainWindow::DropPreview() {
    if (preview_) preview_->Drop();
    const bool wasJob = previewJob_;
    previewJob_ = false;
    HidePreview();
    if (wasJob) UpdateStatusLine();
}

void MainWindow::HidePreview() {
    bool shown;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        shown = ws_.Preview != nullptr;
        ws_.Preview.reset();
    }
    if (shown && !calcRunning_) RefreshPictureView();
}

void MainWindow::escapePressed() {
    if (Busy()) return;
    if (previewWanted_ && PreviewShownAt(*this)) {
        previewWanted_ = false;
        DropPreview();
        return;
    }
    selectNone();
}

std::shared_ptr<const Picture> MainWindow::ShownPreview() const {
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    return ws_.Preview;
}

void MainWindow::WaitForPreview() {
    if (preview_) preview_->WaitIdle();
}
