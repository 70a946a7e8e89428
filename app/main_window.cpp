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
#include <QLineEdit>
#include <functional>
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
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "app/about_dialog.h"
#include "app/command_text.h"
#include "app/forms_common.h"
#include "app/hit_test.h"
#include "app/palette_lookup.h"
#include "app/panels/filter_search.h"
#include "app/panels/split_handle.h"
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

namespace {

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

// A control's own key (the repeat count's text undo, a list's Ctrl+A) gives
// way to the window's commands with Ctrl, Alt or a function key: claimed
// before the control sees them, they come back as key presses, which run
// the command whichever control has the focus. Plain keys stay with a text
// field while it is typed in; elsewhere the shortcut takes them, and the
// held backslash (the picture as loaded) goes to the view.
class WindowKeysStayWithWorkbench : public QObject {
public:
    WindowKeysStayWithWorkbench(QList<QAction*> actions, std::function<void(int, bool)> viewKey, QObject* parent)
        : QObject(parent), actions_(std::move(actions)), viewKey_(std::move(viewKey)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::ShortcutOverride && t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const Qt::KeyboardModifiers mods = k->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if (k->key() == Qt::Key_Backslash && mods == 0 && !IsTextField(watched)) {
            e->accept();
            if (t == QEvent::KeyPress) viewKey_(Qt::Key_Backslash, true);
            if (t == QEvent::KeyRelease && !k->isAutoRepeat()) viewKey_(Qt::Key_Backslash, false);
            return true;
        }
        if (t == QEvent::KeyRelease) return false;
        const bool functionKey = k->key() >= Qt::Key_F1 && k->key() <= Qt::Key_F35;
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !functionKey) return false;
        // Select all in a text field is the field's own: its text.
        if (IsTextField(watched) && k->matches(QKeySequence::SelectAll)) return false;
        const QKeySequence pressed(k->keyCombination());
        for (QAction* a : actions_)
            if (a->shortcuts().contains(pressed)) {
                e->accept();
                if (t == QEvent::KeyPress && a->isEnabled()) a->trigger();
                return true;
            }
        return false;
    }

private:
    static bool IsTextField(QObject* o) {
        return qobject_cast<QLineEdit*>(o) || qobject_cast<QAbstractSpinBox*>(o);
    }
    QList<QAction*> actions_;
    std::function<void(int, bool)> viewKey_;
};

}  // namespace

// ---- creation ----

MainWindow::MainWindow(Workspace& ws, UiSeams* seams, QWidget* parent)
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
    normalGeometry_ = settings_->windowNormalGeometry();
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
    connect(repaintTimer_, &QTimer::timeout, this, &MainWindow::onRepaintTimer);
    repaintTimer_->start();

    AttachToWorkspace();
}

MainWindow::~MainWindow() {
    // Leaving while a worker runs: let it stop after its pass, then detach
    // the views so nothing presents into a dead window.
    ws_.AbortRequested = true;
    calc_.Join();
    preview_.reset();
    ws_.History.SetListener(nullptr);
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    if (ws_.ViewDC == this) ws_.ViewDC = nullptr;
}

