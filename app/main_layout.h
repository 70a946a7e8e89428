// The main window's layout: every widget with its geometry, skin, texts
// and keys, built on the window in the order they stack. No commands: the
// window (main_window.h) connects them.
//
// Members and the control names (objectName) they carry; the object names
// are the documented ones, found by findChild and kept as they always were.
//   skinImage            Image1
//   titleBar             TitleBar
//   titleLabel           Label2
//   minimizeImage        MiniImg
//   closeImage           CloseImg
//   menuImage            TitleImg
//   runLabel             PasteImg
//   filterList           FilterList
//   loadButton           LoadFileBtn
//   historyList          FHist
//   resetButton          ResetBtn
//   useFilterButton      UseFilterBtn
//   repeatCount          FilterTimes
//   clearHistoryButton   ClearHistBtn
//   scriptPanel          Panel1
//   filterTree           TreeView1
//   loadedNameLabel      LoadedName
//   scriptGroup          GroupBox1
//   scriptList           Script
//   runScriptButton      RunScriptBtn
//   loadScriptButton     LoadScriptBtn
//   saveScriptButton     SaveScriptBtn
//   deleteStepButton     EraseScriptbtn
//   resetBeforeScript    ScriptReset
//   clearScriptButton    ClrScriptBtn
//   titleMenu            TitlePopup
//   minimizeItem         Minimieren1
//   menuSeparator        N1
//   closeItem            Close1
//   aboutItem            About1
//   openPictureItem      OpenPicture1
//   useFilterItem        UseFilter1
//   recentMenu           RecentMenu
//   undoItem             UndoItem
//   redoItem             RedoItem
//   savePictureItem      SavePictureItem
//   savePictureAsItem    SavePictureAsItem
//   exportHistogramItem  ExportHistogramItem
//   exportStatisticsItem ExportStatisticsItem
//   exportRunItem        ExportRunItem
//   zoomItem             ZoomItem
//   titleMenuKeys        TitleMenuKeys
//   statusLine           StatusLine
//   noticeLine           NoticeLine
//   showLoadedItem       ShowLoadedItem
//   splitViewItem        SplitViewItem
//   showLoadedButton     ShowLoadedButton
//   splitViewButton      SplitViewButton
//   fullScreenItem       FullScreenItem
//   menuBar              MenuBar (its menus FileMenu ... HelpMenu)
// The other commands by their names in the action table (actions.cpp).
// The window's own: repaintTimer Timer1.
// ProgressDialog:
//   messageLabel         Label1
//   progressBar          CalcProgress
//   abortButton          AbortBtn
// AboutDialog:
//   titleLabel           Label1
//   writtenByLabel       Label2
//   firstAuthorLabel     Label3
//   secondAuthorLabel    Label4
//   thirdAuthorLabel     Label5
//   okButton             Button1
#pragma once

#include "app/actions.h"
#include "app/skin.h"
#include "core/workbench/workspace.h"

class QAction;
class QSize;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QWidget;
class PictureButton;
class SkinView;

namespace ravix::gui {

class SplitHandle;

struct MainWindowLayout {
    // Builds every widget on `form`: pictures and labels first (later ones
    // lie on top), windowed controls above them all, then the title popup
    // and the tab order.
    void Build(QWidget* form, Workspace& ws);

    SkinView* skinImage = nullptr;
    PictureButton* titleBar = nullptr;
    QLabel* titleLabel = nullptr;
    PictureButton* minimizeImage = nullptr;
    PictureButton* closeImage = nullptr;
    PictureButton* menuImage = nullptr;
    PictureButton* runLabel = nullptr;
    QListWidget* filterList = nullptr;
    QPushButton* loadButton = nullptr;
    QListWidget* historyList = nullptr;
    QPushButton* resetButton = nullptr;
    QPushButton* useFilterButton = nullptr;
    QSpinBox* repeatCount = nullptr;
    QPushButton* clearHistoryButton = nullptr;
    QFrame* scriptPanel = nullptr;
    QTreeWidget* filterTree = nullptr;
    // Above the tree where there is room: shows only the filters it finds.
    QLineEdit* filterSearch = nullptr;
    QLabel* loadedNameLabel = nullptr;
    QGroupBox* scriptGroup = nullptr;
    QListWidget* scriptList = nullptr;
    QPushButton* runScriptButton = nullptr;
    QPushButton* loadScriptButton = nullptr;
    QPushButton* saveScriptButton = nullptr;
    QPushButton* deleteStepButton = nullptr;
    QCheckBox* resetBeforeScript = nullptr;
    QPushButton* clearScriptButton = nullptr;
    // Every command, from the action table; the items below are some of them.
    Actions actions;
    // The menus of the table, shown when the window is larger than 640 x 480.
    QMenuBar* menuBar = nullptr;
    QMenu* titleMenu = nullptr;
    QAction* minimizeItem = nullptr;
    QAction* menuSeparator = nullptr;
    QAction* closeItem = nullptr;
    QAction* aboutItem = nullptr;
    QAction* openPictureItem = nullptr;
    QAction* useFilterItem = nullptr;
    QMenu* recentMenu = nullptr;
    // The workbench's own commands, in the popup after the items above.
    QAction* undoItem = nullptr;
    QAction* redoItem = nullptr;
    QAction* savePictureItem = nullptr;
    QAction* savePictureAsItem = nullptr;
    QAction* exportHistogramItem = nullptr;
    QAction* exportStatisticsItem = nullptr;
    QAction* exportRunItem = nullptr;
    QAction* zoomItem = nullptr;
    // Not in the menu: the keys that open it (F10, Menu, Alt+Space).
    QAction* titleMenuKeys = nullptr;
    // The view: before / after, and the window's full screen; on the window,
    // not in the popup.
    QLabel* statusLine = nullptr;
    // At 640 x 480, where there is no status line, a notice over the name line.
    QLabel* noticeLine = nullptr;
    QAction* showLoadedItem = nullptr;
    QAction* splitViewItem = nullptr;
    QAction* fullScreenItem = nullptr;
    // The two comparison items as buttons at the status line's right end,
    // shown with it.
    QToolButton* showLoadedButton = nullptr;
    QToolButton* splitViewButton = nullptr;
    // While a picture is loaded or saved: a busy bar and Cancel (Escape) in the status line.
    QProgressBar* fileJobBar = nullptr;
    QToolButton* cancelFileJobButton = nullptr;

    // Places everything for the window's size: at 640 x 480 where it always
    // was; larger, as SkinLayout says, with the splitters where `splits` has them.
    void Arrange(QSize window, const PanelSplits& splits = {});
    // The splitters as the last Arrange placed them.
    PanelSplits splitsShown;
    SplitHandle* sideHandle = nullptr;
    SplitHandle* graphHandle = nullptr;
    SplitHandle* treeHandle = nullptr;
    SplitHandle* scriptHandle = nullptr;

private:
    void BuildTitleBar(QWidget* form);
    void BuildControls(QWidget* form);
    void BuildScriptGroup();
    void BuildTree(QWidget* form);
    void BuildPopup(QWidget* form);
    void SetTabOrder();
};

}  // namespace ravix::gui
