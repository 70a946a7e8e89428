#include "app/mainform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
#include "runner/catalogue.h"
#include "runner/script.h"
#include "workspace/io_error.h"
#include "workspace/line_tool.h"
#include "workspace/loader.h"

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
    form_.Image1MouseDown(e->button(), e->position().toPoint(), e->globalPosition().toPoint());
}

void TSkinImage::mouseMoveEvent(QMouseEvent* e) {
    form_.Image1MouseMove(e->position().toPoint(), e->globalPosition().toPoint());
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* e) { form_.Image1MouseUp(e->button(), e->position().toPoint()); }

// ---- TMainForm: creation ----

TMainForm::TMainForm(Workspace& ws, UiSeams* seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ws_(ws), seams_(seams) {
    if (!seams_) {
        ownSeams_ = std::make_unique<QtUiSeams>();
        seams_ = ownSeams_.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    // The title the window manager shows (task bar, minimised icon); the
    // borderless window shows its own in Label2.
    setWindowTitle(QStringLiteral("Ravix"));
    setFont(FormFont());
    setFixedSize(640, 480);
    setAcceptDrops(true);

    // Pictures and labels first: later ones lie on top, windowed controls
    // above them all.
    Image1 = new TSkinImage(*this, ws_);
    BuildTitleBar();
    BuildControls();
    BuildPopup();
    SetTabOrder();
    BuildWorkbenchCommands();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    Timer1->start();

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
    TitleBar = new TPicture("TitleBar", this);
    TitleBar->setGeometry(5, 5, 632, 20);
    TitleBar->setPixmap(QPixmap::fromImage(MakeTitleBar(632)));
    TitleBar->setAttribute(Qt::WA_TransparentForMouseEvents);

    Label2 = new QLabel(QStringLiteral("Ravix v2.1"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = FormFont();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setGeometry(33, 8, std::max(63, Label2->sizeHint().width()), 13);
    Label2->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto button = [this](const char* name, int left, Glyph g, const QString& hint) {
        auto* pic = new TPicture(name, this);
        pic->setGeometry(left, 5, 20, 20);
        pic->setPixmap(QPixmap::fromImage(MakeTitleButton(g)));
        pic->setToolTip(hint);
        return pic;
    };
    MiniImg = button("MiniImg", 585, Glyph::Underscore, QStringLiteral("Minimize window"));
    CloseImg = button("CloseImg", 608, Glyph::Cross, QStringLiteral("Close program (Ctrl+Q)"));
    TitleImg = button("TitleImg", 8, Glyph::Info, QString());
    connect(MiniImg, &TPicture::clicked, this, &TMainForm::MiniImgClick);
    connect(CloseImg, &TPicture::clicked, this, &TMainForm::CloseImgClick);

    // A single click opens the menu only once it is clear that no second
    // click follows; otherwise the open menu would swallow the double click.
    auto* popupDelay = new QTimer(this);
    popupDelay->setSingleShot(true);
    popupDelay->setInterval(QApplication::doubleClickInterval());
    connect(popupDelay, &QTimer::timeout, this, &TMainForm::TitleImgClick);
    connect(TitleImg, &TPicture::clicked, popupDelay, qOverload<>(&QTimer::start));
    connect(TitleImg, &TPicture::doubleClicked, this, [this, popupDelay] {
        popupDelay->stop();
        TitleImgDblClick();
    });

    PasteImg = new TPicture("PasteImg", this);
    const QImage label = MakeRunLabel();
    PasteImg->setPixmap(QPixmap::fromImage(label));
    PasteImg->setGeometry(QRect(QPoint(355, 25), label.size()));
    PasteImg->hide();
}

void TMainForm::BuildControls() {
    FilterList = MakeListBox("FilterList", this);
    FilterList->setGeometry(24, 48, 153, 241);
    for (unsigned i = 0; i < kFilterCount; ++i) FilterList->addItem(Qs(FilterName(i)));
    FilterList->hide();

    LoadFileBtn = MakeButton("LoadFileBtn", QStringLiteral("&Load file"), QStringLiteral("Load graphics file (Ctrl+O)"),
                             QRect(18, 329, 75, 25), this);
    FHist = MakeListBox("FHist", this);
    FHist->setItemDelegate(new THistoryDelegate(FHist));
    FHist->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FHist->setGeometry(248, 360, 100, 105);
    FHist->setToolTip(QStringLiteral("Filter history"));
    ResetBtn = MakeButton("ResetBtn", QStringLiteral("&Reset picture"), QStringLiteral("Reset picture"),
                          QRect(18, 361, 75, 25), this);
    UseFilterBtn = MakeButton("UseFilterBtn", QStringLiteral("&Use Filter"), QStringLiteral("Use selected filter (Enter, F5)"),
                              QRect(18, 385, 75, 25), this);

    FilterTimes = new RepeatCountBox(this);
    FilterTimes->setObjectName(QStringLiteral("FilterTimes"));
    FilterTimes->setRange(kMinRepeat, kMaxRepeat);
    FilterTimes->setValue(1);
    FilterTimes->setGeometry(248, 328, 100, 22);
    FilterTimes->setToolTip(QStringLiteral("Times to execute filter"));

    ClearHistBtn = MakeButton("ClearHistBtn", QStringLiteral("&Clear History"), QStringLiteral("Clear filter history"),
                              QRect(18, 417, 75, 25), this);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(356, 264, 267, 201);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    BuildScriptGroup();

    BuildTree();

    LoadedName = new QLabel(QStringLiteral("No file loaded..."), this);
    LoadedName->setObjectName(QStringLiteral("LoadedName"));
    LoadedName->setGeometry(16, 304, 332, 17);
    LoadedName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    LoadedName->setToolTip(QStringLiteral("Currently loaded file"));
    QFont bold = FormFont();
    bold.setBold(true);
    LoadedName->setFont(bold);

    connect(LoadFileBtn, &QPushButton::clicked, this, &TMainForm::LoadFileBtnClick);
    connect(ResetBtn, &QPushButton::clicked, this, &TMainForm::ResetBtnClick);
    connect(UseFilterBtn, &QPushButton::clicked, this, &TMainForm::UseFilterBtnClick);
    connect(ClearHistBtn, &QPushButton::clicked, this, &TMainForm::ClearHistBtnClick);
}

void TMainForm::BuildScriptGroup() {
    GroupBox1 = new QGroupBox(QStringLiteral(" Script Mode "), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 8, 249, 185);

    Script = MakeListBox("Script", GroupBox1);
    Script->setGeometry(8, 16, 137, 137);
    Script->setToolTip(QStringLiteral("Currently used script"));
    RunScriptBtn = MakeButton("RunScriptBtn", QStringLiteral("&Execute script"),
                              QStringLiteral("Execute current script"), QRect(152, 16, 89, 25), GroupBox1);
    LoadScriptBtn = MakeButton("LoadScriptBtn", QStringLiteral("Load &script"), QStringLiteral("Load script from file"),
                               QRect(152, 104, 89, 25), GroupBox1);
    SaveScriptBtn = MakeButton("SaveScriptBtn", QStringLiteral("Save scri&pt "), QStringLiteral("Save script to file"),
                               QRect(152, 128, 89, 25), GroupBox1);
    EraseScriptbtn = MakeButton("EraseScriptbtn", QStringLiteral("&Delete filter"),
                                QStringLiteral("Delete filter from script"), QRect(152, 48, 89, 25), GroupBox1);
    ScriptReset = new QCheckBox(QStringLiteral("Reset picture before script-execution"), GroupBox1);
    ScriptReset->setObjectName(QStringLiteral("ScriptReset"));
    ScriptReset->setGeometry(8, 160, 209, 17);
    ScriptReset->setChecked(true);
    ClrScriptBtn = MakeButton("ClrScriptBtn", QStringLiteral("Cle&ar script"), QStringLiteral("Clear script items"),
                              QRect(152, 72, 89, 25), GroupBox1);

    connect(RunScriptBtn, &QPushButton::clicked, this, &TMainForm::RunScriptBtnClick);
    connect(LoadScriptBtn, &QPushButton::clicked, this, &TMainForm::LoadScriptBtnClick);
    connect(SaveScriptBtn, &QPushButton::clicked, this, &TMainForm::SaveScriptBtnClick);
    connect(EraseScriptbtn, &QPushButton::clicked, this, &TMainForm::EraseScriptbtnClick);
    connect(ClrScriptBtn, &QPushButton::clicked, this, &TMainForm::ClrScriptBtnClick);
}

void TMainForm::BuildTree() {
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setGeometry(96, 328, 148, 137);
    TreeView1->setToolTip(QStringLiteral("List of available filters"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIndentation(19);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setMouseTracking(true);  // hot tracking
    for (const TreeCategory& c : FilterTree()) {
        auto* category = new QTreeWidgetItem(TreeView1, QStringList{Qs(c.text)});
        category->setData(0, Qt::UserRole, -1);
        for (const TreeNode& n : c.nodes) {
            auto* node = new QTreeWidgetItem(category, QStringList{Qs(n.text)});
            node->setData(0, Qt::UserRole, n.tag);
        }
    }
    // A click anywhere in the tree counts, also beside the nodes.
    TreeView1->viewport()->installEventFilter(this);
}

void TMainForm::BuildPopup() {
    TitlePopup = new QMenu(this);
    TitlePopup->setObjectName(QStringLiteral("TitlePopup"));
    Minimieren1 = TitlePopup->addAction(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Underscore))),
                                        QStringLiteral("Mi&nimize"));
    Minimieren1->setObjectName(QStringLiteral("Minimieren1"));
    N1 = TitlePopup->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Close1 = TitlePopup->addAction(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Cross))), QStringLiteral("&Close"));
    Close1->setObjectName(QStringLiteral("Close1"));
    About1 = TitlePopup->addAction(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Info))), QStringLiteral("&About"));
    About1->setObjectName(QStringLiteral("About1"));
    connect(Minimieren1, &QAction::triggered, this, &TMainForm::Minimieren1Click);
    connect(Close1, &QAction::triggered, this, &TMainForm::Close1Click);
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);

    // Added after the original four; the keys work with the menu closed.
    TitlePopup->addSeparator();
    OpenPicture1 = TitlePopup->addAction(QStringLiteral("&Open picture..."));
    OpenPicture1->setObjectName(QStringLiteral("OpenPicture1"));
    RecentMenu = TitlePopup->addMenu(QStringLiteral("&Recent pictures"));
    RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
    UseFilter1 = TitlePopup->addAction(QStringLiteral("&Use filter"));
    UseFilter1->setObjectName(QStringLiteral("UseFilter1"));
    OpenPicture1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    UseFilter1->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Close1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    About1->setShortcut(QKeySequence(Qt::Key_F1));
    addActions({OpenPicture1, UseFilter1, Close1, About1});
    connect(OpenPicture1, &QAction::triggered, this, &TMainForm::LoadFileBtnClick);
    connect(UseFilter1, &QAction::triggered, this, &TMainForm::UseFilterBtnClick);
    connect(RecentMenu, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);
    FillRecentMenu();
}

