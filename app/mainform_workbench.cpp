// The workbench's own commands on the main window: undo and redo, saving
// the picture and exporting the graphs, the zoom window, and the folders
// the file dialogs remember.
#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QThread>

#include "app/mainform.h"
#include "app/save_types.h"
#include "app/settings.h"
#include "app/ui_seams.h"
#include "app/zoom_window.h"
#include "core/files/io_error.h"
#include "core/workbench/line_tool.h"
#include "core/files/picture_formats.h"
#include "core/workbench/save_file.h"

using namespace ravix;
using namespace ravix::gui;

namespace {

// Marks a history line that a redo would bring back.
constexpr int kGreyedRole = Qt::UserRole + 1;

// Turns the path into the byte encoding Qt uses for file names on this system, since the core code
// takes narrow strings.
std::string FsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Copies the text byte for byte, with no byte order mark in front and no terminating zero behind.
std::vector<std::uint8_t> Utf8Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Space opens the zoom window, except on a button or check box, which it
// presses as it always did.
class SpaceStaysWithButtons : public QObject {
public:
    using QObject::QObject;
    // Accepting ShortcutOverride tells Qt that the focused widget wants the key itself. Space then
    // arrives as an ordinary key press that clicks the button, and the zoom item's shortcut
    // doesn't fire. The modifiers must be empty, so Shift+Space passes through here untouched.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride && qobject_cast<QAbstractButton*>(watched) &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space && static_cast<QKeyEvent*>(e)->modifiers() == 0) {
            e->accept();
            return true;
        }
        return false;
    }
};

}  // namespace

