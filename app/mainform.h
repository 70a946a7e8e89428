// The borderless main window with its skin, title bar and every control.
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
//   repaintTimer         Timer1
//   undoItem             UndoItem
//   redoItem             RedoItem
//   savePictureItem      SavePictureItem
//   savePictureAsItem    SavePictureAsItem
//   exportHistogramItem  ExportHistogramItem
//   exportRunItem        ExportRunItem
//   zoomItem             ZoomItem
// TProgressForm:
//   messageLabel         Label1
//   progressBar          CalcProgress
//   abortButton          AbortBtn
// TAboutForm:
//   titleLabel           Label1
//   writtenByLabel       Label2
//   firstAuthorLabel     Label3
//   secondAuthorLabel    Label4
//   thirdAuthorLabel     Label5
//   okButton             Button1
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <atomic>
#include <memory>

#include "app/ui_seams.h"
#include "core/workbench/runner.h"
#include "core/workbench/undo_history.h"
#include "core/workbench/workspace.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;
class TAboutForm;
class TProgressForm;
class TMainForm;

namespace ravix::gui {
class Settings;
class TZoomWindow;
}

// A picture control. Clicks are reported only from pictures that take them.
class TPicture : public QLabel {
    Q_OBJECT
public:
    TPicture(const char* name, QWidget* parent);
signals:
    void clicked();
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

// skinImage: the skin under everything, with the two views drawn into it.
// The views show what was last presented (a blit), not the frames as they
// change: the rubber band lives in the frame only between two draws.
class TSkinImage : public QWidget {
    Q_OBJECT
public:
    TSkinImage(TMainForm& form, ravix::Workspace& ws);

