// The script panel's steps: moves, repeat counts, undo and redo, and the
// .OMS bytes the edited scripts save as.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_util.h"
#include "core/workbench/script_edit.h"

namespace ravix {
namespace {

constexpr std::uint16_t kBlur = 0, kLaplace = 1, kLighten = 5;

class ScriptEditing : public ::testing::Test {
protected:
    std::vector<std::uint16_t> Entries() const { return {ws_->ScriptSteps, ws_->ScriptSteps + ws_->ScriptLength}; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const ScriptStep& s : editor_.Steps()) texts.push_back(ScriptStepText(s));
        return texts;
    }

    std::unique_ptr<Workspace> ws_ = test::MakeWorkspace();
    ScriptEditor editor_{*ws_};
};

using TextList = std::vector<std::string>;
using EntryList = std::vector<std::uint16_t>;

TEST_F(ScriptEditing, RepeatCountIsThatManyEntriesInARow) {
    for (unsigned index : {kBlur, kLaplace}) ASSERT_TRUE(editor_.Append(index));
    ASSERT_TRUE(editor_.SetCount(0, 3));
    EXPECT_EQ(Texts(), (TextList{"Blur x 3", "Laplace"}));
    EXPECT_EQ(Entries(), (EntryList{kBlur, kBlur, kBlur, kLaplace}));
    EXPECT_FALSE(editor_.SetCount(0, 3));  // no change, no undo step
    EXPECT_FALSE(editor_.SetCount(0, 0));
    EXPECT_FALSE(editor_.SetCount(2, 2));
    ASSERT_TRUE(editor_.SetCount(0, 1));
    EXPECT_EQ(Entries(), (EntryList{kBlur, kLaplace}));
}

TEST_F(ScriptEditing, MovesCarryTheWholeStep) {
    for (unsigned index : {kBlur, kLaplace, kLighten}) ASSERT_TRUE(editor_.Append(index));
    ASSERT_TRUE(editor_.SetCount(1, 2));
    ASSERT_TRUE(editor_.Move(1, 0));
    EXPECT_EQ(Entries(), (EntryList{kLaplace, kLaplace, kBlur, kLighten}));
    ASSERT_TRUE(editor_.Move(0, 2));
    EXPECT_EQ(Texts(), (TextList{"Blur", "Lighten", "Laplace x 2"}));
    EXPECT_FALSE(editor_.Move(2, 3));  // past the end
    EXPECT_FALSE(editor_.Move(-1, 0));
    EXPECT_FALSE(editor_.Move(1, 1));
    EXPECT_FALSE(editor_.CanRedo());
}

TEST_F(ScriptEditing, DeleteClearAndMoveUndoAndRedo) {
    for (unsigned index : {kBlur, kLaplace, kLighten}) ASSERT_TRUE(editor_.Append(index));
    ASSERT_TRUE(editor_.SetCount(0, 3));
    const EntryList whole{kBlur, kBlur, kBlur, kLaplace, kLighten};
    ASSERT_TRUE(editor_.Remove(0));
    EXPECT_EQ(Entries(), (EntryList{kLaplace, kLighten}));
    ASSERT_TRUE(editor_.Undo());
    EXPECT_EQ(Entries(), whole);
    EXPECT_EQ(Texts(), (TextList{"Blur x 3", "Laplace", "Lighten"}));
    ASSERT_TRUE(editor_.Redo());
    EXPECT_EQ(Entries(), (EntryList{kLaplace, kLighten}));
    ASSERT_TRUE(editor_.Undo());

    ASSERT_TRUE(editor_.Clear());
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(editor_.Clear());  // already empty: nothing to undo later
    ASSERT_TRUE(editor_.Undo());
    EXPECT_EQ(Texts(), (TextList{"Blur x 3", "Laplace", "Lighten"}));

    ASSERT_TRUE(editor_.Move(2, 0));
    EXPECT_EQ(Entries(), (EntryList{kLighten, kBlur, kBlur, kBlur, kLaplace}));
    ASSERT_TRUE(editor_.Undo());
    EXPECT_EQ(Entries(), whole);
    // A new edit after an undo drops what could have been redone.
    ASSERT_TRUE(editor_.Remove(2));
    EXPECT_FALSE(editor_.Redo());
    // Back through every edit to the empty script.
    while (editor_.Undo()) {
    }
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ScriptEditing, UndoKeepsTheLatestEditsOnly) {
    const int edits = static_cast<int>(ScriptEditor::kUndoDepth) + 5;
    for (int k = 0; k < edits; ++k) ASSERT_TRUE(editor_.Append(kLighten));
    int undone = 0;
    while (editor_.Undo()) ++undone;
    EXPECT_EQ(undone, static_cast<int>(ScriptEditor::kUndoDepth));
    EXPECT_EQ(ws_->ScriptLength, 5);  // the first five appends are kept
}

TEST_F(ScriptEditing, LoadedEntriesAreAStepEachAndUndoable) {
    ASSERT_TRUE(editor_.Append(kLighten));
    const EntryList read{kBlur, kBlur, kLaplace, kBlur};
    editor_.Replace(read);
    EXPECT_EQ(Texts(), (TextList{"Blur", "Blur", "Laplace", "Blur"}));
    EXPECT_EQ(Entries(), read);
    ASSERT_TRUE(editor_.Undo());
    EXPECT_EQ(Texts(), (TextList{"Lighten"}));
}

TEST_F(ScriptEditing, EntriesChangedBehindTheEditorAreAStepEach) {
    ASSERT_TRUE(editor_.Append(kBlur));
    ASSERT_TRUE(editor_.SetCount(0, 2));
    ASSERT_TRUE(AppendScriptStep(*ws_, kLaplace));
    EXPECT_EQ(Texts(), (TextList{"Blur", "Blur", "Laplace"}));
}

TEST_F(ScriptEditing, TheCapacityHoldsForCountsAndAppends) {
    ASSERT_TRUE(editor_.Append(kBlur));
    EXPECT_FALSE(editor_.SetCount(0, static_cast<int>(kMaxScriptSteps) + 1));
    ASSERT_TRUE(editor_.SetCount(0, static_cast<int>(kMaxScriptSteps)));
    EXPECT_FALSE(editor_.Append(kLaplace));
    EXPECT_EQ(ws_->ScriptLength, kMaxScriptSteps);
}

TEST_F(ScriptEditing, DeletingAndClearingLeaveTheEntriesPastTheEndAsTheClassicCommandsDo) {
    // The entries past ScriptLength are never read, but a step of count 1
    // behaves exactly as RemoveScriptStep and ClearScript.
    for (unsigned index : {kBlur, kLaplace, kLighten}) ASSERT_TRUE(editor_.Append(index));
    ASSERT_TRUE(editor_.Remove(0));
    EXPECT_EQ((EntryList{ws_->ScriptSteps, ws_->ScriptSteps + 3}), (EntryList{kLaplace, kLighten, kLighten}));
    ASSERT_TRUE(editor_.Clear());
    EXPECT_EQ(ws_->ScriptSteps[0], kLaplace);
}

// The bytes an edited script saves as: count, then every entry.
TEST_F(ScriptEditing, SavedBytesForATableOfScripts) {
    struct Case {
        const char* name;
        std::function<void(ScriptEditor&)> edit;
        test::Bytes bytes;
    };
    const std::vector<Case> cases = {
        {"empty", [](ScriptEditor&) {}, {0, 0}},
        {"Blur x 3",
         [](ScriptEditor& e) {
             e.Append(kBlur);
             e.SetCount(0, 3);
         },
         {3, 0, 0, 0, 0, 0, 0, 0}},
        {"Blur, Laplace, Blur", [](ScriptEditor& e) { for (unsigned i : {kBlur, kLaplace, kBlur}) e.Append(i); },
         {3, 0, 0, 0, 1, 0, 0, 0}},
        {"Laplace x 2 moved before Blur",
         [](ScriptEditor& e) {
             e.Append(kBlur);
             e.Append(kLaplace);
             e.SetCount(1, 2);
             e.Move(1, 0);
         },
         {3, 0, 1, 0, 1, 0, 0, 0}},
        {"cleared, undone",
         [](ScriptEditor& e) {
             e.Append(kLighten);
             e.Clear();
             e.Undo();
         },
         {1, 0, 5, 0}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = test::MakeWorkspace();
        ScriptEditor editor(*ws);
        c.edit(editor);
        const std::string path = dir.Path("S.OMS");
        WriteScriptFile(*ws, path);
        EXPECT_EQ(test::TempDir::Read(path), c.bytes);
    }
}

}  // namespace
}  // namespace ravix