// Needs the title menu, the history list and the buttons to exist already: the menu items are
// appended to the first, and the space filter reaches just those buttons that findChildren sees at
// this moment. The settings are created first because the undo budget is read from them.
void TMainForm::BuildWorkbenchCommands() {
    settings_ = std::make_unique<Settings>();
    undo_.SetBudget(static_cast<std::size_t>(settings_->undoBudget()));

    // Each command is one action shared by the menu and the window, so a single enabled state
    // governs both the click and the keys. The slots still check for a running calculation
    // themselves, because UpdateCommandStates doesn't look at it.
    auto item = [this](const char* name, const QString& text, QList<QKeySequence> keys, void (TMainForm::*slot)()) {
        QAction* a = titleMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);  // the keys work while the menu is closed
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    titleMenu->addSeparator();
    undoItem = item("UndoItem", QStringLiteral("&Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, &TMainForm::undoStep);
    redoItem = item("RedoItem", QStringLiteral("&Redo"),
                    {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
                    &TMainForm::redoStep);
    titleMenu->addSeparator();
    savePictureItem = item("SavePictureItem", QStringLiteral("&Save picture"), {QKeySequence(Qt::CTRL | Qt::Key_S)},
                           &TMainForm::savePicture);
    savePictureAsItem = item("SavePictureAsItem", QStringLiteral("Save picture &as..."),
                             {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, &TMainForm::savePictureAs);
    exportHistogramItem =
        item("ExportHistogramItem", QStringLiteral("Export &histogram..."), {}, &TMainForm::exportHistogram);
    exportRunItem =
        item("ExportRunItem", QStringLiteral("Export &brightness run..."), {}, &TMainForm::exportBrightnessRun);
    zoomItem = item("ZoomItem", QStringLiteral("&Zoom window"), {QKeySequence(Qt::Key_Space)}, &TMainForm::showZoomWindow);
    // Refreshes the items just before they are seen. This alone would not do for the keys, which
    // work with the menu closed and are ignored while their action is disabled, so the undo
    // methods below also refresh the states after their changes.
    connect(titleMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateCommandStates);

    auto* spaceFilter = new SpaceStaysWithButtons(this);
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) b->installEventFilter(spaceFilter);

    connect(historyList, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { goToHistoryLine(historyList->row(i)); });
    UpdateCommandStates();
}

void TMainForm::UpdateCommandStates() {
    // The items are created together in BuildWorkbenchCommands, so a null undoItem means that none
    // of them can be touched yet.
    if (!undoItem) return;
    undoItem->setEnabled(undo_.CanUndo());
    redoItem->setEnabled(undo_.CanRedo());
    savePictureItem->setEnabled(ws_.PictureLoaded);
    savePictureAsItem->setEnabled(ws_.PictureLoaded);
    exportHistogramItem->setEnabled(ws_.PictureLoaded);
    exportRunItem->setEnabled(ws_.PictureLoaded && ws_.BrightnessRunShown);
}

// ---- undo ----

void TMainForm::StartUndoHistory() {
    // The current picture becomes the starting state, with no history lines; earlier undo steps
    // don't carry over to it.
    undo_.Reset(ws_.CurrentPicture, {});
    FeedZoomWindow();
    UpdateCommandStates();
}

// Call it after the picture has changed and the new line stands in the history list, because both
// are read as they are now. Greyed lines are left out: with A active, B and C greyed and D just
// added, the step is stored with A and D, and the list is rebuilt to show those two. A line that
// was never greyed has no data under the role, which reads as false.
void TMainForm::RecordStep() {
    if (!ws_.PictureLoaded) return;
    std::vector<std::string> lines;
    for (int i = 0; i < historyList->count(); ++i)
        if (!historyList->item(i)->data(kGreyedRole).toBool()) lines.push_back(historyList->item(i)->text().toStdString());
    undo_.Push(ws_.CurrentPicture, lines);
    // The lines a redo would have brought back are gone with this step.
    ShowHistoryLines(lines, lines.size());
    FeedZoomWindow();
    UpdateCommandStates();
}

// Null means there is no such step, and everything stays as it is; that is why the callers can
// hand over the result of Undo, Redo or GoTo unchecked.
void TMainForm::RestoreStep(const UndoState* state) {
    if (!state) return;
    ws_.CurrentPicture.CopyFrom(state->picture);
    RenderPicture(ws_, true);
    // The brightness run was taken from the picture just replaced, so it no longer counts as
    // shown. UpdateCommandStates below reads this flag and disables the run's export, so it has to
    // come later.
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ShowHistoryLines(undo_.ShownLines(), undo_.ActiveLines());
    FeedZoomWindow();
    UpdateCommandStates();
}

// Rebuilds the whole list. The first `active` lines look normal and the rest are greyed: with 4
// lines and 2 active, rows 2 and 3 are grey. Passing the full size greys nothing. The role is set
// along with the colour because RecordStep tells the lines apart by it.
void TMainForm::ShowHistoryLines(const std::vector<std::string>& lines, std::size_t active) {
    historyList->clear();
    const QColor grey = historyList->palette().color(QPalette::Disabled, QPalette::Text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(lines[i]));
        item->setToolTip(item->text());
        if (i >= active) {
            item->setForeground(grey);
            item->setData(kGreyedRole, true);
        }
        historyList->addItem(item);
    }
}

void TMainForm::undoStep() {
    if (!calcRunning_) RestoreStep(undo_.Undo());
}

void TMainForm::redoStep() {
    if (!calcRunning_) RestoreStep(undo_.Redo());
}

// The row is checked before the cast, since -1 would become a huge unsigned index.
void TMainForm::goToHistoryLine(int row) {
    if (!calcRunning_ && row >= 0) RestoreStep(undo_.GoTo(static_cast<std::size_t>(row)));
}

// ---- saving ----

QString TMainForm::AskOpenFile(FolderKind kind, const QString& filter, const QString& defaultSuffix) {
    // For opening, anything but Scripts uses the picture folder; for saving, AskSaveFile uses the
    // save folder instead. Opening a picture therefore doesn't move the place where saves start.
    const QString folder = kind == FolderKind::Scripts ? settings_->scriptFolder() : settings_->pictureFolder();
    seams_->StartIn(folder);
    const QString path = seams_->OpenFile(this, filter, defaultSuffix);
    // A cancelled dialog returns an empty path and leaves the remembered folder unchanged.
    if (path.isEmpty()) return path;
    const QString chosen = QFileInfo(path).absolutePath();
    kind == FolderKind::Scripts ? settings_->setScriptFolder(chosen) : settings_->setPictureFolder(chosen);
    return path;
}

QString TMainForm::AskSaveFile(FolderKind kind, const QString& filter, const QString& defaultSuffix) {
    seams_->StartIn(kind == FolderKind::Scripts ? settings_->scriptFolder() : settings_->saveFolder());
    const QString path = seams_->SaveFile(this, filter, defaultSuffix);
    if (path.isEmpty()) return path;
    const QString chosen = QFileInfo(path).absolutePath();
    kind == FolderKind::Scripts ? settings_->setScriptFolder(chosen) : settings_->setSaveFolder(chosen);
    return path;
}

// filesFor turns the typed name into the full list of files that will be written, so one question
// can cover an export's two files. On true, files and chosenPattern hold the accepted choice; on
// false, files may still hold a list from a refused round and must not be used.
bool TMainForm::AskFilesToWrite(const QString& filter, const FilesWritten& filesFor, QStringList* files,
                                QString* chosenPattern) {
    // After No the dialog comes back with the name refused, as Qt's own does.
    QString refused;
    for (;;) {
        seams_->StartIn(settings_->saveFolder());
        const QString typed = seams_->SaveFiles(this, filter, filesFor, chosenPattern, refused);
        if (typed.isEmpty()) return false;
        // Remembered before the replace question, so that after No the dialog opens again in the
        // folder just chosen.
        settings_->setSaveFolder(QFileInfo(typed).absolutePath());
        *files = filesFor(typed, *chosenPattern);
        QStringList existing;
        for (const QString& f : *files)
            if (QFileInfo::exists(f)) existing << f;
        if (existing.isEmpty() || seams_->AskReplace(this, ReplaceQuestion(existing))) return true;
        refused = typed;
    }
}

// An IoError is shown to the user here, so callers need only stop on false and not report it
// again.
bool TMainForm::WriteOrReport(const QString& path, const std::vector<std::uint8_t>& bytes) {
    try {
        WriteFileAtomically(FsPath(path), bytes);
        return true;
    } catch (const IoError& e) {
        ShowError(e);
    }
    return false;
}

// Both dimensions must match exactly; a picture with the same number of pixels in another shape
// does not qualify.
bool TMainForm::RawAllowed() const {
    return ws_.CurrentPicture.width() == kWidth && ws_.CurrentPicture.height() == kHeight;
}

// The picture is encoded completely before the file is touched, so a type that cannot hold it
// leaves an existing file as it was. The clean copy and the saved names change only after a
// successful write; after a failure the picture still counts as unsaved.
bool TMainForm::WritePicture(const QString& path, const QString& chosenPattern) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodePicture(ws_.CurrentPicture,
                              OutputKindOf(FsPath(SavePictureTypeName(path, chosenPattern, RawAllowed()))));
    } catch (const PictureFormatError& e) {
        ShowError(e);
        return false;
    }
    if (!WriteOrReport(path, bytes)) return false;
    cleanPicture_.CopyFrom(ws_.CurrentPicture);
    pictureFile_ = savedPath_ = path;
    savedPattern_ = chosenPattern;
    return true;
}

