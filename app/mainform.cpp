#include "app/mainform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <cstring>
#include <optional>

#include "app/aboutform.h"
#include "app/forms_common.h"
#include "app/history_view.h"
#include "app/hit_test.h"
#include "app/palette_lookup.h"
#include "app/progressform.h"
#include "app/recent_pictures.h"
#include "app/settings.h"
#include "app/skin.h"
#include "app/ui_seams.h"
#include "core/engine/catalogue.h"
#include "core/engine/script.h"
#include "core/workbench/script_edit.h"
#include "core/files/io_error.h"
#include "core/workbench/line_tool.h"
#include "core/files/loader.h"
#include "core/workbench/picture_load.h"

using namespace ravix;
using namespace ravix::gui;

namespace {

constexpr QPoint kPictureViewAt(23, 50);
constexpr QPoint kGraphViewAt(361, 50);

// List boxes of the form have a fixed item height of 13 pixels.
class ItemHeight13 : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

QListWidget* MakeListBox(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setItemDelegate(new ItemHeight13(list));
    list->setUniformItemSizes(true);
    return list;
}

// The repeat count takes whatever is typed; the runner's rule decides what
// it counts as, so no keystroke is refused and no digit is dropped. It adds
// nothing a QSpinBox does not have, hence no Q_OBJECT: the form sees a spin box.
class RepeatCountBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    int valueFromText(const QString& text) const override { return RepeatCountFromText(text.toStdString()); }
};

QPushButton* MakeButton(const char* name, const QString& caption, const QString& hint, QRect geometry,
                        QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setGeometry(geometry);
    b->setAutoDefault(false);
    return b;
}

QString Qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// Paths go to the core as the file system's bytes.
std::string FsPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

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

}  // namespace

// ---- TPicture ----

TPicture::TPicture(const char* name, QWidget* parent) : QLabel(parent) {
    setObjectName(QString::fromLatin1(name));
}

void TPicture::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void TPicture::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

// ---- TSkinImage ----

TSkinImage::TSkinImage(TMainForm& form, Workspace& ws) : QWidget(&form), form_(form), ws_(ws), skin_(MakeSkin()) {
    setObjectName(QStringLiteral("Image1"));
    setGeometry(0, 0, 640, 480);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// A picture that is not 320 x 200 is shown through its scaled copy.
void TSkinImage::TakePictureView() {
    if (const Rgb555* frame = ShownViewFrame(ws_))
        std::memcpy(shownPicture_, frame, sizeof shownPicture_);
    else
        std::memset(shownPicture_, 0, sizeof shownPicture_);
}

void TSkinImage::TakeGraphView() { std::memcpy(shownGraph_, ws_.GraphFrame, sizeof shownGraph_); }

void TSkinImage::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.drawImage(e->rect(), skin_, e->rect());
    // The worker presents under the same lock.
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    const QImage picture(reinterpret_cast<const uchar*>(shownPicture_), kDisplayWidth, kDisplayHeight,
                         kDisplayWidth * 2, QImage::Format_RGB555);
    const QImage graph(reinterpret_cast<const uchar*>(shownGraph_), kGraphWidth, kGraphHeight, kGraphWidth * 2,
                       QImage::Format_RGB555);
    p.drawImage(kPictureViewAt, picture);
    p.drawImage(kGraphViewAt, graph);
}

void TSkinImage::mousePressEvent(QMouseEvent* e) {
    form_.onSkinMouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

void TSkinImage::mouseMoveEvent(QMouseEvent* e) {
    form_.onSkinMouseMove(e->position().toPoint(), e->globalPosition().toPoint());
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* e) { form_.onSkinMouseUp(e->button(), e->position().toPoint()); }

// ---- TMainForm: creation ----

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
    setFixedSize(640, 480);
    setAcceptDrops(true);

    // Pictures and labels first: later ones lie on top, windowed controls
    // above them all.
    skinImage = new TSkinImage(*this, ws_);
    BuildTitleBar();
    BuildControls();
    BuildPopup();
    SetTabOrder();
    BuildWorkbenchCommands();

    repaintTimer = new QTimer(this);
    repaintTimer->setObjectName(QStringLiteral("Timer1"));
    repaintTimer->setInterval(100);
    connect(repaintTimer, &QTimer::timeout, this, &TMainForm::onRepaintTimer);
    repaintTimer->start();

    FormCreate();
}