void TMainForm::FillRecentMenu() {
    RecentMenu->clear();
    const QStringList recent = RecentPictures();
    for (const QString& path : recent)
        connect(RecentMenu->addAction(path), &QAction::triggered, this, [this, path] { OpenPictureFile(path); });
    RecentMenu->setEnabled(!recent.isEmpty());
}

void TMainForm::SetTabOrder() {
    QWidget* const order[] = {FilterList,   LoadFileBtn,   FHist,         ResetBtn,       UseFilterBtn,
                              FilterTimes,  ClearHistBtn,  Script,        RunScriptBtn,   LoadScriptBtn,
                              SaveScriptBtn, EraseScriptbtn, ScriptReset, ClrScriptBtn,   TreeView1};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    LoadedName->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::AttachForms(TAboutForm* about, TProgressForm* progress) {
    aboutForm_ = about;
    progressForm_ = progress;
}

// ---- display ----

// Called with FrameLock held, possibly on the worker: copy the frame and
// post one repaint request, never waiting for it.
void TMainForm::PresentPictureView() {
    Image1->TakePictureView();
    if (QThread::currentThread() != thread()) FeedZoomWindow();  // a pass of the worker
    ScheduleRepaint();
}

void TMainForm::PresentGraphView() {
    Image1->TakeGraphView();
    ScheduleRepaint();
}

void TMainForm::ScheduleRepaint() {
    if (repaintPending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            repaintPending_ = false;
            Image1->update(QRect(kPictureViewAt, QSize(kDisplayWidth, kDisplayHeight)));
            Image1->update(QRect(kGraphViewAt, QSize(kGraphWidth, kGraphHeight)));
        },
        Qt::QueuedConnection);
}

