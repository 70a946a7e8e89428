#include "app/mainform.h"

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

#include "app/aboutform.h"
#include "app/forms_common.h"
#include "app/hit_test.h"
#include "app/palette_lookup.h"
#include "app/picture_widgets.h"
#include "app/progressform.h"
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

namespace {

QString Qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// A message about a file names it, on a line of its own below the text.
QString AboutFile(const QString& text, const QString& path) {
    return text + QLatin1Char('\n') + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Paths go to the core as the file system's bytes.
std::string FsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::vector<std::uint8_t> Utf8Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The label cuts folders off at the separator; this platform's is a slash.
QString LoadedNameText(const QString& path) {
    QString backslashed = QDir::fromNativeSeparators(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString shortened = Qs(ShortenPath(backslashed.toStdString(), 45));
    return QDir::toNativeSeparators(shortened.replace(QLatin1Char('\\'), QLatin1Char('/')));
}

std::optional<MouseButton> LineToolButton(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return MouseButton::Left;
        case Qt::RightButton: return MouseButton::Right;
        case Qt::MiddleButton: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

// Space opens the zoom window, except on a button or check box, which it
// presses as it always did.
class SpaceStaysWithButtons : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ShortcutOverride && qobject_cast<QAbstractButton*>(watched) &&
            static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space && static_cast<QKeyEvent*>(e)->modifiers() == 0) {
            e->accept();
            return true;
        }
        return false;
    }
};

// The workbench's undo and redo keys win over a control's own (the repeat
// count's text undo). Claimed before the control sees them, they come back
// as key presses, which run the command whichever control has the focus.
class UndoKeysStayWithWorkbench : public QObject {
public:
    UndoKeysStayWithWorkbench(QList<QAction*> actions, QObject* parent) : QObject(parent), actions_(std::move(actions)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(e)->keyCombination());
        for (QAction* a : actions_)
            if (a->shortcuts().contains(pressed)) {
                e->accept();
                if (e->type() == QEvent::KeyPress && a->isEnabled()) a->trigger();
                return true;
            }
        return false;
    }

private:
    QList<QAction*> actions_;
};

}  // namespace

// ---- creation ----