TMainForm::~TMainForm() {
    // Leaving while a worker runs: let it stop after its pass, then detach
    // the views so nothing presents into a dead window.
    ws_.AbortRequested = true;
    calc_.Join();
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    if (ws_.ViewDC == this) ws_.ViewDC = nullptr;
}

void TMainForm::FormCreate() {
    {
        std::lock_guard<std::mutex> lock(ws_.FrameLock);
        ws_.ViewDC = this;
        InitWorkspaceForWindow(ws_);
    }
    try {
        LoadStartupPalette(ws_);
    } catch (const IoError& e) {
        // The window still opens; every grey level shows black.
        ShowError(e);
    }
}

void TMainForm::BuildTitleBar() {
    titleBar = new TPicture("TitleBar", this);
    titleBar->setGeometry(5, 5, 632, 20);
    titleBar->setPixmap(QPixmap::fromImage(MakeTitleBar(632)));
    titleBar->setAttribute(Qt::WA_TransparentForMouseEvents);

    titleLabel = new QLabel(QStringLiteral("Ravix v2.1"), this);
    titleLabel->setObjectName(QStringLiteral("Label2"));
    QFont bold = FormFont();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setGeometry(33, 8, std::max(63, titleLabel->sizeHint().width()), 13);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto button = [this](const char* name, int left, Glyph g, const QString& hint) {
        auto* pic = new TPicture(name, this);
        pic->setGeometry(left, 5, 20, 20);
        pic->setPixmap(QPixmap::fromImage(MakeTitleButton(g)));
        pic->setToolTip(hint);
        return pic;
    };
    minimizeImage = button("MiniImg", 585, Glyph::Underscore, QStringLiteral("Minimize window"));
    closeImage = button("CloseImg", 608, Glyph::Cross, QStringLiteral("Close program (Ctrl+Q)"));
    menuImage = button("TitleImg", 8, Glyph::Info, QString());
    connect(minimizeImage, &TPicture::clicked, this, &TMainForm::minimizeFromTitleBar);
    connect(closeImage, &TPicture::clicked, this, &TMainForm::closeFromTitleBar);

    // A single click opens the menu only once it is clear that no second
    // click follows; otherwise the open menu would swallow the double click.
    auto* popupDelay = new QTimer(this);
    popupDelay->setSingleShot(true);
    popupDelay->setInterval(QApplication::doubleClickInterval());
    connect(popupDelay, &QTimer::timeout, this, &TMainForm::openTitleMenu);
    connect(menuImage, &TPicture::clicked, popupDelay, qOverload<>(&QTimer::start));
    connect(menuImage, &TPicture::doubleClicked, this, [this, popupDelay] {
        popupDelay->stop();
        closeFromMenuImage();
    });

    runLabel = new TPicture("PasteImg", this);
    const QImage label = MakeRunLabel();
    runLabel->setPixmap(QPixmap::fromImage(label));
    runLabel->setGeometry(QRect(QPoint(355, 25), label.size()));
    runLabel->hide();
}