void MainWindow::AttachToWorkspace() {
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

void MainWindow::ConnectCommands() {
    connect(ui_.skinImage, &SkinView::mouseDown, this, &MainWindow::onSkinMouseDown);
    connect(ui_.skinImage, &SkinView::mouseMove, this, &MainWindow::onSkinMouseMove);
    connect(ui_.skinImage, &SkinView::mouseUp, this, &MainWindow::onSkinMouseUp);
    connect(ui_.skinImage, &SkinView::mouseDoubleClick, this, &MainWindow::onSkinDoubleClick);
    connect(ui_.skinImage, &SkinView::wheelTurned, this, &MainWindow::onWheel);
    connect(ui_.skinImage, &SkinView::viewKey, this, &MainWindow::onViewKey);
    connect(ui_.showLoadedItem, &QAction::toggled, this,
            [this](bool on) { ShowCompare(on ? CompareMode::Loaded : CompareMode::Current); });
    connect(ui_.splitViewItem, &QAction::toggled, this,
            [this](bool on) { ShowCompare(on ? CompareMode::Split : CompareMode::Current); });
    connect(ui_.fullScreenItem, &QAction::toggled, this, [this](bool on) { on ? showFullScreen() : showNormal(); });
    connect(ui_.minimizeImage, &PictureButton::clicked, this, &MainWindow::minimizeFromTitleBar);
    connect(ui_.closeImage, &PictureButton::clicked, this, &MainWindow::closeFromTitleBar);

    // A single click opens the menu only once it is clear that no second
    // click follows; otherwise the open menu would swallow the double click.
    auto* popupDelay = new QTimer(this);
    popupDelay->setObjectName(QStringLiteral("TitleMenuDelay"));
    popupDelay->setSingleShot(true);
    popupDelay->setInterval(QApplication::doubleClickInterval());
    connect(popupDelay, &QTimer::timeout, this, [this] { openTitleMenu(); });
    connect(ui_.menuImage, &PictureButton::clicked, popupDelay, qOverload<>(&QTimer::start));
    // While the menu is open a press on the icon is the menu's: it closes the
    // menu and the icon never sees the click, so every other click was lost.
    // That press counts as the icon's click.
    ui_.titleMenu->installEventFilter(this);
    titleMenuDelay_ = popupDelay;
    connect(ui_.menuImage, &PictureButton::doubleClicked, this, [this, popupDelay] {
        popupDelay->stop();
        closeFromMenuImage();
    });

    connect(ui_.loadButton, &QPushButton::clicked, this, &MainWindow::loadPicture);
    connect(ui_.resetButton, &QPushButton::clicked, this, &MainWindow::resetPicture);
    connect(ui_.useFilterButton, &QPushButton::clicked, this, &MainWindow::useFilter);
    connect(ui_.clearHistoryButton, &QPushButton::clicked, this, &MainWindow::clearHistory);
    connect(ui_.runScriptButton, &QPushButton::clicked, this, &MainWindow::runScript);
    connect(ui_.loadScriptButton, &QPushButton::clicked, this, &MainWindow::loadScript);
    connect(ui_.saveScriptButton, &QPushButton::clicked, this, &MainWindow::saveScript);
    connect(ui_.deleteStepButton, &QPushButton::clicked, this, &MainWindow::deleteScriptStep);
    connect(ui_.clearScriptButton, &QPushButton::clicked, this, &MainWindow::clearScript);
    // A click anywhere in the tree counts, also beside the nodes.
    ui_.filterTree->viewport()->installEventFilter(this);

    connect(ui_.minimizeItem, &QAction::triggered, this, &MainWindow::minimizeFromMenu);
    connect(ui_.closeItem, &QAction::triggered, this, &MainWindow::closeFromMenu);
    connect(ui_.aboutItem, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui_.openPictureItem, &QAction::triggered, this, &MainWindow::loadPicture);
    connect(ui_.useFilterItem, &QAction::triggered, this, &MainWindow::useFilter);
    connect(ui_.recentMenu, &QMenu::aboutToShow, this, &MainWindow::FillRecentMenu);

    connect(ui_.undoItem, &QAction::triggered, this, &MainWindow::undoStep);
    connect(ui_.redoItem, &QAction::triggered, this, &MainWindow::redoStep);
    connect(ui_.savePictureItem, &QAction::triggered, this, &MainWindow::savePicture);
    connect(ui_.savePictureAsItem, &QAction::triggered, this, &MainWindow::savePictureAs);
    connect(ui_.exportHistogramItem, &QAction::triggered, this, &MainWindow::exportHistogram);
    connect(ui_.exportStatisticsItem, &QAction::triggered, this, &MainWindow::exportStatistics);
    connect(ui_.exportRunItem, &QAction::triggered, this, &MainWindow::exportBrightnessRun);
    connect(ui_.zoomItem, &QAction::triggered, this, &MainWindow::showZoomWindow);
    connect(ui_.titleMenu, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
    ConnectTableCommands();
    ConnectPanels();
    connect(ui_.cancelFileJobButton, &QToolButton::clicked, this, &MainWindow::cancelFileJob);
    connect(ui_.titleMenuKeys, &QAction::triggered, this, [this] { openTitleMenu(true); });
    connect(ui_.filterTree, &QTreeWidget::itemSelectionChanged, this, &MainWindow::UpdateCommandStates);
    // A category closed over the chosen filter becomes the choice, as a
    // tree control does: a filter out of sight is not run by Enter.
    connect(ui_.filterTree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* category) {
        for (QTreeWidgetItem* chosen : ui_.filterTree->selectedItems())
            if (chosen->parent() == category) ui_.filterTree->setCurrentItem(category);
    });

    auto* spaceFilter = new SpaceStaysWithButtons(this);
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) b->installEventFilter(spaceFilter);
    QList<QAction*> windowKeys = ui_.actions.All().values();
    windowKeys.removeOne(ui_.zoomItem);
    auto* keys = new WindowKeysStayWithWorkbench(windowKeys, [this](int key, bool pressed) { onViewKey(key, pressed); },
                                                  this);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(keys);

    ConnectScriptPanel();
    connect(ui_.historyList, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { goToHistoryLine(ui_.historyList->row(i)); });
}