void TMainForm::BlitViews() {
    std::lock_guard<std::mutex> lock(ws_.FrameLock);
    PresentPictureView();
    PresentGraphView();
}

void TMainForm::Timer1Timer() { BlitViews(); }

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

void TMainForm::UpdateRunLabel() { PasteImg->setVisible(ws_.BrightnessRunShown); }

void TMainForm::ResetPictureAndHistory() {
    ResetPicture(ws_);
    FHist->clear();
}

void TMainForm::ShowError(const std::exception& e) {
    seams_->ErrorBox(this, Qs(ErrorBoxText(e.what())));
}

// ---- title bar ----

void TMainForm::TitleImgClick() { TitlePopup->popup(QPoint(x() + TitleImg->x(), y() + TitleImg->y() + 20)); }

void TMainForm::TitleImgDblClick() { EndProgram(); }
void TMainForm::CloseImgClick() { EndProgram(); }
void TMainForm::Close1Click() { EndProgram(); }
void TMainForm::EndProgram() { seams_->Quit(); }

void TMainForm::MiniImgClick() { showMinimized(); }
void TMainForm::Minimieren1Click() { showMinimized(); }

void TMainForm::About1Click() {
    if (aboutForm_) aboutForm_->exec();
}

// ---- mouse on the skin: window drag or line tool ----