TMainForm::TMainForm(Workspace& ws, UiSeams* seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ws_(ws), seams_(seams) {
    if (!seams_) {
        ownSeams_ = std::make_unique<QtUiSeams>();
        seams_ = ownSeams_.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    // The title the window manager shows (task bar, minimised icon); the
    // borderless window shows its own in titleLabel.
    setWindowTitle(QStringLiteral("Ravix"));
    setFont(FormFont());
    // 640 x 480 at the least: there the window looks as it always did.
    setMinimumSize(640, 480);
    resize(640, 480);
    setAcceptDrops(true);

    ui_.Build(this, ws_);
    settings_ = std::make_unique<Settings>();
    // The size and maximised state of the last session.
    const QByteArray geometry = settings_->windowGeometry();
    if (!geometry.isEmpty() && restoreGeometry(geometry)) shownOnce_ = true;
    ws_.Undo.SetBudget(static_cast<std::size_t>(settings_->undoBudget()));
    // The steps of a large picture wait in a temporary file, not in memory.
    ws_.Undo.SpillTo(UndoHistory::kResidentBytes, UndoHistory::FileBudgetFor(ws_.Undo.Budget()));
    ws_.History.SetListener([this] { ShowHistory(); });
    ConnectCommands();
    FillRecentMenu();
    UpdateCommandStates();

    repaintTimer_ = new QTimer(this);
    repaintTimer_->setObjectName(QStringLiteral("Timer1"));
    repaintTimer_->setInterval(100);
    connect(repaintTimer_, &QTimer::timeout, this, &TMainForm::onRepaintTimer);
    repaintTimer_->start();

    FormCreate();
}

TMainForm::~TMainForm() {
    // Leaving while a worker runs: let it stop after its pass, then detach
    // the views so nothing presents into a dead window.
    ws_.AbortRequested = true;
    calc_.Join();
    ws_.History.SetListener(nullptr);
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    if (ws_.ViewDC == this) ws_.ViewDC = nullptr;
}

void TMainForm::FormCreate() {
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        ws_.ViewDC = this;
        InitWorkspaceForWindow(ws_);
        ws_.ViewDensity = std::max(1, static_cast<int>(std::lround(devicePixelRatioF())));
    }
    try {
        LoadStartupPalette(ws_, seams_->InstalledPalette());
    } catch (const IoError& e) {
        // The window still opens; every grey level shows black.
        seams_->ErrorBox(this, StartupPaletteMessage(e, seams_->InstalledPalette()));
    }
}

void TMainForm::ConnectCommands() {
    connect(ui_.skinImage, &TSkinImage::mouseDown, this, &TMainForm::onSkinMouseDown);
    connect(ui_.skinImage, &TSkinImage::mouseMove, this, &TMainForm::onSkinMouseMove);
    connect(ui_.skinImage, &TSkinImage::mouseUp, this, &TMainForm::onSkinMouseUp);
    connect(ui_.skinImage, &TSkinImage::mouseDoubleClick, this, &TMainForm::onSkinDoubleClick);
    connect(ui_.skinImage, &TSkinImage::wheelTurned, this, &TMainForm::onWheel);
    connect(ui_.skinImage, &TSkinImage::viewKey, this, &TMainForm::onViewKey);
    connect(ui_.showLoadedItem, &QAction::toggled, this,
            [this](bool on) { ShowCompare(on ? CompareMode::Loaded : CompareMode::Current); });
    connect(ui_.splitViewItem, &QAction::toggled, this,
            [this](bool on) { ShowCompare(on ? CompareMode::Split : CompareMode::Current); });
    connect(ui_.fullScreenItem, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    connect(ui_.minimizeImage, &TPicture::clicked, this, &TMainForm::minimizeFromTitleBar);
    connect(ui_.closeImage, &TPicture::clicked, this, &TMainForm::closeFromTitleBar);

    // A single click opens the menu only once it is clear that no second
    // click follows; otherwise the open menu would swallow the double click.
    auto* popupDelay = new QTimer(this);
    popupDelay->setSingleShot(true);
    popupDelay->setInterval(QApplication::doubleClickInterval());
    connect(popupDelay, &QTimer::timeout, this, [this] { openTitleMenu(); });
    connect(ui_.menuImage, &TPicture::clicked, popupDelay, qOverload<>(&QTimer::start));
    // While the menu is open a press on the icon is the menu's: it closes the
    // menu and the icon never sees the click, so every other click was lost.
    // That press counts as the icon's click.
    ui_.titleMenu->installEventFilter(this);
    titleMenuDelay_ = popupDelay;
    connect(ui_.menuImage, &TPicture::doubleClicked, this, [this, popupDelay] {
        popupDelay->stop();
        closeFromMenuImage();
    });

    connect(ui_.loadButton, &QPushButton::clicked, this, &TMainForm::loadPicture);
    connect(ui_.resetButton, &QPushButton::clicked, this, &TMainForm::resetPicture);
    connect(ui_.useFilterButton, &QPushButton::clicked, this, &TMainForm::useFilter);
    connect(ui_.clearHistoryButton, &QPushButton::clicked, this, &TMainForm::clearHistory);
    connect(ui_.runScriptButton, &QPushButton::clicked, this, &TMainForm::runScript);
    connect(ui_.loadScriptButton, &QPushButton::clicked, this, &TMainForm::loadScript);
    connect(ui_.saveScriptButton, &QPushButton::clicked, this, &TMainForm::saveScript);
    connect(ui_.deleteStepButton, &QPushButton::clicked, this, &TMainForm::deleteScriptStep);
    connect(ui_.clearScriptButton, &QPushButton::clicked, this, &TMainForm::clearScript);
    // A click anywhere in the tree counts, also beside the nodes.
    ui_.filterTree->viewport()->installEventFilter(this);

    connect(ui_.minimizeItem, &QAction::triggered, this, &TMainForm::minimizeFromMenu);
    connect(ui_.closeItem, &QAction::triggered, this, &TMainForm::closeFromMenu);
    connect(ui_.aboutItem, &QAction::triggered, this, &TMainForm::showAbout);
    connect(ui_.openPictureItem, &QAction::triggered, this, &TMainForm::loadPicture);
    connect(ui_.useFilterItem, &QAction::triggered, this, &TMainForm::useFilter);
    connect(ui_.recentMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);

    connect(ui_.undoItem, &QAction::triggered, this, &TMainForm::undoStep);
    connect(ui_.redoItem, &QAction::triggered, this, &TMainForm::redoStep);
    connect(ui_.savePictureItem, &QAction::triggered, this, &TMainForm::savePicture);
    connect(ui_.savePictureAsItem, &QAction::triggered, this, &TMainForm::savePictureAs);
    connect(ui_.exportHistogramItem, &QAction::triggered, this, &TMainForm::exportHistogram);
    connect(ui_.exportRunItem, &QAction::triggered, this, &TMainForm::exportBrightnessRun);
    connect(ui_.zoomItem, &QAction::triggered, this, &TMainForm::showZoomWindow);
    connect(ui_.titleMenu, &QMenu::aboutToShow, this, &TMainForm::UpdateCommandStates);
    connect(ui_.titleMenuKeys, &QAction::triggered, this, [this] { openTitleMenu(true); });
    connect(ui_.filterTree, &QTreeWidget::itemSelectionChanged, this, &TMainForm::UpdateCommandStates);

    auto* spaceFilter = new SpaceStaysWithButtons(this);
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) b->installEventFilter(spaceFilter);
    auto* undoKeys = new UndoKeysStayWithWorkbench({ui_.undoItem, ui_.redoItem}, this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(undoKeys);

    connect(ui_.historyList, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { goToHistoryLine(ui_.historyList->row(i)); });
}

void TMainForm::FillRecentMenu() {
    ui_.recentMenu->clear();
    // Later: the list is refilled from one of its own entries too.
    for (QAction* a : recentKeys_) {
        removeAction(a);
        a->deleteLater();
    }
    recentKeys_.clear();
    const QStringList recent = RecentPictures();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        QAction* a = ui_.recentMenu->addAction(path);
        // Ctrl+1 opens the newest, with the menu closed too.
        if (i < 9) {
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            addAction(a);
            recentKeys_ << a;
        }
        connect(a, &QAction::triggered, this, [this, path] { OpenPictureFile(path); });
    }
    ui_.recentMenu->setEnabled(!recent.isEmpty());
}

void TMainForm::AttachForms(TAboutForm* about, TProgressForm* progress) {
    aboutForm_ = about;
    progressForm_ = progress;
}

// ---- display ----

// On this thread with FrameLock held: copy the frame as it stands.
void TMainForm::PresentPictureView() {
    ui_.skinImage->TakePictureView();
    ScheduleRepaint();
}

void TMainForm::PresentGraphView() {
    ui_.skinImage->TakeGraphView();
    ScheduleRepaint();
}

// On the worker, no lock held: one request to take the frames, never waiting.
void TMainForm::FramesReady() {
    if (framesPending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { TakeWorkerFrames(); }, Qt::QueuedConnection);
}

void TMainForm::TakeWorkerFrames() {
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        // Cleared under the lock: a render after this one asks again.
        framesPending_ = false;
        ui_.skinImage->TakePictureView();
        ui_.skinImage->TakeGraphView();
        if (zoom_ && ws_.PictureCopyFresh) {
            zoom_->TakePicture(ws_.PictureCopy, ws_.GreyLut);
            ws_.PictureCopyFresh = false;
        }
    }
    ui_.skinImage->update(ui_.skinImage->PictureViewArea());
    ui_.skinImage->update(ui_.skinImage->GraphViewArea());
}