// The commands the table adds to those of the buttons and the title menu.
void MainWindow::ConnectTableCommands() {
    const Actions& a = ui_.actions;
    auto on = [this, &a](const char* name, auto&& slot) { connect(a[name], &QAction::triggered, this, slot); };
    on("ResetPictureItem", [this] { resetPicture(); });
    on("ClearHistoryItem", [this] { clearHistory(); });
    on("ZoomInItem", [this] { onViewKey(Qt::Key_Plus, true); });
    on("ZoomOutItem", [this] { onViewKey(Qt::Key_Minus, true); });
    on("FitItem", [this] { onViewKey(Qt::Key_0, true); });
    on("OneToOneItem", [this] { onViewKey(Qt::Key_1, true); });
    on("MaximiseItem", [this] { ToggleMaximised(); });
    on("FindFilterItem", [this] { findFilter(); });
    on("AddToScriptItem", [this] { addFilterToScript(); });
    on("RunScriptItem", [this] { runScript(); });
    on("LoadScriptItem", [this] { loadScript(); });
    on("SaveScriptItem", [this] { saveScript(); });
    on("DeleteStepItem", [this] { deleteScriptStep(); });
    on("ClearScriptItem", [this] { clearScript(); });
    on("MoveStepUpItem", [this] { moveScriptStep(-1); });
    on("MoveStepDownItem", [this] { moveScriptStep(1); });
    on("StepCountItem", [this] { setStepCount(); });
    on("DescribeFilterItem", [this] { showFilterDescription(); });
    on("KeysItem", [this] { showKeys(); });
    on("DocumentationItem", [this] { openDocumentation(); });
    on("SelectAllItem", [this] { selectAll(); });
    on("SelectNoneItem", [this] { selectNone(); });
    on("EscapeItem", [this] { escapePressed(); });
    connect(ui_.filterTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        previewWanted_ = true;
        UpdatePreview();
    });
    connect(ui_.repeatCount, &QSpinBox::valueChanged, this, [this] {
        if (previewWanted_) UpdatePreview();
    });
}

// The larger window's splitters and the tree's search.
void MainWindow::ConnectPanels() {
    const QList<int> saved = settings_->panelSplits();
    splits_ = PanelSplits{saved[0], saved[1], saved[2], saved[3]};
    auto follow = [this](SplitHandle* handle, int PanelSplits::*part, int sign) {
        connect(handle, &SplitHandle::dragged, this, [this, part, sign](int delta) {
            if (dragStartSplits_ == PanelSplits{}) dragStartSplits_ = ui_.splitsShown;
            splits_ = ui_.splitsShown;
            splits_.*part = dragStartSplits_.*part + sign * delta;
            ArrangeControls();
        });
        connect(handle, &SplitHandle::released, this, [this] {
            dragStartSplits_ = PanelSplits{};
            splits_ = ui_.splitsShown;
            settings_->setPanelSplits({splits_.sideWidth, splits_.graphHeight, splits_.treeHeight, splits_.scriptHeight});
        });
    };
    // Right makes the side panel narrower; down makes the part above taller,
    // the script panel below the last splitter smaller.
    follow(ui_.sideHandle, &PanelSplits::sideWidth, -1);
    follow(ui_.graphHandle, &PanelSplits::graphHeight, 1);
    follow(ui_.treeHandle, &PanelSplits::treeHeight, 1);
    follow(ui_.scriptHandle, &PanelSplits::scriptHeight, -1);
    connect(ui_.filterSearch, &QLineEdit::textChanged, this, [this](const QString& query) {
        ShowFiltersFound(ui_.filterTree, query);
        UpdateCommandStates();
    });
    // Enter in the field chooses the first filter found and goes to the
    // tree, where the next Enter runs it.
    ui_.filterSearch->installEventFilter(this);
    connect(ui_.filterSearch, &QLineEdit::returnPressed, this, [this] {
        QTreeWidgetItem* first = FirstFilterShown(ui_.filterTree);
        if (!first) return;
        ui_.filterTree->setCurrentItem(first);
        ui_.filterTree->setFocus();
        resetRepeatCount();
    });
}

