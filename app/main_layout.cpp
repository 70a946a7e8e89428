#include "app/main_layout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeWidget>

#include "app/forms_common.h"
#include "app/history_view.h"
#include "app/panels/split_handle.h"
#include "app/picture_widgets.h"
#include "app/skin.h"
#include "core/engine/catalogue.h"
#include "core/workbench/runner.h"

namespace ravix::gui {
namespace {

// List boxes of the form have a fixed item height of 13 pixels.
class ItemHeight13 : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Keeps the text's own width, which the list needs for sideways scrolling, and replaces only
    // the height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
    }
};

// Makes an empty list with 13-pixel rows. A view does not own its delegate, so the delegate is
// made a child of the list to be deleted with it.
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
    // Accepting even an empty or non-numeric text means the spin box never blocks typing; the text
    // then goes to valueFromText for its meaning.
    QValidator::State validate(QString&, int&) const override { return QValidator::Acceptable; }
    int valueFromText(const QString& text) const override { return RepeatCountFromText(text.toStdString()); }
};

// Makes a button at a position relative to its parent, which for the script buttons is the group
// box and not the window. An ampersand in the caption sets its Alt key.
QPushButton* MakeButton(const char* name, const QString& caption, const QString& hint, QRect geometry,
                        QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setGeometry(geometry);
    // Return and Enter are shortcuts of useFilterItem, so no button may claim them as a default
    // button would.
    b->setAutoDefault(false);
    // A click leaves the focus where it was, so Space after a dialog the
    // button opened does not press it again; Tab still reaches it.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

QString Qs(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

void MainWindowLayout::Build(QWidget* form, Workspace& ws) {
    skinImage = new SkinView(form, ws);
    BuildTitleBar(form);
    BuildControls(form);
    BuildPopup(form);
    SetTabOrder();
}

void MainWindowLayout::BuildTitleBar(QWidget* form) {
    titleBar = new PictureButton("TitleBar", form);
    titleBar->setGeometry(5, 5, 632, 20);
    titleBar->setPixmap(QPixmap::fromImage(MakeTitleBar(632)));
    titleBar->setAttribute(Qt::WA_TransparentForMouseEvents);

    titleLabel = new QLabel(VersionTitle(), form);
    titleLabel->setObjectName(QStringLiteral("Label2"));
    QFont bold = FormFont();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleLabel->setGeometry(33, 8, std::max(63, titleLabel->sizeHint().width()), 13);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto button = [form](const char* name, int left, Glyph g, const QString& hint) {
        auto* pic = new PictureButton(name, form);
        pic->setGeometry(left, 5, 20, 20);
        pic->setPixmap(QPixmap::fromImage(MakeTitleButton(g)));
        pic->setToolTip(hint);
        return pic;
    };
    minimizeImage = button("MiniImg", 585, Glyph::Underscore, QStringLiteral("Minimize window"));
    closeImage = button("CloseImg", 608, Glyph::Cross, QStringLiteral("Close program (Ctrl+Q)"));
    menuImage = button("TitleImg", 8, Glyph::Info, QString());

    runLabel = new PictureButton("PasteImg", form);
    const QImage label = MakeRunLabel();
    runLabel->setPixmap(QPixmap::fromImage(label));
    runLabel->setGeometry(QRect(QPoint(355, 25), label.size()));
    runLabel->hide();
}

void MainWindowLayout::BuildControls(QWidget* form) {
    filterList = MakeListBox("FilterList", form);
    filterList->setGeometry(24, 48, 153, 241);
    for (unsigned i = 0; i < kFilterCount; ++i) filterList->addItem(Qs(FilterName(i)));
    filterList->hide();

    loadButton = MakeButton("LoadFileBtn", QStringLiteral("&Load file"), QStringLiteral("Load graphics file (Ctrl+O)"),
                            QRect(18, 329, 75, 25), form);
    historyList = MakeListBox("FHist", form);
    historyList->setItemDelegate(new HistoryLineDelegate(historyList));
    historyList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    historyList->setGeometry(248, 360, 100, 105);
    historyList->setToolTip(QStringLiteral("Filter history"));
    resetButton = MakeButton("ResetBtn", QStringLiteral("&Reset picture"), QStringLiteral("Reset picture"),
                             QRect(18, 361, 75, 25), form);
    useFilterButton = MakeButton("UseFilterBtn", QStringLiteral("&Use Filter"),
                                 QStringLiteral("Use selected filter (Enter, F5)"), QRect(18, 385, 75, 25), form);

    repeatCount = new RepeatCountBox(form);
    repeatCount->setObjectName(QStringLiteral("FilterTimes"));
    repeatCount->setRange(kMinRepeat, kMaxRepeat);
    repeatCount->setValue(1);
    repeatCount->setGeometry(248, 328, 100, 22);
    repeatCount->setToolTip(QStringLiteral("Times to execute filter"));

    clearHistoryButton = MakeButton("ClearHistBtn", QStringLiteral("&Clear History"),
                                    QStringLiteral("Clear filter history"), QRect(18, 417, 75, 25), form);

    scriptPanel = new QFrame(form);
    scriptPanel->setObjectName(QStringLiteral("Panel1"));
    scriptPanel->setGeometry(356, 264, 267, 201);
    scriptPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    scriptPanel->setLineWidth(1);
    BuildScriptGroup();

    BuildTree(form);
    filterSearch = new QLineEdit(form);
    filterSearch->setObjectName(QStringLiteral("FilterSearch"));
    filterSearch->setPlaceholderText(QStringLiteral("Find a filter (Ctrl+F)"));
    filterSearch->setToolTip(QStringLiteral("Shows the filters whose names or descriptions hold every word typed"));
    filterSearch->setClearButtonEnabled(true);
    filterSearch->hide();
    sideHandle = new SplitHandle("SideSplitter", Qt::Horizontal, form);
    graphHandle = new SplitHandle("GraphSplitter", Qt::Vertical, form);
    treeHandle = new SplitHandle("TreeSplitter", Qt::Vertical, form);
    scriptHandle = new SplitHandle("ScriptSplitter", Qt::Vertical, form);
    for (QWidget* h : {sideHandle, graphHandle, treeHandle, scriptHandle}) h->hide();

    loadedNameLabel = new QLabel(QStringLiteral("No file loaded..."), form);
    loadedNameLabel->setObjectName(QStringLiteral("LoadedName"));
    loadedNameLabel->setGeometry(16, 304, 332, 17);
    loadedNameLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    loadedNameLabel->setToolTip(QStringLiteral("Currently loaded file"));
    QFont bold = FormFont();
    bold.setBold(true);
    loadedNameLabel->setFont(bold);

    statusLine = new QLabel(form);
    statusLine->setObjectName(QStringLiteral("StatusLine"));
    statusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusLine->setToolTip(QStringLiteral("Picture, zoom, and the pixel under the cursor"));
    statusLine->setFocusPolicy(Qt::NoFocus);
    statusLine->hide();  // no room for it at 640 x 480

    noticeLine = new QLabel(form);
    noticeLine->setObjectName(QStringLiteral("NoticeLine"));
    noticeLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    noticeLine->setWordWrap(true);
    noticeLine->setAutoFillBackground(true);
    noticeLine->setFocusPolicy(Qt::NoFocus);
    noticeLine->hide();
}

// Positions here are relative to the panel and the group box, so Arrange moves the whole group by
// moving scriptPanel alone. The Alt letters E, S, P, D and A stay clear of L, R, U and C on the
// buttons beside the tree; a letter used twice would make its key ambiguous.
void MainWindowLayout::BuildScriptGroup() {
    scriptGroup = new QGroupBox(QStringLiteral(" Script Mode "), scriptPanel);
    scriptGroup->setObjectName(QStringLiteral("GroupBox1"));
    scriptGroup->setGeometry(8, 8, 249, 185);

    scriptList = MakeListBox("Script", scriptGroup);
    scriptList->setGeometry(8, 16, 137, 137);
    scriptList->setToolTip(QStringLiteral("Currently used script"));
    runScriptButton = MakeButton("RunScriptBtn", QStringLiteral("&Execute script"),
                                 QStringLiteral("Execute current script"), QRect(152, 16, 89, 25), scriptGroup);
    loadScriptButton = MakeButton("LoadScriptBtn", QStringLiteral("Load &script"),
                                  QStringLiteral("Load script from file"), QRect(152, 104, 89, 25), scriptGroup);
    saveScriptButton = MakeButton("SaveScriptBtn", QStringLiteral("Save scri&pt "),
                                  QStringLiteral("Save script to file"), QRect(152, 128, 89, 25), scriptGroup);
    deleteStepButton = MakeButton("EraseScriptbtn", QStringLiteral("&Delete filter"),
                                  QStringLiteral("Delete filter from script"), QRect(152, 48, 89, 25), scriptGroup);
    resetBeforeScript = new QCheckBox(QStringLiteral("Reset picture before script-execution"), scriptGroup);
    resetBeforeScript->setObjectName(QStringLiteral("ScriptReset"));
    resetBeforeScript->setGeometry(8, 160, 209, 17);
    resetBeforeScript->setChecked(true);
    clearScriptButton = MakeButton("ClrScriptBtn", QStringLiteral("Cle&ar script"),
                                   QStringLiteral("Clear script items"), QRect(152, 72, 89, 25), scriptGroup);
}

// Builds two levels from FilterTree: categories at the top, filters below them. The UserRole data
// of column 0 tells them apart and links a filter node to its catalogue row.
void MainWindowLayout::BuildTree(QWidget* form) {
    filterTree = new QTreeWidget(form);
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
        // Filter nodes store their tag in the same role, so -1 marks a row that is a category and
        // has no filter to run.
        category->setData(0, Qt::UserRole, -1);
        category->setToolTip(0, Qs(c.summary));
        for (const TreeNode& n : c.nodes) {
            auto* node = new QTreeWidgetItem(category, QStringList{Qs(n.text)});
            node->setData(0, Qt::UserRole, n.tag);
            // The tag is used as an unsigned catalogue index, so a node's tag must not be
            // negative.
            node->setToolTip(0, Qs(FilterHint(CatalogueRow(static_cast<unsigned>(n.tag)))));
        }
    }
}

void MainWindowLayout::BuildPopup(QWidget* form) {
    actions.Build(form);
    titleMenu = new QMenu(form);
    titleMenu->setObjectName(QStringLiteral("TitlePopup"));
    recentMenu = new QMenu(QStringLiteral("&Recent pictures"), form);
    recentMenu->setObjectName(QStringLiteral("RecentMenu"));
    actions.FillTitleMenu(titleMenu, recentMenu);
    menuSeparator = titleMenu->findChild<QAction*>(QStringLiteral("N1"));
    // Above the controls, under the title bar; only where there is room.
    menuBar = new QMenuBar(form);
    menuBar->setObjectName(QStringLiteral("MenuBar"));
    menuBar->setNativeMenuBar(false);
    actions.FillMenuBar(menuBar, recentMenu);
    menuBar->hide();

    minimizeItem = actions["Minimieren1"];
    closeItem = actions["Close1"];
    aboutItem = actions["About1"];
    openPictureItem = actions["OpenPicture1"];
    useFilterItem = actions["UseFilter1"];
    undoItem = actions["UndoItem"];
    redoItem = actions["RedoItem"];
    savePictureItem = actions["SavePictureItem"];
    savePictureAsItem = actions["SavePictureAsItem"];
    exportHistogramItem = actions["ExportHistogramItem"];
    exportStatisticsItem = actions["ExportStatisticsItem"];
    exportRunItem = actions["ExportRunItem"];
    zoomItem = actions["ZoomItem"];
    titleMenuKeys = actions["TitleMenuKeys"];
    showLoadedItem = actions["ShowLoadedItem"];
    splitViewItem = actions["SplitViewItem"];
    fullScreenItem = actions["FullScreenItem"];
    minimizeItem->setIcon(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Underscore))));
    closeItem->setIcon(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Cross))));
    aboutItem->setIcon(QIcon(QPixmap::fromImage(MakeMenuIcon(Glyph::Info))));

    // Space is the view's: elsewhere it types (the tree) or presses (a button).
    form->removeAction(zoomItem);
    zoomItem->setShortcutContext(Qt::WidgetShortcut);
    skinImage->addAction(zoomItem);
    skinImage->setFocusPolicy(Qt::StrongFocus);

    // Buttons for the mouse; their hints name the keys.
    showLoadedItem->setIconText(QStringLiteral("Before"));
    showLoadedItem->setToolTip(QStringLiteral("Show the picture as loaded (hold \\)"));
    splitViewItem->setIconText(QStringLiteral("Split"));
    splitViewItem->setToolTip(QStringLiteral("Split view: loaded | current (Ctrl+\\)"));
    auto statusButton = [this](const char* name, QAction* item) {
        auto* b = new QToolButton(statusLine);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(item);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);  // the view keeps its keys
        return b;
    };
    showLoadedButton = statusButton("ShowLoadedButton", showLoadedItem);
    splitViewButton = statusButton("SplitViewButton", splitViewItem);
    fileJobBar = new QProgressBar(statusLine);
    fileJobBar->setObjectName(QStringLiteral("FileJobBar"));
    fileJobBar->setRange(0, 0);  // busy: the writers tell no fraction
    fileJobBar->setTextVisible(false);
    fileJobBar->hide();
    cancelFileJobButton = new QToolButton(statusLine);
    cancelFileJobButton->setObjectName(QStringLiteral("CancelFileJobButton"));
    cancelFileJobButton->setText(QStringLiteral("Cancel"));
    cancelFileJobButton->setToolTip(QStringLiteral("Stop loading or saving (Escape)"));
    cancelFileJobButton->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelFileJobButton->setAutoRaise(true);
    cancelFileJobButton->setFocusPolicy(Qt::NoFocus);
    cancelFileJobButton->hide();
}