// The worker skips a render between passes while the last frames wait.
bool TMainForm::FrameWanted() { return !framesPending_; }

void TMainForm::ScheduleRepaint() {
    if (repaintPending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPending_ = false;
            ui_.skinImage->update(ui_.skinImage->PictureViewArea());
            ui_.skinImage->update(ui_.skinImage->GraphViewArea());
        },
        Qt::QueuedConnection);
}

void TMainForm::BlitViews() {
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    PresentPictureView();
    PresentGraphView();
}

void TMainForm::onRepaintTimer() { BlitViews(); }

void TMainForm::showEvent(QShowEvent* e) {
    if (!shownOnce_) {
        shownOnce_ = true;
        if (QScreen* s = screen()) {
            const QRect area = s->geometry();
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    QWidget::showEvent(e);
    if (QWindow* w = windowHandle(); w && !screenWatched_) {
        screenWatched_ = true;
        connect(w, &QWindow::screenChanged, this, [this] { UpdateViewDensity(); });
    }
    UpdateViewDensity();
    BlitViews();
}

void TMainForm::UpdateViewDensity() {
    const int density = std::max(1, static_cast<int>(std::lround(devicePixelRatioF())));
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        if (ws_.ViewDensity == density) return;
    }
    SetViewDensity(ws_, density);
    RefreshPictureView();
}

void TMainForm::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) BlitViews();
    // Without a window manager to do it (a bare X server), the window takes
    // the screen itself; with one, this is the size it gives anyway.
    if (e->type() == QEvent::WindowStateChange && screen() && (isMaximized() || isFullScreen())) {
        const QRect target = isFullScreen() ? screen()->geometry() : screen()->availableGeometry();
        if (geometry() != target) setGeometry(target);
    }
    QWidget::changeEvent(e);
}

void TMainForm::UpdateRunLabel() { ui_.runLabel->setVisible(ws_.BrightnessRunShown); }

void TMainForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    ui_.Arrange(size());
    const QRect a = ui_.skinImage->PictureViewArea();
    const ViewRect& was = ws_.View.Area();
    if (was.left == a.x() && was.top == a.y() && was.width == a.width() && was.height == a.height()) return;
    SetViewArea(ws_, ViewRect{a.x(), a.y(), a.width(), a.height()});
    RefreshPictureView();
}

