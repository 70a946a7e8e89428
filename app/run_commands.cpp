// The run commands: the filter and the script, the progress dialog, the
// history and undo, and which commands can run now.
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

// ---- catalogue tree ----

int MainWindow::SelectedFilterIndex() const {
    const QList<QTreeWidgetItem*> selected = ui_.filterTree->selectedItems();
    if (selected.isEmpty()) return -1;
    return selected.constFirst()->data(0, Qt::UserRole).toInt();
}

void MainWindow::resetRepeatCount() { ui_.repeatCount->setValue(1); }

void MainWindow::addFilterToScript() {
    const int index = SelectedFilterIndex();
    if (index < 0) return;
    if (!script_.Append(static_cast<unsigned>(index))) {
        seams_->Message(this, MessageType::Warning, QString::fromUtf8(kScriptFullText));
        return;
    }
    ShowScript(ChosenScriptStep());
}

void MainWindow::ResetPictureAndHistory() {
    EndNotice();
    DropPreview();
    ResetPicture(ws_);
    ws_.History.Clear();
    UpdateSelectionStatistics();
}

// ---- filter runner ----

void MainWindow::useFilter() {
    if (Busy() || !ws_.PictureLoaded || SelectedFilterIndex() < 0) return;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    StartRun(RunKind::Filter);
}

void MainWindow::StartRun(RunKind kind) {
    std::shared_ptr<const Picture> result = kind == RunKind::Filter ? PreviewOfTheRun() : nullptr;
    previewWanted_ = false;
    DropPreview();
    kind == RunKind::Filter ? StartFilterRun(std::move(result)) : StartScriptRun();
}

void MainWindow::StartFilterRun(std::shared_ptr<const Picture> result) {
    runIndex_ = static_cast<unsigned>(SelectedFilterIndex());
    runCount_ = RepeatCountFromText(ui_.repeatCount->text().toStdString());
    ui_.repeatCount->setValue(runCount_);  // the box shows the count that runs
    if (progress_) progress_->progressBar->setRange(0, runCount_ - 1);
    progressTotal_ = runCount_;
    calc_.StartSingle(ws_, runIndex_, runCount_, this, Selection(), std::move(result));
    RunProgressDialog();
}

void MainWindow::StartScriptRun() {
    if (progress_) progress_->progressBar->setRange(0, ws_.ScriptLength - 1);
    progressTotal_ = ws_.ScriptLength;
    if (ui_.resetBeforeScript->isChecked()) ResetPictureAndHistory();
    ws_.AbortRequested = false;
    ui_.repeatCount->setValue(1);
    calc_.StartScript(ws_, this, Selection());
    RunProgressDialog();
}

void MainWindow::RunProgressDialog() {
    calcRunning_ = true;
    UpdateCommandStates();
    if (progress_) {
        // A modal dialog blocks every window but its own: for the run the
        // zoom window belongs to it, so it still pans and zooms.
        progress_->winId();
        QWindow* zoomWindow = zoom_ ? zoom_->windowHandle() : nullptr;
        QWindow* zoomOwner = zoomWindow ? zoomWindow->transientParent() : nullptr;
        if (zoomWindow) zoomWindow->setTransientParent(progress_->windowHandle());
        // Centred on the window, wherever that is.
        QRect box(QPoint(), progress_->size());
        box.moveCenter(geometry().center());
        progress_->setGeometry(box);
        progressStart_ = seams_->Seconds();
        ShowProgress(0);
        progress_->exec();
        if (zoomWindow) zoomWindow->setTransientParent(zoomOwner);
    }
    // After Abort the dialog is gone but the worker still finishes its pass;
    // until it reports its end the window takes no commands.
    if (calcRunning_) setEnabled(false);
}

void MainWindow::Progress(int position) {
    ++passesStarted_;
    latestProgress_ = position;
    if (!progressPending_.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                progressPending_ = false;
                ShowProgress(latestProgress_);
            },
            Qt::QueuedConnection);
    }
}

void MainWindow::ShowProgress(int position) {
    if (!progress_) return;
    const ProgressUnit unit = ws_.LastRun == RunKind::Filter ? ProgressUnit::Pass : ProgressUnit::Step;
    progress_->ShowProgress(position, Qs(ProgressText(unit, position, progressTotal_,
                                                          seams_->Seconds() - progressStart_)));
}

void MainWindow::Finished() {
    QMetaObject::invokeMethod(this, [this] { OnCalcFinished(); }, Qt::QueuedConnection);
}