void MainWindowLayout::Arrange(QSize window, const PanelSplits& splits) {
    const SkinLayout l(window, splits);
    splitsShown = l.splits;
    const int dw = l.extraWidth;
    skinImage->Arrange(window, splits);
    titleBar->setGeometry(5, 5, 632 + dw, 20);
    titleBar->setPixmap(QPixmap::fromImage(MakeTitleBar(632 + dw)));
    minimizeImage->move(585 + dw, 5);
    closeImage->move(608 + dw, 5);
    runLabel->move(l.graphCaption.x() - 2, l.graphCaption.y() - 3);
    statusLine->setGeometry(l.statusLine);
    // The buttons at the line's right end; its text stops short of them.
    constexpr int kButtonWidth = 44;
    splitViewButton->setGeometry(statusLine->width() - 1 - kButtonWidth, 1, kButtonWidth, 15);
    showLoadedButton->setGeometry(splitViewButton->x() - kButtonWidth, 1, kButtonWidth, 15);
    statusLine->setContentsMargins(0, 0, 2 * kButtonWidth + 4, 0);
    cancelFileJobButton->setGeometry(splitViewButton->geometry());
    fileJobBar->setGeometry(showLoadedButton->x() - 40, 3, 80, 11);
    statusLine->setVisible(l.statusShown);
    menuBar->setVisible(!l.classic);
    filterSearch->setVisible(!l.classic);
    for (QWidget* h : {sideHandle, graphHandle, treeHandle, scriptHandle}) h->setVisible(!l.classic);
    if (l.classic) {
        // Where they always were; a search typed in the larger window ends.
        filterSearch->clear();
        loadButton->setGeometry(18, 329, 75, 25);
        historyList->setGeometry(248, 360, 100, 105);
        resetButton->setGeometry(18, 361, 75, 25);
        useFilterButton->setGeometry(18, 385, 75, 25);
        repeatCount->setGeometry(248, 328, 100, 22);
        clearHistoryButton->setGeometry(18, 417, 75, 25);
        filterTree->setGeometry(96, 328, 148, 137);
        loadedNameLabel->setGeometry(16, 304, 332, 17);
        scriptPanel->setGeometry(356, 264, 267, 201);
    } else {
        menuBar->setGeometry(l.menuBar);
        loadButton->setGeometry(l.loadButton);
        historyList->setGeometry(l.history);
        resetButton->setGeometry(l.resetButton);
        useFilterButton->setGeometry(l.useFilterButton);
        repeatCount->setGeometry(l.repeatCount);
        clearHistoryButton->setGeometry(l.clearHistoryButton);
        filterSearch->setGeometry(l.search);
        filterTree->setGeometry(l.tree);
        loadedNameLabel->setGeometry(l.loadedName);
        scriptPanel->setGeometry(l.scriptPanel);
        sideHandle->setGeometry(l.sideHandle);
        graphHandle->setGeometry(l.graphHandle);
        treeHandle->setGeometry(l.treeHandle);
        scriptHandle->setGeometry(l.scriptHandle);
    }
    // The script's list grows with its panel; the buttons keep to its right.
    const QSize group = scriptPanel->size() - QSize(18, 16);
    scriptGroup->setGeometry(8, 8, group.width(), group.height());
    const int buttonsX = group.width() - 8 - 89;
    scriptList->setGeometry(8, 16, buttonsX - 7 - 8, group.height() - 48);
    runScriptButton->move(buttonsX, 16);
    deleteStepButton->move(buttonsX, 48);
    clearScriptButton->move(buttonsX, 72);
    loadScriptButton->move(buttonsX, 104);
    saveScriptButton->move(buttonsX, 128);
    resetBeforeScript->setGeometry(8, group.height() - 25, l.classic ? 209 : group.width() - 16, 17);
}

void MainWindowLayout::SetTabOrder() {
    QWidget* const order[] = {filterList,        loadButton,        historyList,        resetButton,
                              useFilterButton,   repeatCount,       clearHistoryButton, scriptList,
                              runScriptButton,   loadScriptButton,  saveScriptButton,   deleteStepButton,
                              resetBeforeScript, clearScriptButton, filterSearch,      filterTree};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    loadedNameLabel->setFocusPolicy(Qt::NoFocus);
}

}  // namespace ravix::gui