void TMainForm::RefreshPictureView() {
    if (!calcRunning_) RefreshView(ws_);
    UpdateStatusLine();
}

void TMainForm::UpdateStatusLine() {
    const Picture& picture = ws_.CurrentPicture;
    const std::string name = ws_.PictureLoaded ? QFileInfo(loadedFile_).fileName().toStdString() : std::string();
    const std::string kind = loadedFile_.isEmpty() ? std::string() : KindName(InputKindOf(FsPath(loadedFile_)));
    ViewState view;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        view = ws_.View;
    }
    view.SetPicture(picture.width(), picture.height());
    const ViewPoint p = view.Mapping().ViewToPicture(cursor_.x(), cursor_.y());
    // While a worker writes the picture its levels are not read here.
    const bool over = ws_.PictureLoaded && !calcRunning_ && ui_.skinImage->PictureViewArea().contains(cursor_) &&
                      p.x >= 0 && p.y >= 0 && p.x < picture.width() && p.y < picture.height();
    const std::string text = ViewStatusText(name, kind, picture.width(), picture.height(), view.ZoomText(), over,
                                            p.x, p.y, over ? picture.at(p.x, p.y) : 0);
    ui_.statusLine->setText(Qs(text));
}

void TMainForm::ShowCompare(CompareMode mode) {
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

void TMainForm::ToggleMaximised() {
    if (isFullScreen()) return;
    isMaximized() ? showNormal() : showMaximized();
}

void TMainForm::onSkinDoubleClick(Qt::MouseButton button, QPoint pos) {
    if (button == Qt::LeftButton && HitTest(pos.x(), pos.y(), width()) == kHitCaption) ToggleMaximised();
}

void TMainForm::onWheel(QPoint pos, int steps) {
    if (!ui_.skinImage->PictureViewArea().contains(pos)) return;
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        ws_.View.ZoomAbout(pos.x(), pos.y(), steps);
    }
    cursor_ = pos;
    RefreshPictureView();
}