void MainWindow::FillRecentMenu() {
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
        if (i < kRecentPictureCount) {
            a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
            addAction(a);
            recentKeys_ << a;
        }
        connect(a, &QAction::triggered, this, [this, path] { OpenPictureFile(path); });
    }
    ui_.recentMenu->setEnabled(!recent.isEmpty());
}

void MainWindow::AttachDialogs(AboutDialog* about, ProgressDialog* progress) {
    about_ = about;
    progress_ = progress;
}

// ---- display ----

// On this thread with FrameLock held: copy the frame as it stands.
void MainWindow::PresentPictureView() {
    ui_.skinImage->TakePictureView();
    ScheduleRepaint();
}

void MainWindow::PresentGraphView() {
    ui_.skinImage->TakeGraphView();
    ScheduleRepaint();
}

// On the worker, no lock held: one request to take the frames, never waiting.
void MainWindow::FramesReady() {
    if (framesPending_.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { TakeWorkerFrames(); }, Qt::QueuedConnection);
}

void MainWindow::TakeWorkerFrames() {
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
bool MainWindow::FrameWanted() { return !framesPending_; }

void MainWindow::ScheduleRepaint() {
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

void MainWindow::BlitViews() {
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    PresentPictureView();
    PresentGraphView();
}

void MainWindow::onRepaintTimer() { BlitViews(); }

void MainWindow::showEvent(QShowEvent* e) {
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

void MainWindow::UpdateViewDensity() {
    const int density = std::max(1, static_cast<int>(std::lround(devicePixelRatioF())));
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        if (ws_.ViewDensity == density) return;
    }
    SetViewDensity(ws_, density);
    RefreshPictureView();
}

void MainWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) BlitViews();
    // Without a window manager to do it (a bare X server), the window takes
    // the screen itself; with one, this is the size it gives anyway.
    if (e->type() == QEvent::WindowStateChange && screen() && (isMaximized() || isFullScreen())) {
        const QRect target = isFullScreen() ? screen()->geometry() : screen()->availableGeometry();
        if (geometry() != target) setGeometry(target);
    }
    if (e->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
        const bool wasLarge = static_cast<QWindowStateChangeEvent*>(e)->oldState() & large;
        // The geometry it leaves; a resize to the screen may have come first.
        if ((windowState() & large) && !wasLarge) {
            const QRect left = geometry() == lastNormal_ ? beforeLastNormal_ : lastNormal_;
            if (left.isValid()) normalGeometry_ = left;  // else the last session's
        }
        // Back: the size and place it had before, also after a start maximised.
        if (!(windowState() & (large | Qt::WindowMinimized)) && wasLarge && normalGeometry_.isValid())
            setGeometry(normalGeometry_);
    }
    QWidget::changeEvent(e);
}

// Export brightness run follows the run at once, menu open or not.
void MainWindow::UpdateRunLabel() {
    ui_.runLabel->setVisible(ws_.BrightnessRunShown);
    UpdateCommandStates();
}

void MainWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    RememberNormalGeometry();
}

// A new size pushes the one before back; a move only moves the last.
void MainWindow::RememberNormalGeometry() {
    if (windowState() != Qt::WindowNoState) return;
    if (geometry().size() != lastNormal_.size()) beforeLastNormal_ = lastNormal_;
    lastNormal_ = geometry();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    RememberNormalGeometry();
    ArrangeControls();
}

void MainWindow::ArrangeControls() {
    ui_.Arrange(size(), splits_);
    PlaceNoticeLine();
    const QRect a = ui_.skinImage->PictureViewArea();
    const ViewRect& was = ws_.View.Area();
    if (was.left == a.x() && was.top == a.y() && was.width == a.width() && was.height == a.height()) return;
    SetViewArea(ws_, ViewRect{a.x(), a.y(), a.width(), a.height()});
    RefreshPictureView();
}