void TMainForm::BuildControls() {
    filterList = MakeListBox("FilterList", this);
    filterList->setGeometry(24, 48, 153, 241);
    for (unsigned i = 0; i < kFilterCount; ++i) filterList->addItem(Qs(FilterName(i)));
    filterList->hide();

    loadButton = MakeButton("LoadFileBtn", QStringLiteral("&Load file"), QStringLiteral("Load graphics file (Ctrl+O)"),
                             QRect(18, 329, 75, 25), this);
    historyList = MakeListBox("FHist", this);
    historyList->setItemDelegate(new THistoryDelegate(historyList));
    historyList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    historyList->setGeometry(248, 360, 100, 105);
    historyList->setToolTip(QStringLiteral("Filter history"));
    resetButton = MakeButton("ResetBtn", QStringLiteral("&Reset picture"), QStringLiteral("Reset picture"),
                          QRect(18, 361, 75, 25), this);
    useFilterButton = MakeButton("UseFilterBtn", QStringLiteral("&Use Filter"), QStringLiteral("Use selected filter (Enter, F5)"),
                              QRect(18, 385, 75, 25), this);

    repeatCount = new RepeatCountBox(this);
    repeatCount->setObjectName(QStringLiteral("FilterTimes"));
    repeatCount->setRange(kMinRepeat, kMaxRepeat);
    repeatCount->setValue(1);
    repeatCount->setGeometry(248, 328, 100, 22);
    repeatCount->setToolTip(QStringLiteral("Times to execute filter"));

    clearHistoryButton = MakeButton("ClearHistBtn", QStringLiteral("&Clear History"), QStringLiteral("Clear filter history"),
                              QRect(18, 417, 75, 25), this);

    scriptPanel = new QFrame(this);
    scriptPanel->setObjectName(QStringLiteral("Panel1"));
    scriptPanel->setGeometry(356, 264, 267, 201);
    scriptPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    scriptPanel->setLineWidth(1);
    BuildScriptGroup();

    BuildTree();

    loadedNameLabel = new QLabel(QStringLiteral("No file loaded..."), this);
    loadedNameLabel->setObjectName(QStringLiteral("LoadedName"));
    loadedNameLabel->setGeometry(16, 304, 332, 17);
    loadedNameLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    loadedNameLabel->setToolTip(QStringLiteral("Currently loaded file"));
    QFont bold = FormFont();
    bold.setBold(true);
    loadedNameLabel->setFont(bold);

    connect(loadButton, &QPushButton::clicked, this, &TMainForm::loadPicture);
    connect(resetButton, &QPushButton::clicked, this, &TMainForm::resetPicture);
    connect(useFilterButton, &QPushButton::clicked, this, &TMainForm::useFilter);
    connect(clearHistoryButton, &QPushButton::clicked, this, &TMainForm::clearHistory);
}

void TMainForm::BuildScriptGroup() {
    scriptGroup = new QGroupBox(QStringLiteral(" Script Mode "), scriptPanel);
    scriptGroup->setObjectName(QStringLiteral("GroupBox1"));
    scriptGroup->setGeometry(8, 8, 249, 185);

    scriptList = MakeListBox("Script", scriptGroup);
    scriptList->setGeometry(8, 16, 137, 137);
    scriptList->setToolTip(QStringLiteral("Currently used script"));
    runScriptButton = MakeButton("RunScriptBtn", QStringLiteral("&Execute script"),
                              QStringLiteral("Execute current script"), QRect(152, 16, 89, 25), scriptGroup);
    loadScriptButton = MakeButton("LoadScriptBtn", QStringLiteral("Load &script"), QStringLiteral("Load script from file"),
                               QRect(152, 104, 89, 25), scriptGroup);
    saveScriptButton = MakeButton("SaveScriptBtn", QStringLiteral("Save scri&pt "), QStringLiteral("Save script to file"),
                               QRect(152, 128, 89, 25), scriptGroup);
    deleteStepButton = MakeButton("EraseScriptbtn", QStringLiteral("&Delete filter"),
                                QStringLiteral("Delete filter from script"), QRect(152, 48, 89, 25), scriptGroup);
    resetBeforeScript = new QCheckBox(QStringLiteral("Reset picture before script-execution"), scriptGroup);
    resetBeforeScript->setObjectName(QStringLiteral("ScriptReset"));
    resetBeforeScript->setGeometry(8, 160, 209, 17);
    resetBeforeScript->setChecked(true);
    clearScriptButton = MakeButton("ClrScriptBtn", QStringLiteral("Cle&ar script"), QStringLiteral("Clear script items"),
                              QRect(152, 72, 89, 25), scriptGroup);

    connect(runScriptButton, &QPushButton::clicked, this, &TMainForm::runScript);
    connect(loadScriptButton, &QPushButton::clicked, this, &TMainForm::loadScript);
    connect(saveScriptButton, &QPushButton::clicked, this, &TMainForm::saveScript);
    connect(deleteStepButton, &QPushButton::clicked, this, &TMainForm::deleteScriptStep);
    connect(clearScriptButton, &QPushButton::clicked, this, &TMainForm::clearScript);
}