void TMainForm::onViewKey(int key, bool pressed) {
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

void TMainForm::ResetPictureAndHistory() {
    ResetPicture(ws_);
    ws_.History.Clear();
}

void TMainForm::ShowFileError(const std::exception& e, const QString& path) {
    seams_->ErrorBox(this, AboutFile(Qs(ErrorBoxText(e.what())), path));
}

// ---- title bar ----

void TMainForm::openTitleMenu(bool fromKeyboard) {
    if (ui_.titleMenu->isVisible()) return;
    ui_.titleMenu->popup(QPoint(x() + ui_.menuImage->x(), y() + ui_.menuImage->y() + 20));
    // From the keyboard the arrows start at the first item.
    if (fromKeyboard) ui_.titleMenu->setActiveAction(ui_.minimizeItem);
}

void TMainForm::closeFromMenuImage() { EndProgram(); }
void TMainForm::closeFromTitleBar() { EndProgram(); }
void TMainForm::closeFromMenu() { EndProgram(); }
void TMainForm::EndProgram() {
    if (!MayDiscardPicture()) return;
    quitConfirmed_ = true;
    seams_->Quit();
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (quitConfirmed_ || MayDiscardPicture()) {
        quitConfirmed_ = true;
        if (zoom_) zoom_->close();  // a window of its own would keep the program running
        settings_->setWindowGeometry(saveGeometry());
        e->accept();
    } else {
        e->ignore();
    }
}

void TMainForm::minimizeFromTitleBar() { showMinimized(); }
void TMainForm::minimizeFromMenu() { showMinimized(); }

void TMainForm::showAbout() {
    if (!aboutForm_) return;
    // Centred on the window, wherever that is: placed by its client area,
    // whose size is known before the frame is.
    QRect box(QPoint(), aboutForm_->size());
    box.moveCenter(geometry().center());
    aboutForm_->setGeometry(box);
    aboutForm_->exec();
}

// ---- mouse on the skin: window drag or line tool ----

void TMainForm::onSkinMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
    if (button == Qt::LeftButton && HitTest(pos.x(), pos.y(), width()) == kHitCaption) {
        // The title bar: the system drags the window if it can; otherwise
        // follow the mouse ourselves while the button is held.
        if (QWindow* w = windowHandle(); w && w->startSystemMove()) return;
        movingWindow_ = true;
        movePressGlobal_ = globalPos;
        moveStartPos_ = this->pos();
        return;
    }
    // The bevel round the window, where the title bar is not, resizes it.
    const bool normal = !isMaximized() && !isFullScreen();
    if (const int edges = ResizeEdgesAt(pos.x(), pos.y(), width(), height());
        button == Qt::LeftButton && edges && normal) {
        // The system resizes the window if it can; otherwise follow the mouse.
        if (QWindow* w = windowHandle(); w && w->startSystemResize(Qt::Edges(edges))) return;
        drag_ = Drag::Resize;
        resizeEdges_ = edges;
        resizeStartGeometry_ = geometry();
        dragLast_ = globalPos;
        return;
    }
    const bool inView = ui_.skinImage->PictureViewArea().contains(pos);
    if (inView && (button == Qt::MiddleButton || (button == Qt::LeftButton && spaceHeld_))) {
        spacePanned_ = spaceHeld_;
        drag_ = Drag::Pan;
        dragLast_ = pos;
        return;
    }
    if (inView && button == Qt::LeftButton && ws_.View.Compare() == CompareMode::Split &&
        std::abs(pos.x() - ws_.View.SplitX()) <= 3) {
        drag_ = Drag::Divider;
        return;
    }
    const auto b = LineToolButton(button);
    if (b && LineToolMouseDown(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

void TMainForm::ResizeByDrag(QPoint globalPos) {
    const QPoint d = globalPos - dragLast_;
    QRect g = resizeStartGeometry_;
    if (resizeEdges_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minimumWidth() + 1));
    if (resizeEdges_ & Qt::RightEdge) g.setRight(g.right() + d.x());
    if (resizeEdges_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minimumHeight() + 1));
    if (resizeEdges_ & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
    setGeometry(QRect(g.topLeft(), g.size().expandedTo(minimumSize())));
}

void TMainForm::onSkinMouseMove(QPoint pos, QPoint globalPos) {
    cursor_ = pos;
    if (movingWindow_) {
        move(moveStartPos_ + (globalPos - movePressGlobal_));
        return;
    }
    switch (drag_) {
        case Drag::Resize: ResizeByDrag(globalPos); return;
        case Drag::Pan: {
            const QPoint d = pos - dragLast_;
            dragLast_ = pos;
            {
                std::lock_guard<std::mutex> lock(ws_.FrameLock);
                ws_.View.Pan(d.x(), d.y());
            }
            RefreshPictureView();
            return;
        }
        case Drag::Divider: {
            {
                std::lock_guard<std::mutex> lock(ws_.FrameLock);
                ws_.View.SetSplitX(pos.x());
            }
            RefreshPictureView();
            return;
        }
        case Drag::None: break;
    }
    // The edges show that they resize.
    const bool caption = HitTest(pos.x(), pos.y(), width()) == kHitCaption;
    const int edges =
        isMaximized() || isFullScreen() || caption ? 0 : ResizeEdgesAt(pos.x(), pos.y(), width(), height());
    const Qt::Edges e(edges);
    const bool diagonal = e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge);
    const bool anti = e == (Qt::TopEdge | Qt::RightEdge) || e == (Qt::BottomEdge | Qt::LeftEdge);
    if (!edges)
        ui_.skinImage->unsetCursor();
    else
        ui_.skinImage->setCursor(diagonal ? Qt::SizeFDiagCursor
                                 : anti   ? Qt::SizeBDiagCursor
                                 : (e & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor
                                                                             : Qt::SizeVerCursor);
    LineToolMouseMove(ws_, pos.x(), pos.y());
    UpdateStatusLine();
}

void TMainForm::onSkinMouseUp(Qt::MouseButton button, QPoint pos) {
    if (movingWindow_) {
        if (button == Qt::LeftButton) movingWindow_ = false;
        return;
    }
    if (drag_ != Drag::None) {
        if ((drag_ == Drag::Pan && (button == Qt::MiddleButton || button == Qt::LeftButton)) ||
            (drag_ != Drag::Pan && button == Qt::LeftButton))
            drag_ = Drag::None;
        return;
    }
    const auto b = LineToolButton(button);
    if (b && LineToolMouseUp(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

// ---- picture commands ----

void TMainForm::loadPicture() {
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
        const LoadOutcome outcome = LoadPictureFile(ws_, FsPath(path), &detail);
        loaded = outcome == LoadOutcome::Loaded;
        const LoadMessage msg = MessageFor(outcome);
        // A picture the library refused changes nothing: its own message says why.
        const bool refused = outcome == LoadOutcome::Unreadable;
        if (msg.kind != MessageKind::None)
            seams_->Message(this, msg.kind == MessageKind::Warning ? MessageType::Warning : MessageType::Error,
                            AboutFile(refused ? QString::fromStdString(detail) : MessageText(msg.text), path));
        if (outcome == LoadOutcome::OpenFailed && !QFileInfo::exists(path)) {
            ForgetRecentPicture(path);
            FillRecentMenu();
        }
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
        return;
    }
    ResetPictureAndHistory();
    StartUndoHistory();
    // A failed load shows the picture loaded before again, as it was loaded.
    PictureLoadedFrom(loaded ? path : QString());
}

bool TMainForm::OpenPictureFile(const QString& path) {
    if (calcRunning_) return false;
    PictureLoad load;
    try {
        load = ReadPictureFile(FsPath(path));
    } catch (const IoError& e) {
        ShowFileError(e, path);
        return false;
    }
    if (load.outcome != LoadOutcome::Loaded) {
        const bool error = MessageFor(load.outcome).kind == MessageKind::Error;
        seams_->Message(this, error ? MessageType::Error : MessageType::Warning,
                        AboutFile(MessageText(load.message.c_str()), path));
        // A recent picture deleted since: the list no longer offers it.
        if (load.outcome == LoadOutcome::OpenFailed && !QFileInfo::exists(path)) {
            ForgetRecentPicture(path);
            FillRecentMenu();
        }
        return false;
    }
    if (!MayDiscardPicture()) return false;
    ws_.LoadedPicture = std::move(load.picture);
    ws_.PictureLoaded = true;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ui_.loadedNameLabel->setText(LoadedNameText(path));
    ResetPictureAndHistory();
    StartUndoHistory();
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

void TMainForm::dragEnterEvent(QDragEnterEvent* e) { AcceptAsCopy(e); }

void TMainForm::dragMoveEvent(QDragMoveEvent* e) { AcceptAsCopy(e); }

void TMainForm::dropEvent(QDropEvent* e) {
    if (!AcceptAsCopy(e)) return;
    // Opened once the drop is over: its questions and messages must not keep
    // the source waiting for the end of the drop.
    const QString path = DroppedFilePath(e->mimeData());
    QMetaObject::invokeMethod(this, [this, path] { OpenPictureFile(path); }, Qt::QueuedConnection);
}

void TMainForm::resetPicture() {
    ResetPictureAndHistory();
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    RecordStep();
}

// ---- catalogue tree ----

int TMainForm::SelectedFilterIndex() const {
    const QList<QTreeWidgetItem*> selected = ui_.filterTree->selectedItems();
    if (selected.isEmpty()) return -1;
    return selected.constFirst()->data(0, Qt::UserRole).toInt();
}

void TMainForm::resetRepeatCount() { ui_.repeatCount->setValue(1); }

void TMainForm::addFilterToScript() {
    const int index = SelectedFilterIndex();
    if (index < 0) return;
    if (!AppendScriptStep(ws_, static_cast<unsigned>(index))) {
        seams_->Message(this, MessageType::Warning, QString::fromUtf8(kScriptFullText));
        return;
    }
    ui_.scriptList->addItem(Qs(FilterName(index)));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ui_.titleMenu && e->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const QRect icon(ui_.menuImage->mapToGlobal(QPoint(0, 0)), ui_.menuImage->size());
        if (me->button() == Qt::LeftButton && icon.contains(me->globalPosition().toPoint())) titleMenuDelay_->start();
    }
    if (watched == ui_.filterTree->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) resetRepeatCount();
        if (e->type() == QEvent::MouseButtonDblClick) addFilterToScript();
    }
    return QWidget::eventFilter(watched, e);
}

// ---- filter runner ----

void TMainForm::useFilter() {
    if (calcRunning_ || !ws_.PictureLoaded || SelectedFilterIndex() < 0) return;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ws_.CalcMode = 0;
    Perform_Calc();
}

void TMainForm::Perform_Calc() {
    if (ws_.CalcMode == 0)
        Single_Filter();
    else if (ws_.CalcMode == 1)
        Script_Filter();
}

void TMainForm::Single_Filter() {
    runIndex_ = static_cast<unsigned>(SelectedFilterIndex());
    runCount_ = RepeatCountFromText(ui_.repeatCount->text().toStdString());
    ui_.repeatCount->setValue(runCount_);  // the box shows the count that runs
    if (progressForm_) progressForm_->progressBar->setRange(0, runCount_ - 1);
    progressTotal_ = runCount_;
    calc_.StartSingle(ws_, runIndex_, runCount_, this);
    RunProgressDialog();
}

void TMainForm::Script_Filter() {
    if (progressForm_) progressForm_->progressBar->setRange(0, ws_.ScriptLength - 1);
    progressTotal_ = ws_.ScriptLength;
    if (ui_.resetBeforeScript->isChecked()) ResetPictureAndHistory();
    ws_.AbortRequested = false;
    ui_.repeatCount->setValue(1);
    calc_.StartScript(ws_, this);
    RunProgressDialog();
}

void TMainForm::RunProgressDialog() {
    calcRunning_ = true;
    UpdateCommandStates();
    if (progressForm_) {
        // A modal dialog blocks every window but its own: for the run the
        // zoom window belongs to it, so it still pans and zooms.
        progressForm_->winId();
        QWindow* zoomWindow = zoom_ ? zoom_->windowHandle() : nullptr;
        QWindow* zoomOwner = zoomWindow ? zoomWindow->transientParent() : nullptr;
        if (zoomWindow) zoomWindow->setTransientParent(progressForm_->windowHandle());
        progressStart_ = seams_->Seconds();
        ShowProgress(0);
        progressForm_->exec();
        if (zoomWindow) zoomWindow->setTransientParent(zoomOwner);
    }
    // After Abort the dialog is gone but the worker still finishes its pass;
    // until it reports its end the window takes no commands.
    if (calcRunning_) setEnabled(false);
}

void TMainForm::Progress(int position) {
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

void TMainForm::ShowProgress(int position) {
    if (!progressForm_) return;
    const ProgressUnit unit = ws_.CalcMode == 0 ? ProgressUnit::Pass : ProgressUnit::Step;
    progressForm_->ShowProgress(position, Qs(ProgressText(unit, position, progressTotal_,
                                                          seams_->Seconds() - progressStart_)));
}

void TMainForm::Finished() {
    QMetaObject::invokeMethod(this, [this] { OnCalcFinished(); }, Qt::QueuedConnection);
}

void TMainForm::OnCalcFinished() {
    calcRunning_ = false;
    if (progressForm_) progressForm_->CloseForFinish();
    calc_.Join();  // the worker has reported its end, so this does not wait
    UpdateCommandStates();
    if (ws_.CalcMode == 0)
        ws_.History.Append(RunHistoryText(runIndex_, ws_.PassesDone, runCount_));
    else
        ws_.History.Append(ScriptHistoryText({ws_.ScriptSteps, ws_.ScriptLength}, ws_.PassesDone));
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
    UpdateStatusLine();
}

void TMainForm::AddHistoryEntry(unsigned index, int count) { ws_.History.Append(HistoryEntryText(index, count)); }

void TMainForm::clearHistory() {
    ws_.History.Clear();
    ws_.Undo.ReplaceLines({});
    UpdateCommandStates();
}

// ---- scripts ----

void TMainForm::runScript() {
    if (calcRunning_ || ui_.scriptList->count() < 1) return;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ws_.CalcMode = 1;
    Perform_Calc();
}

void TMainForm::deleteScriptStep() {
    const QList<QListWidgetItem*> selected = ui_.scriptList->selectedItems();
    if (selected.isEmpty()) return;
    const int row = ui_.scriptList->row(selected.constFirst());
    RemoveScriptStep(ws_, row);
    delete ui_.scriptList->takeItem(row);
    // The list moves the selection on to a neighbour; a second press must
    // not delete a step the user never chose.
    ui_.scriptList->selectionModel()->clear();
}

void TMainForm::clearScript() {
    ClearScript(ws_);
    ui_.scriptList->clear();
}

void TMainForm::loadScript() {
    const QString path = AskOpenFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    // The old script is gone before the file is opened.
    clearScript();
    try {
        ReadScriptFile(ws_, FsPath(path), [this](const std::string& name) { ui_.scriptList->addItem(Qs(name)); });
    } catch (const IoError& e) {
        ShowFileError(e, path);
    } catch (const ListIndexError& e) {
        ShowFileError(e, path);
    } catch (const ScriptTooLongError& e) {
        ShowFileError(e, path);
    }
}

void TMainForm::saveScript() {
    const QString path = AskSaveFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    try {
        WriteScriptFile(ws_, FsPath(path));
    } catch (const IoError& e) {
        ShowFileError(e, path);
    }
}

void TMainForm::UpdateCommandStates() {
    if (!ui_.undoItem) return;
    ui_.undoItem->setEnabled(ws_.Undo.CanUndo());
    ui_.redoItem->setEnabled(ws_.Undo.CanRedo());
    ui_.savePictureItem->setEnabled(ws_.PictureLoaded);
    ui_.savePictureAsItem->setEnabled(ws_.PictureLoaded);
    ui_.exportHistogramItem->setEnabled(ws_.PictureLoaded);
    ui_.exportRunItem->setEnabled(ws_.PictureLoaded && ws_.BrightnessRunShown);
    // A category, or no picture: nothing a filter could run on.
    const bool canRun = ws_.PictureLoaded && SelectedFilterIndex() >= 0 && !calcRunning_;
    ui_.useFilterButton->setEnabled(canRun);
    ui_.useFilterItem->setEnabled(canRun);
}

// ---- undo and the history ----

UndoHistory& TMainForm::UndoSteps() { return ws_.Undo; }

void TMainForm::StartUndoHistory() {
    StartUndo(ws_);
    FeedZoomWindow();
    UpdateCommandStates();
}

void TMainForm::RecordStep() {
    if (!ws_.PictureLoaded) return;
    ravix::RecordStep(ws_);
    FeedZoomWindow();
    UpdateCommandStates();
}

void TMainForm::RestoreStep(const UndoState* state) {
    if (!state) return;
    ravix::RestoreStep(ws_, state);
    UpdateRunLabel();
    UpdateStatusLine();
    FeedZoomWindow();
    UpdateCommandStates();
}

void TMainForm::ShowHistory() {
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

void TMainForm::undoStep() {
    if (!calcRunning_) RestoreStep(ws_.Undo.Undo());
}

void TMainForm::redoStep() {
    if (!calcRunning_) RestoreStep(ws_.Undo.Redo());
}

void TMainForm::goToHistoryLine(int row) {
    if (!calcRunning_ && row >= 0) RestoreStep(ws_.Undo.GoTo(static_cast<std::size_t>(row)));
}

// ---- saving ----

QString TMainForm::AskOpenFile(FolderKind kind, const QString& filter, const QString& defaultSuffix) {
    const QString folder = kind == FolderKind::Scripts ? settings_->scriptFolder() : settings_->pictureFolder();
    seams_->StartIn(folder);
    const QString path = seams_->OpenFile(this, filter, defaultSuffix);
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

bool TMainForm::AskFilesToWrite(const QString& filter, const FilesWritten& filesFor, QStringList* files,
                                QString* chosenPattern) {
    // After No the dialog comes back with the name refused, as Qt's own does.
    QString refused;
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

bool TMainForm::WriteOrReport(const QString& path, const std::vector<std::uint8_t>& bytes) {
    try {
        WriteFileAtomically(FsPath(path), bytes);
        return true;
    } catch (const IoError& e) {
        ShowFileError(e, path);
    }
    return false;
}

bool TMainForm::RawAllowed() const {
    return ws_.CurrentPicture.width() == kWidth && ws_.CurrentPicture.height() == kHeight;
}

bool TMainForm::WritePicture(const QString& path, const QString& chosenPattern) {
    try {
        const PictureKind kind = OutputKindOf(FsPath(SavePictureTypeName(path, chosenPattern, RawAllowed())));
        if (int err = WritePictureFile(FsPath(path), ws_.CurrentPicture, kind)) throw IoErrorFromWriteErrno(err);
    } catch (const PictureFormatError& e) {
        ShowFileError(e, path);
        return false;
    } catch (const IoError& e) {
        ShowFileError(e, path);
        return false;
    }
    cleanPicture_.Take(ws_.CurrentPicture);
    pictureFile_ = savedPath_ = path;
    savedPattern_ = chosenPattern;
    return true;
}

bool TMainForm::SavePictureUnderNewName() {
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

void TMainForm::exportHistogram() {
    if (calcRunning_ || !ws_.PictureLoaded) return;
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

void TMainForm::exportBrightnessRun() {
    if (calcRunning_ || !ws_.PictureLoaded || !ws_.BrightnessRunShown) return;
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

bool TMainForm::HasUnsavedChanges() const {
    return ws_.PictureLoaded && !cleanPicture_.Equals(ws_.CurrentPicture);
}

bool TMainForm::MayDiscardPicture() {
    // A run still writes into the picture; it can be aborted first.
    if (calcRunning_) return false;
    if (!HasUnsavedChanges()) return true;
    switch (seams_->AskSaveChanges(this, SaveChangesQuestion(pictureFile_))) {
        case SaveChangesAnswer::Save: return SaveCurrentPicture();
        case SaveChangesAnswer::Discard: return true;
        case SaveChangesAnswer::Cancel: break;
    }
    return false;
}

void TMainForm::PictureLoadedFrom(const QString& path) {
    if (!path.isEmpty()) loadedFile_ = path;
    cleanPicture_.Take(ws_.CurrentPicture);
    pictureFile_ = loadedFile_;
    savedPath_.clear();
    savedPattern_.clear();
    UpdateStatusLine();
}

// ---- zoom window ----

void TMainForm::showZoomWindow() {
    if (!zoom_) {
        // A window of its own: the progress dialog, modal to this window,
        // leaves it free to pan and zoom during a run.
        auto* zoom = new TZoomWindow(ws_.FrameLock);
        zoomOwner_.reset(zoom);
        const QByteArray geometry = settings_->zoomGeometry();
        if (!geometry.isEmpty()) zoom->restoreGeometry(geometry);
        connect(zoom, &TZoomWindow::GeometryChanged, this,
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
void TMainForm::FeedZoomWindow() {
    if (!zoom_ || calcRunning_) return;
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    zoom_->TakePicture(ws_.CurrentPicture, ws_.GreyLut);
}
