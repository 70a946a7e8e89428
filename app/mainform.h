// The borderless main window with its skin, title bar and every control.
#pragma once

#include <QLabel>
#include <QPoint>
#include <QWidget>
#include <atomic>
#include <memory>

#include "runner/runner.h"
#include "runner/undo_history.h"
#include "workspace/workspace.h"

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
class UiSeams;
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

// Image1: the skin under everything, with the two views drawn into it.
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

    // Controls, named as the form shows them.
    TSkinImage* Image1;
    TPicture* TitleBar;
    QLabel* Label2;
    TPicture* MiniImg;
    TPicture* CloseImg;
    TPicture* TitleImg;
    TPicture* PasteImg;
    QListWidget* FilterList;
    QPushButton* LoadFileBtn;
    QListWidget* FHist;
    QPushButton* ResetBtn;
    QPushButton* UseFilterBtn;
    QSpinBox* FilterTimes;
    QPushButton* ClearHistBtn;
    QFrame* Panel1;
    QTreeWidget* TreeView1;
    QLabel* LoadedName;
    QGroupBox* GroupBox1;
    QListWidget* Script;
    QPushButton* RunScriptBtn;
    QPushButton* LoadScriptBtn;
    QPushButton* SaveScriptBtn;
    QPushButton* EraseScriptbtn;
    QCheckBox* ScriptReset;
    QPushButton* ClrScriptBtn;
    QMenu* TitlePopup;
    QAction* Minimieren1;
    QAction* N1;
    QAction* Close1;
    QAction* About1;
    QAction* OpenPicture1;
    QAction* UseFilter1;
    QMenu* RecentMenu;
    QTimer* Timer1;
    // The workbench's own commands, in the popup after the items above.
    QAction* UndoItem = nullptr;
    QAction* RedoItem = nullptr;
    QAction* SavePictureItem = nullptr;
    QAction* ExportHistogramItem = nullptr;
    QAction* ExportRunItem = nullptr;
    QAction* ZoomItem = nullptr;

    ravix::UndoHistory& UndoSteps() { return undo_; }
    ravix::gui::Settings& AppSettings() { return *settings_; }
    ravix::gui::TZoomWindow* ZoomWindow() const { return zoom_; }
    // Enables the popup's commands by what they can do now.
    void UpdateCommandStates();

public slots:
    void LoadFileBtnClick();
    void ResetBtnClick();
    void UseFilterBtnClick();
    void ClearHistBtnClick();
    void TreeView1Click();
    void TreeView1DblClick();
    void RunScriptBtnClick();
    void EraseScriptbtnClick();
    void ClrScriptBtnClick();
    void LoadScriptBtnClick();
    void SaveScriptBtnClick();
    void TitleImgClick();
    void TitleImgDblClick();
    void MiniImgClick();
    void CloseImgClick();
    void Minimieren1Click();
    void Close1Click();
    void About1Click();
    void Timer1Timer();
    void UndoClick();
    void RedoClick();
    void HistoryLineClick(int row);
    void SavePictureClick();
    void ExportHistogramClick();
    void ExportRunClick();
    void ZoomClick();
    // Loads a picture as a drop, the command line and the recent list do: a
    // file that cannot be read leaves the open picture and all its state.
    bool OpenPictureFile(const QString& path);

public:
    // Image1's mouse events, client coordinates.
    void Image1MouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void Image1MouseMove(QPoint pos, QPoint globalPos);
    void Image1MouseUp(Qt::MouseButton button, QPoint pos);

    void UpdateRunLabel();
    void AddHistoryEntry(unsigned index, int count);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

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
    QString AskSaveFile(FolderKind kind, const QString& filter, const QString& defaultSuffix,
                        QString* chosenPattern = nullptr);
    bool WriteOrReport(const QString& path, const std::vector<std::uint8_t>& bytes);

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
};