    // Copy a frame as it stands into what the view shows; FrameLock held.
    void TakePictureView();
    void TakeGraphView();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TMainForm& form_;
    ravix::Workspace& ws_;
    QImage skin_;
    ravix::Rgb555 shownPicture_[ravix::kDisplayHeight * ravix::kDisplayWidth] = {};
    ravix::Rgb555 shownGraph_[ravix::kGraphHeight * ravix::kGraphWidth] = {};
};

class TMainForm : public QWidget, public ravix::ViewSurface, public ravix::CalcSink {
    Q_OBJECT
public:
    // Runs the creation steps (workspace set-up, palette). Without seams the
    // Qt dialogs are used.
    explicit TMainForm(ravix::Workspace& ws, ravix::gui::UiSeams* seams = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The other two forms, created after this one.
    void AttachForms(TAboutForm* about, TProgressForm* progress);

    // ViewSurface: only schedules a repaint; may be called from the worker.
    void PresentPictureView() override;
    void PresentGraphView() override;
    // CalcSink: called on the worker thread, never waits.
    void Progress(int position) override;
    void Finished() override;

    int SelectedFilterIndex() const;
    bool CalculationRunning() const { return calcRunning_; }

    // Controls; their object names are in the table at the top.
    TSkinImage* skinImage;
    TPicture* titleBar;
    QLabel* titleLabel;
    TPicture* minimizeImage;
    TPicture* closeImage;
    TPicture* menuImage;
    TPicture* runLabel;
    QListWidget* filterList;
    QPushButton* loadButton;
    QListWidget* historyList;
    QPushButton* resetButton;
    QPushButton* useFilterButton;
    QSpinBox* repeatCount;
    QPushButton* clearHistoryButton;
    QFrame* scriptPanel;
    QTreeWidget* filterTree;
    QLabel* loadedNameLabel;
    QGroupBox* scriptGroup;
    QListWidget* scriptList;
    QPushButton* runScriptButton;
    QPushButton* loadScriptButton;
    QPushButton* saveScriptButton;
    QPushButton* deleteStepButton;
    QCheckBox* resetBeforeScript;
    QPushButton* clearScriptButton;
    QMenu* titleMenu;
    QAction* minimizeItem;
    QAction* menuSeparator;
    QAction* closeItem;
    QAction* aboutItem;
    QAction* openPictureItem;
    QAction* useFilterItem;
    QMenu* recentMenu;
    QTimer* repaintTimer;
    // The workbench's own commands, in the popup after the items above.
    QAction* undoItem = nullptr;
    QAction* redoItem = nullptr;
    QAction* savePictureItem = nullptr;
    QAction* savePictureAsItem = nullptr;
    QAction* exportHistogramItem = nullptr;
    QAction* exportRunItem = nullptr;
    QAction* zoomItem = nullptr;

    ravix::UndoHistory& UndoSteps() { return undo_; }
    ravix::gui::Settings& AppSettings() { return *settings_; }
    ravix::gui::TZoomWindow* ZoomWindow() const { return zoom_; }
    // Enables the popup's commands by what they can do now.
    void UpdateCommandStates();
    // The picture differs from what was last loaded or saved.
    bool HasUnsavedChanges() const;

public slots:
    void loadPicture();
    void resetPicture();
    void useFilter();
    void clearHistory();
    void resetRepeatCount();
    void addFilterToScript();
    void runScript();
    void deleteScriptStep();
    void clearScript();
    void loadScript();
    void saveScript();
    void openTitleMenu();
    void closeFromMenuImage();
    void minimizeFromTitleBar();
    void closeFromTitleBar();
    void minimizeFromMenu();
    void closeFromMenu();
    void showAbout();
    void onRepaintTimer();
    void undoStep();
    void redoStep();
    void goToHistoryLine(int row);
    // To the file last saved, or asks for a name as savePictureAs does.
    void savePicture();
    void savePictureAs();
    void exportHistogram();
    void exportBrightnessRun();
    void showZoomWindow();
    // Loads a picture as a drop, the command line and the recent list do: a
    // file that cannot be read leaves the open picture and all its state.
    bool OpenPictureFile(const QString& path);

public:
    // skinImage's mouse events, client coordinates.
    void onSkinMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void onSkinMouseMove(QPoint pos, QPoint globalPos);
    void onSkinMouseUp(Qt::MouseButton button, QPoint pos);

    void UpdateRunLabel();
    void AddHistoryEntry(unsigned index, int count);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // Closing by the window manager asks about unsaved changes too.
    void closeEvent(QCloseEvent* e) override;

private:
    void FormCreate();
    void BuildTitleBar();
    void BuildControls();
    void BuildScriptGroup();
    void BuildTree();
    void BuildPopup();
    void FillRecentMenu();
    void SetTabOrder();
    // Presents both frames as they stand, as the timer and paint events do.
    void BlitViews();
    void ScheduleRepaint();
    void ResetPictureAndHistory();
    void Perform_Calc();
    void Single_Filter();
    void Script_Filter();
    void RunProgressDialog();
    void OnCalcFinished();
    void ShowError(const std::exception& e);
    void EndProgram();
    // Undo, save and zoom (mainform_workbench.cpp).
    void BuildWorkbenchCommands();
    void StartUndoHistory();
    void RecordStep();
    void RestoreStep(const ravix::UndoState* state);
    void ShowHistoryLines(const std::vector<std::string>& lines, std::size_t active);
    void FeedZoomWindow();
    enum class FolderKind { Pictures, Scripts, Saves };
    QString AskOpenFile(FolderKind kind, const QString& filter, const QString& defaultSuffix);
    QString AskSaveFile(FolderKind kind, const QString& filter, const QString& defaultSuffix);
    bool WriteOrReport(const QString& path, const std::vector<std::uint8_t>& bytes);
    // The save dialog, then one question for the files that exist already;
    // No goes back to the dialog. False when the user cancels.
    bool AskFilesToWrite(const QString& filter, const ravix::gui::FilesWritten& filesFor, QStringList* files,
                         QString* chosenPattern);
    bool SaveCurrentPicture();
    bool SavePictureUnderNewName();
    bool WritePicture(const QString& path, const QString& chosenPattern);
    // Raw levels keep no size, so they are offered for 320 x 200 only.
    bool RawAllowed() const;
    // Asks "save changes?" when there are any; true when the command that
    // would lose them may go on (saved or discarded).
    bool MayDiscardPicture();
    // After a load, or a failed one that showed the loaded picture again:
    // nothing is unsaved, and nothing saved yet.
    void PictureLoadedFrom(const QString& path);

    ravix::Workspace& ws_;
    std::unique_ptr<ravix::gui::UiSeams> ownSeams_;
    ravix::gui::UiSeams* seams_;
    TAboutForm* aboutForm_ = nullptr;
    TProgressForm* progressForm_ = nullptr;
    ravix::Calculation calc_;
    bool calcRunning_ = false;
    unsigned runIndex_ = 0;
    int runCount_ = 0;
    std::atomic<int> latestProgress_{0};
    std::atomic<bool> progressPending_{false};
    std::atomic<bool> repaintPending_{false};
    bool shownOnce_ = false;
    bool movingWindow_ = false;
    QPoint movePressGlobal_;
    QPoint moveStartPos_;
    std::unique_ptr<ravix::gui::Settings> settings_;
    ravix::UndoHistory undo_;
    ravix::gui::TZoomWindow* zoom_ = nullptr;
    // What was last loaded or saved, and its file; the file and type a plain
    // save writes to (empty until the picture is saved).
    ravix::Picture cleanPicture_;
    QString loadedFile_;
    QString pictureFile_;
    QString savedPath_;
    QString savedPattern_;
    // The user has let the changes go; the close that quitting sends passes.
    bool quitConfirmed_ = false;
};
