// The file commands: load, open, drops, save, export, scripts on disk, and
// the unsaved-changes question.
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
#include "core/workbench/graph_numbers.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/save_file.h"
#include "core/workbench/picture_load.h"

using namespace ravix;
using namespace ravix::gui;

// ---- picture commands ----

// A picture of the size of the one before opens fitted all the same.
void MainWindow::FitNewPicture() {
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    ws_.View.Fit();
    ws_.Selection.reset();  // it was the old picture's
}

// A recent picture deleted since, whatever its kind: the list no longer offers it.
void MainWindow::ForgetIfGone(const QString& path) {
    if (QFileInfo::exists(path)) return;
    ForgetRecentPicture(path);
    FillRecentMenu();
}

void MainWindow::loadPicture() {
    if (Busy()) return;
    const QString path = AskOpenFile(FolderKind::Pictures, QString::fromUtf8(PictureOpenFilter()), QStringLiteral("VGA"));
    if (path.isEmpty()) return;
    if (!MayDiscardPicture()) return;
    const QString shownName = ui_.loadedNameLabel->text();
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ui_.loadedNameLabel->setText(LoadedNameText(path));
    bool loaded = false;
    try {
        std::string detail;
        PictureLoad read;
        if (!RunFileJob(QStringLiteral("Loading %1 ...").arg(QFileInfo(path).fileName()),
                        [&](const std::atomic<bool>&) { read = ReadPictureFile(FsPath(path)); })) {
            ui_.loadedNameLabel->setText(shownName);
            return;
        }
        const LoadOutcome outcome = ApplyPictureLoad(ws_, std::move(read), &detail);
        loaded = outcome == LoadOutcome::Loaded;
        const LoadMessage msg = MessageFor(outcome);
        // A picture the library refused changes nothing: its own message says why.
        const bool refused = outcome == LoadOutcome::Unreadable;
        if (msg.kind != MessageKind::None)
            seams_->Message(this, msg.kind == MessageKind::Warning ? MessageType::Warning : MessageType::Error,
                            AboutFile(refused ? QString::fromStdString(detail) : MessageText(msg.text), path));
        if (outcome != LoadOutcome::Loaded) ForgetIfGone(path);
        if (refused) {
            ui_.loadedNameLabel->setText(shownName);
            return;
        }
        if (outcome == LoadOutcome::Loaded) {
            RememberRecentPicture(path);
            FillRecentMenu();
        }
    } catch (const IoError& e) {
        // A read that failed after opening ends the command: no reset.
        ShowFileError(e, path);
        ForgetIfGone(path);
        return;
    }
    if (loaded) FitNewPicture();
    ResetPictureAndHistory();
    // A failed load shows the picture loaded before again, as it was loaded.
    PictureLoadedFrom(loaded ? path : QString());
}

bool MainWindow::OpenPictureFile(const QString& path) {
    if (Busy()) return false;
    PictureLoad load;
    try {
        if (!RunFileJob(QStringLiteral("Loading %1 ...").arg(QFileInfo(path).fileName()),
                        [&](const std::atomic<bool>&) { load = ReadPictureFile(FsPath(path)); }))
            return false;
    } catch (const IoError& e) {
        ShowFileError(e, path);
        ForgetIfGone(path);
        return false;
    }
    if (load.outcome != LoadOutcome::Loaded) {
        const bool error = MessageFor(load.outcome).kind == MessageKind::Error;
        seams_->Message(this, error ? MessageType::Error : MessageType::Warning,
                        AboutFile(MessageText(load.message.c_str()), path));
        ForgetIfGone(path);
        return false;
    }
    if (!MayDiscardPicture()) return false;
    ws_.LoadedPicture = std::move(load.picture);
    ws_.PictureLoaded = true;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ui_.loadedNameLabel->setText(LoadedNameText(path));
    FitNewPicture();
    ResetPictureAndHistory();
    PictureLoadedFrom(path);
    RememberRecentPicture(path);
    FillRecentMenu();
    return true;
}