bool TMainForm::SavePictureUnderNewName() {
    // Taken once, so that the types offered in the dialog and the name built from the answer
    // follow the same rule.
    const bool raw = RawAllowed();
    const FilesWritten filesFor = [raw](const QString& typed, const QString& pattern) {
        return QStringList{SavePicturePath(typed, pattern, raw)};
    };
    QStringList files;
    QString pattern;
    if (!AskFilesToWrite(SavePictureFilter(raw), filesFor, &files, &pattern)) return false;
    return WritePicture(files.constFirst(), pattern);
}

bool TMainForm::SaveCurrentPicture() {
    // The file last saved, unless its type no longer suits the picture.
    if (!savedPath_.isEmpty() && SavePicturePath(savedPath_, savedPattern_, RawAllowed()) == savedPath_)
        return WritePicture(savedPath_, savedPattern_);
    return SavePictureUnderNewName();
}

void TMainForm::savePicture() {
    if (!calcRunning_ && ws_.PictureLoaded) SaveCurrentPicture();
}

void TMainForm::savePictureAs() {
    if (!calcRunning_ && ws_.PictureLoaded) SavePictureUnderNewName();
}

// Writes two files, the counts as CSV and then the graph as PNG. If the first fails, the second is
// not attempted, so the user sees one error and not two.
void TMainForm::exportHistogram() {
    if (calcRunning_ || !ws_.PictureLoaded) return;
    QStringList files;
    QString pattern;
    if (!AskFilesToWrite(QString::fromUtf8(kExportFilter),
                         [](const QString& typed, const QString&) { return ExportFiles(typed); }, &files, &pattern))
        return;
    // The histogram of the picture, whatever the graph shows right now.
    PictureView histogram;
    // The histogram is computed into a local view, so the graph on screen is not disturbed; only
    // its bar colour is taken over.
    histogram.BarColour = ws_.BarColour;
    ComputeHistogram(histogram, ws_.CurrentPicture);
    if (!WriteOrReport(files[0], Utf8Bytes(HistogramCsv(histogram.HistogramCounts)))) return;
    WriteOrReport(files[1], EncodeRgbPng(kGraphWidth, kGraphHeight, GraphFrameRgb(histogram).data()));
}