void MainWindow::RefreshPictureView() {
    if (!calcRunning_) RefreshView(ws_);
    UpdateStatusLine();
    PreviewFollowsView();
}

void MainWindow::UpdateStatusLine() {
    const Picture& picture = ws_.CurrentPicture;
    const QString loadedFile = Qs(ws_.PictureFile.empty() ? ws_.LoadedFile : ws_.PictureFile);
    const std::string name = ws_.PictureLoaded ? QFileInfo(loadedFile).fileName().toStdString() : std::string();
    const std::string kind = loadedFile.isEmpty() ? std::string() : KindName(InputKindOf(FsPath(loadedFile)));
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
    std::string text = ViewStatusText(name, kind, picture.width(), picture.height(), view.ZoomText(), over,
                                            p.x, p.y, over ? picture.at(p.x, p.y) : 0);
    // The selection, and the preview while it is worked out ("...") and shown.
    if (const std::optional<Region> r = Selection()) text += "  selection " + RegionText(*r);
    if (previewJob_) text += ShownPreview() ? "  preview" : "  preview ...";
    // Said once, after the step that found the temporary folder full.
    const std::string spilled = ws_.Undo.TakeSpillNotice();
    if (!spilled.empty())
        StartNotice(Qs(spilled));
    else if (!notice_.isEmpty() && seams_->Seconds() - noticeSince_ >= kNoticeSeconds)
        notice_.clear();
    ui_.statusLine->setText(notice_.isEmpty() ? Qs(text) : notice_);
    PlaceNoticeLine();
}

void MainWindow::ShowNotice(const QString& text) {
    StartNotice(text);
    UpdateStatusLine();
}

// A cursor moving over the picture would replace it at once: it holds for
// a while, and the timer only asks again then (the clock decides).
void MainWindow::StartNotice(const QString& text) {
    notice_ = text;
    noticeSince_ = seams_->Seconds();
    QTimer::singleShot(static_cast<int>(kNoticeSeconds * 1000) + 250, Qt::PreciseTimer, this,
                       [this] { UpdateStatusLine(); });
}

void MainWindow::EndNotice() { notice_.clear(); }

// The classic window has no status line; the notice shows over the name
// line meanwhile, as tall as its words need, and the frame is as it was
// once it goes.
void MainWindow::PlaceNoticeLine() {
    QLabel* line = ui_.noticeLine;
    const bool classic = width() <= 640 && height() <= 480;
    if (!classic || notice_.isEmpty() || fileBusy_) {
        line->hide();
        return;
    }
    line->setText(notice_);
    const QRect name = ui_.loadedNameLabel->geometry();
    const int h = std::max(name.height(), line->heightForWidth(name.width()));
    line->setGeometry(name.left(), name.bottom() + 1 - h, name.width(), h);
    line->show();
    line->raise();
}

void MainWindow::ToggleMaximised() {
    if (isFullScreen()) return;
    isMaximized() ? showNormal() : showMaximized();
}

void MainWindow::onSkinDoubleClick(Qt::MouseButton button, QPoint pos) {
    if (button == Qt::LeftButton && HitTest(pos.x(), pos.y(), width()) == kHitCaption) ToggleMaximised();
}

// ---- title bar ----

void MainWindow::openTitleMenu(bool fromKeyboard) {
    if (ui_.titleMenu->isVisible()) return;
    ui_.titleMenu->popup(QPoint(x() + ui_.menuImage->x(), y() + ui_.menuImage->y() + 20));
    // From the keyboard the arrows start at the first item.
    if (fromKeyboard) ui_.titleMenu->setActiveAction(ui_.minimizeItem);
}

void MainWindow::closeFromMenuImage() { EndProgram(); }
void MainWindow::closeFromTitleBar() { EndProgram(); }
void MainWindow::closeFromMenu() { EndProgram(); }
void MainWindow::EndProgram() {
    if (fileBusy_) return;  // Cancel first: the file would be left half done
    if (!MayDiscardPicture()) return;
    quitConfirmed_ = true;
    seams_->Quit();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (fileBusy_) {
        e->ignore();
        return;
    }
    if (quitConfirmed_ || MayDiscardPicture()) {
        quitConfirmed_ = true;
        if (zoom_) zoom_->close();  // a window of its own would keep the program running
        settings_->setWindowGeometry(saveGeometry());
        settings_->setWindowNormalGeometry(isMaximized() || isFullScreen() ? normalGeometry_ : geometry());
        e->accept();
    } else {
        e->ignore();
    }
}