namespace {

// A drop is only ever a copy: a source told "move" may delete the user's file.
bool AcceptAsCopy(QDropEvent* e) {
    if (DroppedFilePath(e->mimeData()).isEmpty() || !(e->possibleActions() & Qt::CopyAction)) {
        e->ignore();
        return false;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    return true;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* e) { AcceptAsCopy(e); }

void MainWindow::dragMoveEvent(QDragMoveEvent* e) { AcceptAsCopy(e); }

void MainWindow::dropEvent(QDropEvent* e) {
    if (!AcceptAsCopy(e)) return;
    // Opened once the drop is over: its questions and messages must not keep
    // the source waiting for the end of the drop.
    const QString path = DroppedFilePath(e->mimeData());
    QMetaObject::invokeMethod(this, [this, path] { OpenPictureFile(path); }, Qt::QueuedConnection);
}

void MainWindow::resetPicture() {
    if (Busy()) return;
    ResetPictureAndHistory();
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    RecordStep();
}

void MainWindow::ShowFileError(const std::exception& e, const QString& path) {
    seams_->ErrorBox(this, AboutFile(Qs(ErrorBoxText(e)), path));
}

void MainWindow::loadScript() {
    const QString path = AskOpenFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    // Read beside the script there is: a file that fails leaves it whole.
    Document read;
    try {
        ReadScriptFile(read, FsPath(path), [](const std::string&) {});
    } catch (const IoError& e) {
        return ShowFileError(e, path);
    } catch (const ListIndexError& e) {
        return ShowFileError(e, path);
    } catch (const ScriptTooLongError& e) {
        return ShowFileError(e, path);
    }
    script_.Replace({read.ScriptSteps, read.ScriptLength});
    ShowScript(-1);
}

void MainWindow::saveScript() {
    const QString path = AskSaveFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    try {
        WriteScriptFile(ws_, FsPath(path));
    } catch (const IoError& e) {
        ShowFileError(e, path);
    }
}

// ---- saving ----

QString MainWindow::AskOpenFile(FolderKind kind, const QString& filter, const QString& defaultSuffix) {
    const QString folder = kind == FolderKind::Scripts ? settings_->scriptFolder() : settings_->pictureFolder();
    seams_->StartIn(folder);
    const QString path = seams_->OpenFile(this, filter, defaultSuffix);
    if (path.isEmpty()) return path;
    const QString chosen = QFileInfo(path).absolutePath();
    kind == FolderKind::Scripts ? settings_->setScriptFolder(chosen) : settings_->setPictureFolder(chosen);
    return path;
}

QString MainWindow::AskSaveFile(FolderKind kind, const QString& filter, const QString& defaultSuffix) {
    seams_->StartIn(kind == FolderKind::Scripts ? settings_->scriptFolder() : settings_->saveFolder());
    const QString path = seams_->SaveFile(this, filter, defaultSuffix);
    if (path.isEmpty()) return path;
    const QString chosen = QFileInfo(path).absolutePath();
    kind == FolderKind::Scripts ? settings_->setScriptFolder(chosen) : settings_->setSaveFolder(chosen);
    return path;
}

bool MainWindow::AskFilesToWrite(const QString& filter, const FilesWritten& filesFor, QStringList* files,
                                QString* chosenPattern, const QString& proposedName) {
    // After No the dialog comes back with the name refused, as Qt's own does.
    QString refused = proposedName;
    for (;;) {
        seams_->StartIn(settings_->saveFolder());
        const QString typed = seams_->SaveFiles(this, filter, filesFor, chosenPattern, refused);
        if (typed.isEmpty()) return false;
        settings_->setSaveFolder(QFileInfo(typed).absolutePath());
        *files = filesFor(typed, *chosenPattern);
        QStringList existing;
        for (const QString& f : *files)
            if (QFileInfo::exists(f)) existing << f;
        if (existing.isEmpty() || seams_->AskReplace(this, ReplaceQuestion(existing))) return true;
        refused = typed;
    }
}

bool MainWindow::WriteOrReport(const QString& path, const std::vector<std::uint8_t>& bytes) {
    try {
        WriteFileAtomically(FsPath(path), bytes);
        return true;
    } catch (const IoError& e) {
        ShowFileError(e, path);
    }
    return false;
}

bool MainWindow::RawAllowed() const {
    return ws_.CurrentPicture.width() == kWidth && ws_.CurrentPicture.height() == kHeight;
}

namespace {

// Thrown from the writer's last step when the user cancelled: the file
// written so far is removed and the old one stays.
struct SaveCancelled {};

}  // namespace

bool MainWindow::WritePicture(const QString& path, const QString& chosenPattern) {
    try {
        const PictureKind kind = OutputKindOf(FsPath(SavePictureTypeName(path, chosenPattern, RawAllowed())));
        int err = 0;
        // Cancel counts only until the new file takes the old one's place.
        bool stopped = false;
        auto write = [&](const std::atomic<bool>& cancelled) {
            WriteOptions options;
            options.beforeRename = [&cancelled](const std::string&) {
                if (cancelled) throw SaveCancelled{};
            };
            try {
                err = WritePictureFile(FsPath(path), ws_.CurrentPicture, kind, options);
            } catch (const SaveCancelled&) {
                stopped = true;
                return;
            }
            // What is saved now, kept aside here: for a large picture that
            // is a file of its own.
            if (!err) ws_.CleanPicture.Take(ws_.CurrentPicture);
        };
        RunFileJob(QStringLiteral("Saving %1 ...").arg(QFileInfo(path).fileName()), write);
        if (stopped) {
            ShowNotice(QStringLiteral("Not saved: %1 is as it was").arg(QFileInfo(path).fileName()));
            return false;
        }
        if (err) throw IoErrorFromWriteErrno(err);
    } catch (const PictureFormatError& e) {
        ShowFileError(e, path);
        return false;
    } catch (const IoError& e) {
        ShowFileError(e, path);
        return false;
    }
    ws_.NameSaved(path.toStdString(), chosenPattern.toStdString());
    // Every label names the file the picture is in now.
    ui_.loadedNameLabel->setText(LoadedNameText(path));
    UpdateStatusLine();
    return true;
}

bool MainWindow::SavePictureUnderNewName() {
    const bool raw = RawAllowed();
    const FilesWritten filesFor = [raw](const QString& typed, const QString& pattern) {
        return QStringList{SavePicturePath(typed, pattern, raw)};
    };
    QStringList files;
    // The type chosen last time, and the picture's own name in that type.
    QString pattern = settings_->savePictureType();
    QString proposed = QFileInfo(Qs(ws_.PictureFile)).completeBaseName();
    if (!proposed.isEmpty() && pattern.startsWith(QStringLiteral("*.")) && !pattern.contains(QLatin1Char(';')))
        proposed += pattern.mid(1);
    if (!AskFilesToWrite(SavePictureFilter(raw), filesFor, &files, &pattern, proposed)) return false;
    if (!pattern.isEmpty()) settings_->setSavePictureType(pattern);
    return WritePicture(files.constFirst(), pattern);
}

bool MainWindow::SaveCurrentPicture() {
    // The file last saved, unless its type no longer suits the picture.
    const QString savedPath = Qs(ws_.SavedPath), savedPattern = Qs(ws_.SavedPattern);
    if (!savedPath.isEmpty() && SavePicturePath(savedPath, savedPattern, RawAllowed()) == savedPath)
        return WritePicture(savedPath, savedPattern);
    return SavePictureUnderNewName();
}

void MainWindow::savePicture() {
    if (!Busy() && ws_.PictureLoaded) SaveCurrentPicture();
}

void MainWindow::savePictureAs() {
    if (!Busy() && ws_.PictureLoaded) SavePictureUnderNewName();
}

void MainWindow::exportHistogram() {
    if (Busy() || !ws_.PictureLoaded) return;
    QStringList files;
    QString pattern;
    if (!AskFilesToWrite(QString::fromUtf8(kExportFilter),
                         [](const QString& typed, const QString&) { return ExportFiles(typed); }, &files, &pattern))
        return;
    // The histogram of the picture, whatever the graph shows right now.
    PictureView histogram;
    histogram.BarColour = ws_.BarColour;
    ComputeHistogram(histogram, ws_.CurrentPicture);
    if (!WriteOrReport(files[0], Utf8Bytes(HistogramCsv(histogram.HistogramCounts)))) return;
    WriteOrReport(files[1], EncodeRgbPng(kGraphWidth, kGraphHeight, GraphFrameRgb(histogram).data()));
}

void MainWindow::exportStatistics() {
    if (Busy() || !ws_.PictureLoaded) return;
    QStringList files;
    QString pattern;
    if (!AskFilesToWrite(QString::fromUtf8(kStatisticsFilter),
                         [](const QString& typed, const QString&) { return StatisticsFiles(typed); }, &files,
                         &pattern))
        return;
    const LevelStatistics s = StatisticsOf(LevelCountsIn(ws_.CurrentPicture, Selection()));
    WriteOrReport(files[0], Utf8Bytes(StatisticsCsv(s)));
}

void MainWindow::exportBrightnessRun() {
    if (Busy() || !ws_.PictureLoaded || !ws_.BrightnessRunShown) return;
    QStringList files;
    QString pattern;
    if (!AskFilesToWrite(QString::fromUtf8(kExportFilter),
                         [](const QString& typed, const QString&) { return ExportFiles(typed); }, &files, &pattern))
        return;
    const auto samples =
        BrightnessRunSamples(ws_.CurrentPicture, ws_.LineStartX, ws_.LineStartY, ws_.LineEndX, ws_.LineEndY);
    if (!WriteOrReport(files[0], Utf8Bytes(BrightnessRunCsv(samples)))) return;
    std::vector<std::uint8_t> rgb;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        rgb = GraphFrameRgb(ws_);
    }
    WriteOrReport(files[1], EncodeRgbPng(kGraphWidth, kGraphHeight, rgb.data()));
}

// ---- unsaved changes ----

bool MainWindow::HasUnsavedChanges() const {
    return ws_.HasUnsavedChanges();
}

bool MainWindow::MayDiscardPicture() {
    // A run still writes into the picture; it can be aborted first.
    if (Busy()) return false;
    if (!HasUnsavedChanges()) return true;
    switch (seams_->AskSaveChanges(this, SaveChangesQuestion(Qs(ws_.PictureFile)))) {
        case SaveChangesAnswer::Save: return SaveCurrentPicture();
        case SaveChangesAnswer::Discard: return true;
        case SaveChangesAnswer::Cancel: break;
    }
    return false;
}

void MainWindow::PictureLoadedFrom(const QString& path) {
    // The picture's first undo state and its copy as loaded are a file each
    // for a large picture: written on a thread of their own.
    const QString name = QFileInfo(Qs(path.isEmpty() ? ws_.LoadedFile : path.toStdString())).fileName();
    RunFileJob(QStringLiteral("Opening %1 ...").arg(name),
               [this](const std::atomic<bool>&) {
                   StartUndo(ws_);
                   ws_.CleanPicture.Take(ws_.CurrentPicture);
               },
               false);
    ws_.NameLoaded(path.toStdString());
    UpdateSelectionStatistics();
    FeedZoomWindow();
    UpdateCommandStates();
    UpdateStatusLine();
}