void TMainForm::BuildTree() {
    filterTree = new QTreeWidget(this);
    filterTree->setObjectName(QStringLiteral("TreeView1"));
    filterTree->setGeometry(96, 328, 148, 137);
    filterTree->setToolTip(QStringLiteral("List of available filters"));
    filterTree->setHeaderHidden(true);
    filterTree->setColumnCount(1);
    filterTree->setIndentation(19);
    filterTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    filterTree->setMouseTracking(true);  // hot tracking
    for (const TreeCategory& c : FilterTree()) {
        auto* category = new QTreeWidgetItem(filterTree, QStringList{Qs(c.text)});
        category->setData(0, Qt::UserRole, -1);
        category->setToolTip(0, Qs(c.summary));
        for (const TreeNode& n : c.nodes) {
            auto* node = new QTreeWidgetItem(category, QStringList{Qs(n.text)});
            node->setData(0, Qt::UserRole, n.tag);
            node->setToolTip(0, Qs(FilterHint(CatalogueRow(static_cast<unsigned>(n.tag)))));
        }
    }
    // A click anywhere in the tree counts, also beside the nodes.
    filterTree->viewport()->installEventFilter(this);
}

void TMainForm::BuildPopup() {
    titleMenu = new QMenu(this);
    titleMenu->setObjectName(QStringLiteral("TitlePopup"));
    minimizeItem = titleMenu->addAction(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Underscore))),
                                        QStringLiteral("Mi&nimize"));
    minimizeItem->setObjectName(QStringLiteral("Minimieren1"));
    menuSeparator = titleMenu->addSeparator();
    menuSeparator->setObjectName(QStringLiteral("N1"));
    closeItem = titleMenu->addAction(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Cross))), QStringLiteral("&Close"));
    closeItem->setObjectName(QStringLiteral("Close1"));
    aboutItem = titleMenu->addAction(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Info))), QStringLiteral("&About"));
    aboutItem->setObjectName(QStringLiteral("About1"));
    connect(minimizeItem, &QAction::triggered, this, &TMainForm::minimizeFromMenu);
    connect(closeItem, &QAction::triggered, this, &TMainForm::closeFromMenu);
    connect(aboutItem, &QAction::triggered, this, &TMainForm::showAbout);

    // Added after the original four; the keys work with the menu closed.
    titleMenu->addSeparator();
    openPictureItem = titleMenu->addAction(QStringLiteral("&Open picture..."));
    openPictureItem->setObjectName(QStringLiteral("OpenPicture1"));
    recentMenu = titleMenu->addMenu(QStringLiteral("&Recent pictures"));
    recentMenu->setObjectName(QStringLiteral("RecentMenu"));
    useFilterItem = titleMenu->addAction(QStringLiteral("&Use filter"));
    useFilterItem->setObjectName(QStringLiteral("UseFilter1"));
    openPictureItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    useFilterItem->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    closeItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    aboutItem->setShortcut(QKeySequence(Qt::Key_F1));
    addActions({openPictureItem, useFilterItem, closeItem, aboutItem});
    connect(openPictureItem, &QAction::triggered, this, &TMainForm::loadPicture);
    connect(useFilterItem, &QAction::triggered, this, &TMainForm::useFilter);
    connect(recentMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);
    FillRecentMenu();
}

void TMainForm::FillRecentMenu() {
    recentMenu->clear();
    const QStringList recent = RecentPictures();
    for (const QString& path : recent)
        connect(recentMenu->addAction(path), &QAction::triggered, this, [this, path] { OpenPictureFile(path); });
    recentMenu->setEnabled(!recent.isEmpty());
}

