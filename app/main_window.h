// The main window: the borderless window built by its layout (main_layout.h,
// with the table of control names) on the open document and its view. Its
// own events, paint and mouse are in main_window.cpp; what the commands of
// the action table (actions.h) do is in file_commands.cpp, run_commands.cpp,
// view_commands.cpp and help_commands.cpp, loading and saving off this
// thread in file_job.cpp.
#pragma once

#include <QList>
#include <QPoint>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/main_layout.h"
#include "app/ui_seams.h"
#include "core/workbench/preview.h"
#include "core/workbench/runner.h"
#include "core/workbench/script_edit.h"
#include "core/workbench/selection.h"
#include "core/workbench/undo_history.h"
#include "core/workbench/workspace.h"

class QAction;
class QTimer;
class HelpDialog;
class AboutDialog;
class ProgressDialog;

namespace ravix::gui {
class Settings;
class ZoomWindow;
}

class MainWindow : public QWidget, public ravix::ViewSurface, public ravix::CalcSink {
    Q_OBJECT
public:
    // Runs the creation steps (workspace set-up, palette). Without seams the
    // Qt dialogs are used.
    explicit MainWindow(ravix::Workspace& ws, ravix::gui::UiSeams* seams = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The About box and the progress dialog, created after this window.
    void AttachDialogs(AboutDialog* about, ProgressDialog* progress);

    // ViewSurface: Present* copy the frame now (this thread, FrameLock held);
    // FramesReady, from the worker, only posts the taking of the frames.
    void PresentPictureView() override;
    void PresentGraphView() override;
    void FramesReady() override;
    bool FrameWanted() override;
    // CalcSink: called on the worker thread, never waits.
    void Progress(int position) override;
    void Finished() override;

    int SelectedFilterIndex() const;
    bool CalculationRunning() const { return calcRunning_; }
    // A picture is being loaded or saved.
    bool FileJobRunning() const { return fileBusy_; }

    // The controls, for the tests; their object names are in main_layout.h.
    const ravix::gui::MainWindowLayout& Controls() const { return ui_; }

    ravix::UndoHistory& UndoSteps();
    ravix::gui::Settings& AppSettings() { return *settings_; }
    ravix::gui::ZoomWindow* zoomWindow() const { return zoom_; }
    // The help window, once a help command has opened it.
    HelpDialog* Help() const { return help_; }
    // Enables the popup's commands by what they can do now.
    void UpdateCommandStates();
    // The picture differs from what was last loaded or saved.
    bool HasUnsavedChanges() const;
    void UpdateRunLabel();
    // The status line's text for the cursor at a client point.
    void UpdateStatusLine();
    // A notice in the status line (at 640 x 480 over the name line) for
    // kNoticeSeconds on the seams' clock, or until the next step replaces it.
    void ShowNotice(const QString& text);
    static constexpr double kNoticeSeconds = 6;
    // Shows the picture as loaded, the current one, or both split.
    void ShowCompare(ravix::CompareMode mode);
    // Maximised and back, as a double click on the title bar does.
    void ToggleMaximised();
    // The selection, picture coordinates (none: the whole picture).
    std::optional<ravix::Region> Selection() const;
    void SetSelection(std::optional<ravix::Region> region);
    // The chosen filter's preview as shown; null when none is.
    std::shared_ptr<const ravix::Picture> ShownPreview() const;
    // The number of the newest preview asked for (0: none yet).
    std::uint64_t NewestPreview() const { return preview_ ? preview_->Newest() : 0; }
    // Waits until the preview asked for is computed or dropped (tests).
    void WaitForPreview();
    // The passes (script steps) the runs have started, each reported before
    // it works; a run that takes its preview starts none (tests).
    long long PassesStarted() const { return passesStarted_; }
    // A line "Name x N" at the end of the history.
    void AddHistoryEntry(unsigned index, int count);
    // What dropping the chosen script step at a point of the list's viewport
    // does (the drag itself is Qt's): false when nothing moved.
    bool DropScriptStep(QPoint at);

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
    // The script panel's edits (script_commands.cpp): the chosen step up or
    // down by one, its repeat count, and undo and redo of script edits.
    void moveScriptStep(int by);
    void setStepCount();
    void undoScriptEdit();
    void redoScriptEdit();
    // From the keyboard (F10, the Menu key, Alt+Space) its first item is active.
    void openTitleMenu(bool fromKeyboard = false);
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
    // The statistics of the selection, else of the picture, as a CSV.
    void exportStatistics();
    void exportBrightnessRun();
    void showZoomWindow();
    // Help: the chosen filter's description, the keys, the documentation.
    void showFilterDescription();
    void showKeys();
    void openDocumentation();
    // The keys go to the tree's search field.
    void findFilter();
    // Stops the load or save under way: nothing of it is kept.
    void cancelFileJob();
    // Loads a picture as a drop, the command line and the recent list do: a
    // file that cannot be read leaves the open picture and all its state.
    bool OpenPictureFile(const QString& path);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    // Closing by the window manager asks about unsaved changes too.
    void closeEvent(QCloseEvent* e) override;

private:
    void ConnectCommands();
    void ConnectTableCommands();
    void ConnectPanels();
    // The list's drops reorder, Ctrl+Z and the redo keys in it edit the script.
    void ConnectScriptPanel();
    bool ScriptPanelEvent(QObject* watched, QEvent* e);
    // The list made again from the steps, `chosen` selected (none when out of range).
    void ShowScript(int chosen);
    int ChosenScriptStep() const;
    // Runs `work` on a thread of its own while this window answers, `text`
    // and Cancel in the status line; false when cancelled. What `work`
    // throws is thrown here.
    bool RunFileJob(const QString& text, const std::function<void(const std::atomic<bool>& cancelled)>& work,
                    bool cancellable = true);
    void ShowFileJob(const QString& text);
    // A run or a file job is under way: the picture must not change.
    bool Busy() const { return calcRunning_ || fileBusy_; }
    // Lays the controls out for the window's size and the splitters.
    void ArrangeControls();
    void RememberNormalGeometry();
    bool CanRun(ravix::gui::EnabledWhen when) const;
    void AttachToWorkspace();
    void FillRecentMenu();
    // skinImage's mouse events, client coordinates: window drag or line tool.
    void onSkinMouseDown(Qt::MouseButton button, QPoint pos, QPoint globalPos);
    void onSkinMouseMove(QPoint pos, QPoint globalPos);
    void onSkinMouseUp(Qt::MouseButton button, QPoint pos);
    void onSkinDoubleClick(Qt::MouseButton button, QPoint pos);
    void onWheel(QPoint pos, int steps);
    // A press that makes, moves or resizes the selection (the rectangle
    // tool, or Shift); false when the line tool takes it.
    bool StartSelectionDrag(Qt::MouseButton button, QPoint pos);
    void FollowSelectionDrag(QPoint pos);
    // The graph's statistics line counts the selection's pixels (read on the
    // window's thread, so only while no run changes the picture).
    void UpdateSelectionStatistics();
    // Over a handle or the inside of the selection, with the rectangle tool
    // on, the cursor shows what a press does; false elsewhere.
    bool ShowSelectionCursor(QPoint pos);
    // A window larger than 640 x 480 previews the filter chosen with its
    // count (in the selection); the classic window shows none.
    void UpdatePreview();
    // The preview goes: before the picture changes, and on Escape.
    void DropPreview();
    // After a zoom, pan or resize: a preview again when the view now shows
    // pixels it did not compute; none at 640 x 480.
    void PreviewFollowsView();
    // How the view shows the current picture now.
    ravix::ViewMapping ShownMapping() const;
    // The picture pixels the view shows now.
    ravix::Region VisibleNow() const;
    // The view shows the current picture again (no worker touched).
    void HidePreview();
    void OnPreviewDone(std::uint64_t job, std::shared_ptr<const ravix::Picture> picture);
    // Escape: the preview if one is wanted, else the selection.
    void escapePressed();
    // Select none, or the whole picture.
    void selectNone();
    void selectAll();
    void onViewKey(int key, bool pressed);
    // Shows the view again after a zoom, pan, resize or comparison change;
    // while a worker runs its next render does.
    void RefreshPictureView();
    // The view drawn at the pixels of the screen the window is on now.
    void UpdateViewDensity();
    void ResizeByDrag(QPoint globalPos);
    // Presents both frames as they stand, as the timer and paint events do.
    void BlitViews();
    void ScheduleRepaint();
    // On this thread: the frames a worker handed over, into the views.
    void TakeWorkerFrames();
    // The history list shows the document's history model.
    void ShowHistory();
    void ResetPictureAndHistory();
    void StartRun(ravix::RunKind kind);
    void StartFilterRun(std::shared_ptr<const ravix::Picture> result);
    // The preview shown when it is what the filter run would give, else null.
    std::shared_ptr<const ravix::Picture> PreviewOfTheRun() const;
    void StartScriptRun();
    void RunProgressDialog();
    // The bar and its text before pass (or step) `position`.
    void ShowProgress(int position);
    void OnCalcFinished();
    // The error box with the file it is about named below the error.
    void ShowFileError(const std::exception& e, const QString& path);
    void EndProgram();
    void RecordStep();
    void RestoreStep(const ravix::UndoState* state);
    void FeedZoomWindow();
    enum class FolderKind { Pictures, Scripts, Saves };
    QString AskOpenFile(FolderKind kind, const QString& filter, const QString& defaultSuffix);
    QString AskSaveFile(FolderKind kind, const QString& filter, const QString& defaultSuffix);
    bool WriteOrReport(const QString& path, const std::vector<std::uint8_t>& bytes);
    // The save dialog, then one question for the files that exist already;
    // No goes back to the dialog. False when the user cancels.
    bool AskFilesToWrite(const QString& filter, const ravix::gui::FilesWritten& filesFor, QStringList* files,
                         QString* chosenPattern, const QString& proposedName = QString());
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
    void ForgetIfGone(const QString& path);
    void FitNewPicture();

    ravix::Workspace& ws_;
    ravix::gui::MainWindowLayout ui_;
    std::unique_ptr<ravix::gui::UiSeams> ownSeams_;
    ravix::gui::UiSeams* seams_;
    AboutDialog* about_ = nullptr;
    HelpDialog* help_ = nullptr;  // made when first asked for
    // Where the splitters are wanted, and where they stood when a drag began.
    ravix::gui::PanelSplits splits_;
    // The geometry maximising or full screen left (at the start the last
    // session's), and the last two while neither.
    QRect normalGeometry_, lastNormal_, beforeLastNormal_;
    ravix::gui::PanelSplits dragStartSplits_;
    ProgressDialog* progress_ = nullptr;
    QTimer* repaintTimer_ = nullptr;
    ravix::Calculation calc_;
    bool calcRunning_ = false;
    bool fileBusy_ = false;
    std::atomic<bool> fileJobCancelled_{false};
    unsigned runIndex_ = 0;
    int runCount_ = 0;
    std::atomic<int> latestProgress_{0};
    std::atomic<long long> passesStarted_{0};
    std::atomic<bool> progressPending_{false};
    std::atomic<bool> repaintPending_{false};
    std::atomic<bool> framesPending_{false};
    bool shownOnce_ = false;
    bool screenWatched_ = false;  // the window's screenChanged is connected
    bool movingWindow_ = false;
    // What a press on the skin started besides the line tool.
    enum class Drag { None, Pan, Divider, Resize };
    Drag drag_ = Drag::None;
    std::optional<ravix::SelectionDrag> selectionDrag_;
    std::unique_ptr<ravix::PreviewWorker> preview_;
    bool previewWanted_ = false;
    // A preview is computed or shown, of this area (none: the whole picture).
    bool previewJob_ = false;
    std::optional<ravix::Region> previewArea_;
    ravix::Step previewStep_;  // the filter and times of the preview asked for
    QPoint dragLast_;
    int resizeEdges_ = 0;
    QRect resizeStartGeometry_;
    bool spaceHeld_ = false;
    bool spacePanned_ = false;
    ravix::CompareMode compareBeforeHold_ = ravix::CompareMode::Current;
    bool holdingLoaded_ = false;
    QPoint cursor_{-1, -1};  // last client point over the skin
    QPoint movePressGlobal_;
    QPoint moveStartPos_;
    std::unique_ptr<ravix::gui::Settings> settings_;
    ravix::gui::ZoomWindow* zoom_ = nullptr;
    std::unique_ptr<ravix::gui::ZoomWindow> zoomOwner_;
    // Waits out a double click before the title menu opens.
    QTimer* titleMenuDelay_ = nullptr;
    // The recent pictures' Ctrl+digit keys, on the window.
    QList<QAction*> recentKeys_;
    int progressTotal_ = 0;
    double progressStart_ = 0;  // the seams' clock when the run began
    QString notice_;            // the notice shown, empty when none
    double noticeSince_ = 0;    // the seams' clock when it came
    void StartNotice(const QString& text);
    void EndNotice();
    void PlaceNoticeLine();
    // The user has let the changes go; the close that quitting sends passes.
    bool quitConfirmed_ = false;
    // The script's steps and their own undo, over ws_'s entries.
    ravix::ScriptEditor script_{ws_};
};