void TMainForm::exportBrightnessRun() {
    if (calcRunning_ || !ws_.PictureLoaded || !ws_.BrightnessRunShown) return;
    QStringList files;
    QString pattern;
    if (!AskFilesToWrite(QString::fromUtf8(kExportFilter),
                         [](const QString& typed, const QString&) { return ExportFiles(typed); }, &files, &pattern))
        return;
    // The samples are read again from the picture along the current line, while the image below is
    // the graph frame as it is shown.
    const auto samples =
        BrightnessRunSamples(ws_.CurrentPicture, ws_.LineStartX, ws_.LineStartY, ws_.LineEndX, ws_.LineEndY);
    if (!WriteOrReport(files[0], Utf8Bytes(BrightnessRunCsv(samples)))) return;
    std::vector<std::uint8_t> rgb;
    {
        // The lock covers only the copying of the frame; encoding and writing the file happen
        // after it is released, so a slow disk doesn't hold up others that need the frame.
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        rgb = GraphFrameRgb(ws_);
    }
    WriteOrReport(files[1], EncodeRgbPng(kGraphWidth, kGraphHeight, rgb.data()));
}

// ---- unsaved changes ----

bool TMainForm::HasUnsavedChanges() const {
    // Compares the pictures themselves and keeps no "changed" flag, so undoing back to the saved
    // state counts as having no changes.
    return ws_.PictureLoaded && !(ws_.CurrentPicture == cleanPicture_);
}

bool TMainForm::MayDiscardPicture() {
    // A run still writes into the picture; it can be aborted first.
    if (calcRunning_) return false;
    if (!HasUnsavedChanges()) return true;
    switch (seams_->AskSaveChanges(this, SaveChangesQuestion(pictureFile_))) {
        // The save's own result decides: if it fails or its dialog is cancelled, the command that
        // would lose the picture does not go on.
        case SaveChangesAnswer::Save: return SaveCurrentPicture();
        case SaveChangesAnswer::Discard: return true;
        case SaveChangesAnswer::Cancel: break;
    }
    return false;
}

void TMainForm::PictureLoadedFrom(const QString& path) {
    // An empty path means the picture loaded earlier is shown again, so its file name stays.
    if (!path.isEmpty()) loadedFile_ = path;
    cleanPicture_.CopyFrom(ws_.CurrentPicture);
    pictureFile_ = loadedFile_;
    // With no saved path, the next plain save asks for a name and does not write over the file
    // that was loaded.
    savedPath_.clear();
    savedPattern_.clear();
}

// ---- zoom window ----

void TMainForm::showZoomWindow() {
    // The window is created on first use and kept; later calls only bring it forward. Its geometry
    // is restored before the signal is connected, so the restoring itself is not written back to
    // the settings.
    if (!zoom_) {
        auto* zoom = new TZoomWindow(ws_.FrameLock, this);
        const QByteArray geometry = settings_->zoomGeometry();
        if (!geometry.isEmpty()) zoom->restoreGeometry(geometry);
        connect(zoom, &TZoomWindow::GeometryChanged, this,
                [this](const QByteArray& g) { settings_->setZoomGeometry(g); });
        // The worker looks at the pointer under the frame lock.
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        // The lock ends with this block. It must be free before FeedZoomWindow below, which takes
        // it again on this thread, and a std::mutex cannot be locked twice by its holder.
        zoom_ = zoom;
    }
    zoom_->show();
    zoom_->raise();
    zoom_->activateWindow();
    FeedZoomWindow();
}

// On the worker it is called from a render, between passes, with the frame
// lock held: the picture is whole then. On this thread only when no worker runs.
void TMainForm::FeedZoomWindow() {
    if (!zoom_) return;
    // A widget belongs to the thread that created it, so a different current thread is the worker.
    // It already holds the frame lock, and locking again would hang it. During a run the window's
    // own thread does nothing here, as the picture may be half written; the worker's renders
    // supply it.
    const bool onWorker = QThread::currentThread() != thread();
    if (onWorker) {
        zoom_->TakePicture(ws_.CurrentPicture, ws_.GreyLut);
    } else if (!calcRunning_) {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        zoom_->TakePicture(ws_.CurrentPicture, ws_.GreyLut);
    }
}