void TMainForm::Image1MouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos) {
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

void TMainForm::Image1MouseMove(QPoint pos, QPoint globalPos) {
    if (movingWindow_) {
        move(moveStartPos_ + (globalPos - movePressGlobal_));
        return;
    }
    LineToolMouseMove(ws_, pos.x(), pos.y());
}

void TMainForm::Image1MouseUp(Qt::MouseButton button, QPoint pos) {
    if (movingWindow_) {
        if (button == Qt::LeftButton) movingWindow_ = false;
        return;
    }
    const auto b = LineToolButton(button);
    if (b && LineToolMouseUp(ws_, *b, pos.x(), pos.y())) UpdateRunLabel();
}

// ---- picture commands ----

void TMainForm::LoadFileBtnClick() {
    const QString path = AskOpenFile(FolderKind::Pictures, QString::fromUtf8(kGfxFilter), QStringLiteral("VGA"));
    if (path.isEmpty()) return;
    const QString shownName = LoadedName->text();
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    LoadedName->setText(LoadedNameText(path));
    try {
        std::string detail;
        const LoadOutcome outcome = LoadPictureFile(ws_, FsPath(path), &detail);
        const LoadMessage msg = MessageFor(outcome);
        // A picture the library refused changes nothing: its own message says why.
        const bool refused = outcome == LoadOutcome::Unreadable;
        if (msg.kind != MessageKind::None)
            seams_->Message(this, msg.kind == MessageKind::Warning ? MessageType::Warning : MessageType::Error,
                            refused ? QString::fromStdString(detail) : MessageText(msg.text));
        if (refused) {
            LoadedName->setText(shownName);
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
    ws_.LoadedPicture = std::move(load.picture);
    ws_.PictureLoaded = true;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    LoadedName->setText(LoadedNameText(path));
    ResetPictureAndHistory();
    StartUndoHistory();
    RememberRecentPicture(path);
    return true;
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e) {
    if (!DroppedFilePath(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e) {
    const QString path = DroppedFilePath(e->mimeData());
    if (path.isEmpty()) return;
    e->acceptProposedAction();
    OpenPictureFile(path);
}

void TMainForm::ResetBtnClick() {
    ResetPictureAndHistory();
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    RecordStep();
}

// ---- catalogue tree ----

int TMainForm::SelectedFilterIndex() const {
    const QList<QTreeWidgetItem*> selected = TreeView1->selectedItems();
    if (selected.isEmpty()) return -1;
    return selected.constFirst()->data(0, Qt::UserRole).toInt();
}

void TMainForm::TreeView1Click() { FilterTimes->setValue(1); }

void TMainForm::TreeView1DblClick() {
    const int index = SelectedFilterIndex();
    if (index < 0) return;
    if (!AppendScriptStep(ws_, static_cast<unsigned>(index))) {
        seams_->Message(this, MessageType::Warning, QString::fromUtf8(kScriptFullText));
        return;
    }
    Script->addItem(Qs(FilterName(index)));
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == TreeView1->viewport()) {
        if (e->type() == QEvent::MouseButtonRelease) TreeView1Click();
        if (e->type() == QEvent::MouseButtonDblClick) TreeView1DblClick();
    }
    return QWidget::eventFilter(watched, e);
}

// ---- filter runner ----

void TMainForm::UseFilterBtnClick() {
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
    runCount_ = RepeatCountFromText(FilterTimes->text().toStdString());
    FilterTimes->setValue(runCount_);  // the box shows the count that runs
    if (progressForm_) progressForm_->CalcProgress->setRange(0, runCount_ - 1);
    calc_.StartSingle(ws_, runIndex_, runCount_, this);
    RunProgressDialog();
}

void TMainForm::Script_Filter() {
    if (progressForm_) progressForm_->CalcProgress->setRange(0, ws_.ScriptLength - 1);
    if (ScriptReset->isChecked()) ResetPictureAndHistory();
    ws_.AbortRequested = false;
    FilterTimes->setValue(1);
    calc_.StartScript(ws_, this);
    RunProgressDialog();
}

void TMainForm::RunProgressDialog() {
    calcRunning_ = true;
    if (progressForm_) {
        progressForm_->CalcProgress->setValue(0);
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
                if (progressForm_) progressForm_->CalcProgress->setValue(latestProgress_);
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
    FHist->addItem(item);
}

void TMainForm::ClearHistBtnClick() {
    FHist->clear();
    undo_.ReplaceLines({});
    UpdateCommandStates();
}

// ---- scripts ----

void TMainForm::RunScriptBtnClick() {
    if (calcRunning_ || Script->count() < 1) return;
    ws_.BrightnessRunShown = false;
    UpdateRunLabel();
    ws_.CalcMode = 1;
    Perform_Calc();
}

void TMainForm::EraseScriptbtnClick() {
    const QList<QListWidgetItem*> selected = Script->selectedItems();
    if (selected.isEmpty()) return;
    const int row = Script->row(selected.constFirst());
    RemoveScriptStep(ws_, row);
    delete Script->takeItem(row);
    // The list moves the selection on to a neighbour; a second press must
    // not delete a step the user never chose.
    Script->selectionModel()->clear();
}

void TMainForm::ClrScriptBtnClick() {
    ClearScript(ws_);
    Script->clear();
}

void TMainForm::LoadScriptBtnClick() {
    const QString path = AskOpenFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    // The old script is gone before the file is opened.
    ClrScriptBtnClick();
    try {
        ReadScriptFile(ws_, FsPath(path), [this](const std::string& name) { Script->addItem(Qs(name)); });
    } catch (const IoError& e) {
        ShowError(e);
    } catch (const ListIndexError& e) {
        ShowError(e);
    } catch (const ScriptTooLongError& e) {
        ShowError(e);
    }
}

void TMainForm::SaveScriptBtnClick() {
    const QString path = AskSaveFile(FolderKind::Scripts, QString::fromUtf8(kScriptFilter), QStringLiteral("OMS"));
    if (path.isEmpty()) return;
    try {
        WriteScriptFile(ws_, FsPath(path));
    } catch (const IoError& e) {
        ShowError(e);
    }
}