void MainWindow::minimizeFromTitleBar() { showMinimized(); }
void MainWindow::minimizeFromMenu() { showMinimized(); }

void MainWindow::showAbout() {
    if (!about_) return;
    // Centred on the window, wherever that is: placed by its client area,
    // whose size is known before the frame is.
    QRect box(QPoint(), about_->size());
    box.moveCenter(geometry().center());
    about_->setGeometry(box);
    about_->exec();
}

// ---- mouse on the skin: window drag or line tool ----

void MainWindow::onSkinMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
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
    if (inView && StartSelectionDrag(button, pos)) return;
    const auto b = LineToolButton(button);
    if (b && LineToolMouseDown(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

void MainWindow::ResizeByDrag(QPoint globalPos) {
    const QPoint d = globalPos - dragLast_;
    QRect g = resizeStartGeometry_;
    if (resizeEdges_ & Qt::LeftEdge) g.setLeft(std::min(g.left() + d.x(), g.right() - minimumWidth() + 1));
    if (resizeEdges_ & Qt::RightEdge) g.setRight(g.right() + d.x());
    if (resizeEdges_ & Qt::TopEdge) g.setTop(std::min(g.top() + d.y(), g.bottom() - minimumHeight() + 1));
    if (resizeEdges_ & Qt::BottomEdge) g.setBottom(g.bottom() + d.y());
    setGeometry(QRect(g.topLeft(), g.size().expandedTo(minimumSize())));
}

void MainWindow::onSkinMouseMove(QPoint pos, QPoint globalPos) {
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
    if (selectionDrag_) {
        FollowSelectionDrag(pos);
        UpdateStatusLine();
        return;
    }
    // The edges show that they resize.
    const bool caption = HitTest(pos.x(), pos.y(), width()) == kHitCaption;
    const int edges =
        isMaximized() || isFullScreen() || caption ? 0 : ResizeEdgesAt(pos.x(), pos.y(), width(), height());
    const Qt::Edges e(edges);
    const bool diagonal = e == (Qt::TopEdge | Qt::LeftEdge) || e == (Qt::BottomEdge | Qt::RightEdge);
    const bool anti = e == (Qt::TopEdge | Qt::RightEdge) || e == (Qt::BottomEdge | Qt::LeftEdge);
    if (!edges) {
        if (!ShowSelectionCursor(pos)) ui_.skinImage->unsetCursor();
    } else
        ui_.skinImage->setCursor(diagonal ? Qt::SizeFDiagCursor
                                 : anti   ? Qt::SizeBDiagCursor
                                 : (e & (Qt::LeftEdge | Qt::RightEdge)) ? Qt::SizeHorCursor
                                                                             : Qt::SizeVerCursor);
    LineToolMouseMove(ws_, pos.x(), pos.y());
    UpdateStatusLine();
}

void MainWindow::onSkinMouseUp(Qt::MouseButton button, QPoint pos) {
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
    if (selectionDrag_) {
        if (button != Qt::LeftButton) return;
        FollowSelectionDrag(pos);
        selectionDrag_.reset();
        return;
    }
    const auto b = LineToolButton(button);
    if (b && LineToolMouseUp(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (ScriptPanelEvent(watched, e)) return true;
    if (watched == ui_.titleMenu && e->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const QRect icon(ui_.menuImage->mapToGlobal(QPoint(0, 0)), ui_.menuImage->size());
        if (me->button() == Qt::LeftButton && icon.contains(me->globalPosition().toPoint())) titleMenuDelay_->start();
    }
    // The field's Enter is its own, not the Use filter key's.
    if (watched == ui_.filterSearch && e->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) e->accept();
    }
    if (watched == ui_.filterTree->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) resetRepeatCount();
        if (e->type() == QEvent::MouseButtonDblClick) addFilterToScript();
    }
    return QWidget::eventFilter(watched, e);
}
