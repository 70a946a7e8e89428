// Undo and redo over a table of command sequences: what each step restores,
// what the history list shows (and greys), and the memory budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/workbench/undo_history.h"

namespace ravix {
namespace {

constexpr std::size_t kPictureBytes = 16 * 16;

// Picture number n: every level n, so a restored picture names its state.
Picture Pic(int n) {
    Picture p(16, 16);
    p.fill(static_cast<Picture::Byte>(n));
    return p;
}

// The workbench as the history sees it: a picture, its lines, and the
// numbering of pictures as steps make new ones.
struct Bench {
    UndoHistory history;
    int picture = 0;
    std::vector<std::string> lines;
    int next = 1;
    bool lastRestored = true;

    explicit Bench(std::size_t budget) : history(budget) { history.Reset(Pic(0), {}); }

    void Restore(const UndoState* s) {
        lastRestored = s != nullptr;
        if (!s) return;
        picture = s->picture[0];
        lines = s->lines;
    }
    void Do(const std::string& command) {
        if (command.rfind("run ", 0) == 0) {  // a run (finished or aborted) adds its line
            picture = next++;
            lines.push_back(command.substr(4));
            history.Push(Pic(picture), lines);
        } else if (command == "script") {  // adds no line
            picture = next++;
            history.Push(Pic(picture), lines);
        } else if (command == "reset") {
            picture = 0;
            lines.clear();
            history.Push(Pic(0), lines);
        } else if (command == "undo") {
            Restore(history.Undo());
        } else if (command == "redo") {
            Restore(history.Redo());
        } else if (command.rfind("click ", 0) == 0) {
            Restore(history.GoTo(std::stoul(command.substr(6))));
        } else {
            FAIL() << command;
        }
    }
};

std::string Join(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
}

struct Case {
    const char* name;
    std::size_t budget;
    std::vector<std::string> commands;
    int picture;                // level of the restored picture
    const char* lines;          // the present state's lines
    const char* shown;          // what the list shows, greyed ones included
    bool canUndo, canRedo;
    std::size_t states;
};

constexpr std::size_t kBig = UndoHistory::kDefaultBudget;

const Case kCases[] = {
    {"RunRunUndoRunRedo", kBig, {"run a", "run b", "undo", "run c", "redo"}, 3, "a,c", "a,c", true, false, 3},
    {"UndoTwiceThenRedo", kBig, {"run a", "run b", "undo", "undo", "redo"}, 1, "a", "a,b", true, true, 3},
    {"UndoAtStartDoesNothing", kBig, {"undo"}, 0, "", "", false, false, 1},
    {"RedoAtTipDoesNothing", kBig, {"run a", "redo"}, 1, "a", "a", true, false, 2},
    {"AbortedRunIsOneStep", kBig, {"run a", "run aborted", "undo"}, 1, "a", "a,aborted", true, true, 3},
    {"ResetThenUndo", kBig, {"run a", "run b", "reset", "undo"}, 2, "a,b", "a,b", true, true, 4},
    {"ResetThenUndoThenRedo", kBig, {"run a", "reset", "undo", "redo"}, 0, "", "", true, false, 3},
    {"ScriptIsOneStep", kBig, {"run a", "script", "undo"}, 1, "a", "a", true, true, 3},
    {"ClickGoesBackToThatRun", kBig, {"run a", "run b", "run c", "click 0"}, 1, "a", "a,b,c", true, true, 4},
    {"ClickForwardAgain", kBig, {"run a", "run b", "run c", "click 0", "click 2"}, 3, "a,b,c", "a,b,c", true, false,
     4},
    {"ClickPicksTheRunNotTheScriptAfterIt", kBig, {"run a", "script", "run b", "click 0"}, 1, "a", "a,b", true, true,
     4},
    {"NewRunAfterClickDropsGreyedLines", kBig, {"run a", "run b", "click 0", "run c"}, 3, "a,c", "a,c", true, false,
     3},
    {"ClickBeyondTheListDoesNothing", kBig, {"run a", "click 5"}, 1, "a", "a", true, false, 2},
    {"BudgetDropsTheOldest", 3 * kPictureBytes, {"run a", "run b", "run c", "undo", "undo", "undo"}, 1, "a", "a,b,c",
     false, true, 3},
    {"BudgetOfOneStep", 2 * kPictureBytes, {"run a", "run b", "undo", "undo"}, 1, "a", "a,b", false, true, 2},
    {"BudgetBelowOneStep", kPictureBytes + kPictureBytes / 2, {"run a", "run b", "undo"}, 2, "a,b", "a,b", false,
     false, 1},
    {"BudgetBelowOnePicture", kPictureBytes - 1, {"run a", "run b", "undo", "redo"}, 2, "a,b", "", false, false, 0},
    {"ClickOnADroppedStepDoesNothing", 2 * kPictureBytes, {"run a", "run b", "run c", "click 0"}, 3, "a,b,c", "a,b,c",
     true, false, 2},
};

class UndoSequence : public ::testing::TestWithParam<Case> {};

TEST_P(UndoSequence, RestoresPictureLinesAndViewState) {
    const Case& c = GetParam();
    Bench b(c.budget);
    for (const auto& cmd : c.commands) b.Do(cmd);
    EXPECT_EQ(b.picture, c.picture);
    EXPECT_EQ(Join(b.lines), c.lines);
    EXPECT_EQ(Join(b.history.ShownLines()), c.shown);
    if (b.history.StateCount() > 0) EXPECT_EQ(b.history.ActiveLines(), b.lines.size());
    EXPECT_EQ(b.history.CanUndo(), c.canUndo);
    EXPECT_EQ(b.history.CanRedo(), c.canRedo);
    EXPECT_EQ(b.history.StateCount(), c.states);
    EXPECT_EQ(b.history.BytesUsed(), c.states * kPictureBytes);
    EXPECT_LE(b.history.BytesUsed(), c.budget);
}

INSTANTIATE_TEST_SUITE_P(Table, UndoSequence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoHistory, ResetStartsAfresh) {
    UndoHistory h;
    h.Reset(Pic(0), {});
    h.Push(Pic(1), {"a"});
    h.Reset(Pic(7), {});
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.BytesUsed(), kPictureBytes);
    EXPECT_EQ(h.Undo(), nullptr);
}

TEST(UndoHistory, ClearedHistoryLinesDropTheRedoSteps) {
    UndoHistory h;
    h.Reset(Pic(0), {});
    h.Push(Pic(1), {"a"});
    h.Push(Pic(2), {"a", "b"});
    h.Undo();
    h.ReplaceLines({});
    EXPECT_FALSE(h.CanRedo());
    EXPECT_TRUE(h.ShownLines().empty());
    const UndoState* s = h.Undo();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->picture, Pic(0));
}

TEST(UndoHistory, LoweringTheBudgetDropsTheOldestFirst) {
    UndoHistory h;
    h.Reset(Pic(0), {});
    for (int i = 1; i <= 4; ++i) h.Push(Pic(i), {});
    h.SetBudget(2 * kPictureBytes);
    EXPECT_EQ(h.StateCount(), 2u);
    const UndoState* s = h.Undo();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->picture, Pic(3));
    EXPECT_FALSE(h.CanUndo());
}

}  // namespace
}  // namespace ravix
