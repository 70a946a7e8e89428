// The open document without a window: its history as a model, the steps
// recorded into undo and restored from it, and the frames a render builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/workbench/runner.h"
#include "support/test_util.h"

namespace ravix {
namespace {

using test::MakeWorkspace;

std::vector<std::string> Texts(const HistoryModel& h) {
    std::vector<std::string> texts;
    for (const HistoryModel::Line& l : h.Lines()) texts.push_back(l.text + (l.greyed ? " (greyed)" : ""));
    return texts;
}

using Lines = std::vector<std::string>;

TEST(HistoryModel, AppendShowClearAndTheListener) {
    HistoryModel h;
    int changes = 0;
    h.SetListener([&] { ++changes; });
    h.Append("Blur x 3");
    h.Show({"Blur x 3", "Lighten x 1", "Darken x 2"}, 1);
    EXPECT_EQ(Texts(h), (Lines{"Blur x 3", "Lighten x 1 (greyed)", "Darken x 2 (greyed)"}));
    EXPECT_EQ(h.ActiveTexts(), (Lines{"Blur x 3"}));
    // A run after an undo adds its line after the greyed ones, as the list did.
    h.Append("Sharpen x 1");
    EXPECT_EQ(h.ActiveTexts(), (Lines{"Blur x 3", "Sharpen x 1"}));
    h.Clear();
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(changes, 4);
}

// Runs filter `index` once on the document as the window's worker does and
// records the step with its history line.
void RunAndRecord(Workspace& ws, unsigned index) {
    const Step step{index, 1};
    RunSteps(ws.CurrentPicture, {&step, 1}, ws.Buffers);
    ws.History.Append(HistoryEntryText(index, 1));
    RecordStep(ws);
}

TEST(DocumentSteps, RecordUndoRedoAndGoTo) {
    auto ws = MakeWorkspace();
    ws->LoadedPicture.fill(10);
    ws->PictureLoaded = true;
    ResetPicture(*ws);
    StartUndo(*ws);
    RunAndRecord(*ws, 5);  // Lighten: 11
    RunAndRecord(*ws, 5);  // 12
    EXPECT_EQ(ws->History.ActiveTexts(), (Lines{"Lighten x 1", "Lighten x 1"}));

    ws->BrightnessRunShown = true;
    RestoreStep(*ws, ws->Undo.Undo());
    EXPECT_EQ(ws->CurrentPicture[0], 11);
    EXPECT_FALSE(ws->BrightnessRunShown);
    EXPECT_EQ(Texts(ws->History), (Lines{"Lighten x 1", "Lighten x 1 (greyed)"}));
    EXPECT_EQ(ws->HistogramCounts[11], kPixels);  // rendered with the histogram

    // A new step drops what could have been redone, in the model too.
    RunAndRecord(*ws, 6);  // Darken: 10
    EXPECT_EQ(Texts(ws->History), (Lines{"Lighten x 1", "Darken x 1"}));
    EXPECT_FALSE(ws->Undo.CanRedo());

    RestoreStep(*ws, ws->Undo.GoTo(0));
    EXPECT_EQ(ws->CurrentPicture[0], 11);
    RestoreStep(*ws, ws->Undo.Redo());
    EXPECT_EQ(ws->CurrentPicture[0], 10);
    RestoreStep(*ws, nullptr);  // nothing to redo: nothing changes
    EXPECT_EQ(ws->CurrentPicture[0], 10);
}

TEST(DocumentSteps, NothingIsRecordedWithoutAPicture) {
    auto ws = MakeWorkspace();
    ws->History.Append("Blur x 1");
    RecordStep(*ws);
    EXPECT_EQ(ws->Undo.StateCount(), 0u);
    EXPECT_EQ(Texts(ws->History), (Lines{"Blur x 1"}));
}

struct NoSurface : ViewSurface {
    void PresentPictureView() override {}
    void PresentGraphView() override {}
};

// A window shows a larger picture through its scaled copy alone; without a
// window (`render`) the whole display frame is built.
TEST(DocumentFrames, AWindowGetsNoWholeFrameOfALargePicture) {
    for (bool window : {true, false}) {
        SCOPED_TRACE(window);
        auto ws = MakeWorkspace();
        test::UseGreyRamp(*ws);
        NoSurface surface;
        if (window) ws->ViewDC = &surface;
        ws->LoadedPicture = Picture(1000, 700);
        ws->LoadedPicture.fill(200);
        ResetPicture(*ws);
        ASSERT_EQ(ShownViewFrame(*ws), ws->ScaledFrame.data());
        EXPECT_EQ(ws->ScaledFrame[0], ws->GreyLut[200]);
        EXPECT_EQ(ws->DisplayWidth, window ? kDisplayWidth : 1000);
        EXPECT_EQ(ws->DisplayFrame.size(), window ? std::size_t{kDisplayWidth * kDisplayHeight} : 1000u * 740u);

        // Back to 320 x 200: the window shows the display frame again.
        ws->LoadedPicture = Picture(kWidth, kHeight);
        ws->LoadedPicture.fill(9);
        ResetPicture(*ws);
        ASSERT_EQ(ShownViewFrame(*ws), ws->DisplayFrame.data());
        EXPECT_EQ(ws->DisplayFrame[0], ws->GreyLut[9]);
        EXPECT_EQ(ws->DisplayFrame[kPixels], 0);
    }
}

}  // namespace
}  // namespace ravix