void MainWindow::OnCalcFinished() {
    EndNotice();  // this run's own notice, if any, comes with its undo step
    calcRunning_ = false;
    if (progress_) progress_->CloseForFinish();
    calc_.Join();  // the worker has reported its end, so this does not wait
    UpdateCommandStates();
    if (ws_.LastRun == RunKind::Filter)
        ws_.History.Append(InRegionText(RunHistoryText(runIndex_, ws_.PassesDone, runCount_), ws_.RunRegion));
    else
        ws_.History.Append(
            InRegionText(ScriptHistoryText({ws_.ScriptSteps, ws_.ScriptLength}, ws_.PassesDone), ws_.RunRegion));
    // A large picture's result is shown before its undo step is written,
    // which takes a while.
    if (!RawAllowed()) {
        ui_.skinImage->repaint(ui_.skinImage->PictureViewArea());
        ui_.skinImage->repaint(ui_.skinImage->GraphViewArea());
    }
    RecordStep();
    setEnabled(true);
    // A zoom or resize during the run is shown now.
    if (ShownViewOutdated(ws_)) RefreshView(ws_);
    UpdateSelectionStatistics();
    UpdateStatusLine();
}

void MainWindow::AddHistoryEntry(unsigned index, int count) { ws_.History.Append(HistoryEntryText(index, count)); }

void MainWindow::clearHistory() {
    if (Busy()) return;
    ws_.History.Clear();
    ws_.Undo.ReplaceLines({});
    UpdateCommandStates();
}

// ---- scripts ----

void MainWindow::runScript() {
    if (Busy() || ui_.scriptList->count() < 1) return;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    StartRun(RunKind::Script);
}

void MainWindow::deleteScriptStep() {
    const QList<QListWidgetItem*> selected = ui_.scriptList->selectedItems();
    if (selected.isEmpty()) return;
    const int row = ui_.scriptList->row(selected.constFirst());
    script_.Remove(row);
    delete ui_.scriptList->takeItem(row);
    // The list moves the selection on to a neighbour; a second press must
    // not delete a step the user never chose.
    ui_.scriptList->selectionModel()->clear();
}

void MainWindow::clearScript() {
    script_.Clear();
    ui_.scriptList->clear();
}

bool MainWindow::CanRun(EnabledWhen when) const {
    // Meanwhile a file job may be writing the undo steps: not even asked.
    if (fileBusy_ && when != EnabledWhen::Always) return false;
    switch (when) {
        case EnabledWhen::Always: return true;
        case EnabledWhen::Picture: return ws_.PictureLoaded;
        case EnabledWhen::CanUndo: return ws_.Undo.CanUndo();
        case EnabledWhen::CanRedo: return ws_.Undo.CanRedo();
        // A category, or no picture: nothing a filter could run on.
        case EnabledWhen::FilterToRun: return ws_.PictureLoaded && SelectedFilterIndex() >= 0 && !Busy();
        case EnabledWhen::FilterChosen: return SelectedFilterIndex() >= 0;
        case EnabledWhen::BrightnessRun: return ws_.PictureLoaded && ws_.BrightnessRunShown;
        case EnabledWhen::ScriptSteps: return ws_.ScriptLength > 0;
        case EnabledWhen::ScriptStepChosen: return !ui_.scriptList->selectedItems().isEmpty();
    }
    return true;
}

void MainWindow::UpdateCommandStates() {
    if (!ui_.undoItem) return;
    for (const ActionRow& row : ActionTable())
        if (QAction* a = ui_.actions.Find(QString::fromLatin1(row.name))) a->setEnabled(CanRun(row.enabled));
    ui_.useFilterButton->setEnabled(ui_.useFilterItem->isEnabled());
}

// ---- undo and the history ----

UndoHistory& MainWindow::UndoSteps() { return ws_.Undo; }

void MainWindow::RecordStep() {
    if (!ws_.PictureLoaded) return;
    ravix::RecordStep(ws_);
    FeedZoomWindow();
    UpdateCommandStates();
}

void MainWindow::RestoreStep(const UndoState* state) {
    if (!state) return;
    EndNotice();
    previewWanted_ = false;
    DropPreview();
    ravix::RestoreStep(ws_, state);
    UpdateSelectionStatistics();
    UpdateRunLabel();
    UpdateStatusLine();
    FeedZoomWindow();
    UpdateCommandStates();
}

void MainWindow::ShowHistory() {
    ui_.historyList->clear();
    const QColor grey = ui_.historyList->palette().color(QPalette::Disabled, QPalette::Text);
    for (const HistoryModel::Line& line : ws_.History.Lines()) {
        auto* item = new QListWidgetItem(Qs(line.text));
        item->setToolTip(item->text());  // the list may show it shortened
        if (line.greyed) item->setForeground(grey);
        ui_.historyList->addItem(item);
    }
    // The newest line of the present state in view (greyed redo lines may follow).
    const int newest = static_cast<int>(ws_.History.ActiveTexts().size()) - 1;
    if (newest >= 0) ui_.historyList->scrollToItem(ui_.historyList->item(newest));
}

void MainWindow::undoStep() {
    if (!Busy()) RestoreStep(ws_.Undo.Undo());
}

void MainWindow::redoStep() {
    if (!Busy()) RestoreStep(ws_.Undo.Redo());
}

void MainWindow::goToHistoryLine(int row) {
    if (!Busy() && row >= 0) RestoreStep(ws_.Undo.GoTo(static_cast<std::size_t>(row)));
}