void TMainForm::SetTabOrder() {
    QWidget* const order[] = {filterList,       loadButton,        historyList,       resetButton,
                              useFilterButton,  repeatCount,       clearHistoryButton, scriptList,
                              runScriptButton,  loadScriptButton,  saveScriptButton,  deleteStepButton,
                              resetBeforeScript, clearScriptButton, filterTree};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    loadedNameLabel->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::AttachForms(TAboutForm* about, TProgressForm* progress) {
    aboutForm_ = about;
    progressForm_ = progress;
}

// ---- display ----

// Called with FrameLock held, possibly on the worker: copy the frame and
// post one repaint request, never waiting for it.
void TMainForm::PresentPictureView() {
    skinImage->TakePictureView();
    if (QThread::currentThread() != thread()) FeedZoomWindow();  // a pass of the worker
    ScheduleRepaint();
}

void TMainForm::PresentGraphView() {
    skinImage->TakeGraphView();
    ScheduleRepaint();
}

void TMainForm::ScheduleRepaint() {
    if (repaintPending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPending_ = false;
            skinImage->update(QRect(kPictureViewAt, QSize(kDisplayWidth, kDisplayHeight)));
            skinImage->update(QRect(kGraphViewAt, QSize(kGraphWidth, kGraphHeight)));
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
    BlitViews();
}

void TMainForm::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) BlitViews();
    QWidget::changeEvent(e);
}

void TMainForm::UpdateRunLabel() { runLabel->setVisible(ws_.BrightnessRunShown); }

void TMainForm::ResetPictureAndHistory() {
    ResetPicture(ws_);
    historyList->clear();
}

void TMainForm::ShowError(const std::exception& e) {
    seams_->ErrorBox(this, Qs(ErrorBoxText(e.what())));
}

// ---- title bar ----

void TMainForm::openTitleMenu() { titleMenu->popup(QPoint(x() + menuImage->x(), y() + menuImage->y() + 20)); }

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
        e->accept();
    } else {
        e->ignore();
    }
}

void TMainForm::minimizeFromTitleBar() { showMinimized(); }
void TMainForm::minimizeFromMenu() { showMinimized(); }

void TMainForm::showAbout() {
    if (aboutForm_) aboutForm_->exec();
}

// ---- mouse on the skin: window drag or line tool ----

void TMainForm::onSkinMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
    if (button == Qt::LeftButton && HitTest(pos.x(), pos.y()) == kHitCaption) {
        // The title bar: the system drags the window if it can; otherwise
        // follow the mouse ourselves while the button is held.
        if (QWindow* w = windowHandle(); w && w->startSystemMove()) return;
        movingWindow_ = true;
        movePressGlobal_ = globalPos;
        moveStartPos_ = this->pos();
        return;
    }
    const auto b = LineToolButton(button);
    if (b && LineToolMouseDown(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

void TMainForm::onSkinMouseMove(QPoint pos, QPoint globalPos) {
    if (movingWindow_) {
        move(moveStartPos_ + (globalPos - movePressGlobal_));
        return;
    }
    LineToolMouseMove(ws_, pos.x(), pos.y());
}

void TMainForm::onSkinMouseUp(Qt::MouseButton button, QPoint pos) {
    if (movingWindow_) {
        if (button == Qt::LeftButton) movingWindow_ = false;
        return;
    }
    const auto b = LineToolButton(button);
    if (b && LineToolMouseUp(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

// ---- picture commands ----

void TMainForm::loadPicture() {
    const QString path = AskOpenFile(FolderKind::Pictures, QString::fromUtf8(kGfxFilter), QStringLiteral("VGA"));
    if (path.isEmpty()) return;
    if (!MayDiscardPicture()) return;
    const QString shownName = loadedNameLabel->text();
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    loadedNameLabel->setText(LoadedNameText(path));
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
                            refused ? QString::fromStdString(detail) : MessageText(msg.text));
        if (refused) {
            loadedNameLabel->setText(shownName);
            return;
        }
        if (outcome == LoadOutcome::Loaded) RememberRecentPicture(path);
    } catch (const IoError& e) {
        // A read that failed after opening ends the command: no reset.
        ShowError(e);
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
        ShowError(e);
        return false;
    }
    if (load.outcome != LoadOutcome::Loaded) {
        const bool error = MessageFor(load.outcome).kind == MessageKind::Error;
        seams_->Message(this, error ? MessageType::Error : MessageType::Warning, MessageText(load.message.c_str()));
        return false;
    }
    if (!MayDiscardPicture()) return false;
    ws_.LoadedPicture = std::move(load.picture);
    ws_.PictureLoaded = true;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    loadedNameLabel->setText(LoadedNameText(path));
    ResetPictureAndHistory();
    StartUndoHistory();
    PictureLoadedFrom(path);
    RememberRecentPicture(path);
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
    const QList<QTreeWidgetItem*> selected = filterTree->selectedItems();
    if (selected.isEmpty()) return -1;
    return selected.constFirst()->data(0, Qt::UserRole).toInt();
}

void TMainForm::resetRepeatCount() { repeatCount->setValue(1); }

void TMainForm::addFilterToScript() {
    const int index = SelectedFilterIndex();
    if (index < 0) return;
    if (!AppendScriptStep(ws_, static_cast<unsigned>(index))) {
        seams_->Message(this, MessageType::Warning, QString::fromUtf8(kScriptFullText));
        return;
    }
    scriptList->addItem(Qs(FilterName(index)));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == filterTree->viewport()) {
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
    runCount_ = RepeatCountFromText(repeatCount->text().toStdString());
    repeatCount->setValue(runCount_);  // the box shows the count that runs
    if (progressForm_) progressForm_->progressBar->setRange(0, runCount_ - 1);
    calc_.StartSingle(ws_, runIndex_, runCount_, this);
    RunProgressDialog();
}

void TMainForm::Script_Filter() {
    if (progressForm_) progressForm_->progressBar->setRange(0, ws_.ScriptLength - 1);
    if (resetBeforeScript->isChecked()) ResetPictureAndHistory();
    ws_.AbortRequested = false;
    repeatCount->setValue(1);
    calc_.StartScript(ws_, this);
    RunProgressDialog();
}

void TMainForm::RunProgressDialog() {
    calcRunning_ = true;
    if (progressForm_) {
        progressForm_->progressBar->setValue(0);
        progressForm_->exec();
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
                if (progressForm_) progressForm_->progressBar->setValue(latestProgress_);
            },
            Qt::QueuedConnection);
    }
}

void TMainForm::Finished() {
    QMetaObject::invokeMethod(this, [this] { OnCalcFinished(); }, Qt::QueuedConnection);
}

void TMainForm::OnCalcFinished() {
    calcRunning_ = false;
    if (progressForm_) progressForm_->CloseForFinish();
    calc_.Join();  // the worker has reported its end, so this does not wait
    if (ws_.CalcMode == 0) AddHistoryEntry(runIndex_, runCount_);
    RecordStep();
    setEnabled(true);
}

void TMainForm::AddHistoryEntry(unsigned index, int count) {
    auto* item = new QListWidgetItem(Qs(HistoryEntryText(index, count)));
    item->setToolTip(item->text());  // the list may show it shortened
    historyList->addItem(item);
}

void TMainForm::clearHistory() {
    historyList->clear();
    undo_.ReplaceLines({});
    UpdateCommandStates();
}

// ---- scripts ----

void TMainForm::runScript() {
    if (calcRunning_ || scriptList->count() < 1) return;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ws_.CalcMode = 1;
    Perform_Calc();
}

void TMainForm::deleteScriptStep() {
    const QList<QListWidgetItem*> selected = scriptList->selectedItems();
    if (selected.isEmpty()) return;
    const int row = scriptList->row(selected.constFirst());
    RemoveScriptStep(ws_, row);
    delete scriptList->takeItem(row);
    // The list moves the selection on to a neighbour; a second press must
    // not delete a step the user never chose.
    scriptList->selectionModel()->clear();
}

void TMainForm::clearScript() {
    ClearScript(ws_);
    scriptList->clear();
}

void TMainForm::loadScript() {
    const QString path = AskOpenFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    // The old script is gone before the file is opened.
    clearScript();
    try {
        ReadScriptFile(ws_, FsPath(path), [this](const std::string& name) { scriptList->addItem(Qs(name)); });
    } catch (const IoError& e) {
        ShowError(e);
    } catch (const ListIndexError& e) {
        ShowError(e);
    } catch (const ScriptTooLongError& e) {
        ShowError(e);
    }
}

void TMainForm::saveScript() {
    const QString path = AskSaveFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    try {
        WriteScriptFile(ws_, FsPath(path));
    } catch (const IoError& e) {
        ShowError(e);
    }
}
