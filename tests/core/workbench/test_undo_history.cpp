// Undo and redo over a table of command sequences: what each step restores,
// what the history list shows (and greys), and the memory budget.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/workbench/undo_history.h"

namespace ravix {
namespace {

// One byte per pixel, 256 in all. The budgets below are multiples of this, so they read as a
// number of pictures.
constexpr std::size_t kPictureBytes = 16 * 16;

// Picture number n: every level n, so a restored picture names its state.
Picture Pic(int n) {
    // All of these pictures have the same size, so each state costs the history the same.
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
    // Never goes back, not even on undo or reset, so a number is not used twice: after "run a",
    // "run b", "undo", the next run makes picture 3, not 2.
    int next = 1;
    bool lastRestored = true;

    // `spill`: every state but the one just restored waits in the file.
    explicit Bench(std::size_t budget, bool spill = false) : history(budget) {
        // Must come before Reset, so that the starting state can go to the file as well.
        if (spill) history.SpillTo(0, UndoHistory::FileBudgetFor(budget));
        // The starting picture is itself a state, which is why the table counts one state more
        // than the steps taken.
        history.Reset(Pic(0), {});
    }

    // Null means there was no step to take; the picture and lines then stay as they were, as the
    // table's "DoesNothing" rows expect.
    void Restore(const UndoState* s) {
        lastRestored = s != nullptr;
        if (!s) return;
        // The picture is one flat level, so its first pixel is enough to tell its number.
        picture = s->picture[0];
        lines = s->lines;
    }
    void Do(const std::string& command) {
        if (command.rfind("run ", 0) == 0) {  // a run (finished or aborted) adds its line
            picture = next++;
            lines.push_back(command.substr(4));
            // Pushed after the line is added: a state holds the bench as it is after the step, not
            // before it.
            history.Push(Pic(picture), lines);
        } else if (command == "script") {  // adds no line
            picture = next++;
            history.Push(Pic(picture), lines);
        } else if (command == "reset") {
            // A reset is a step like a run, pushed with picture 0 and no lines, so undo brings the
            // earlier lines back.
            picture = 0;
            lines.clear();
            history.Push(Pic(0), lines);
        } else if (command == "undo") {
            Restore(history.Undo());
        } else if (command == "redo") {
            Restore(history.Redo());
        } else if (command.rfind("click ", 0) == 0) {
            // The number counts the shown lines from 0, so "click 0" goes to the state after the
            // first run, not to the starting state.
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
    // In bytes of picture; the lines are not counted.
    std::size_t budget;
    std::vector<std::string> commands;
    int picture;                // level of the restored picture
    const char* lines;          // the present state's lines
    const char* shown;          // what the list shows, greyed ones included
    bool canUndo, canRedo;
    // States held at the end, the present one and those open to redo included.
    std::size_t states;
};

constexpr std::size_t kBig = UndoHistory::kDefaultBudget;

// In the first row, "undo" returns to picture 1 and "run c" makes picture 3 in place of picture 2,
// so "redo" finds nothing and three states remain: 0, 1 and 3. With room for three pictures, three
// runs drop picture 0, and the third "undo" stops at picture 1. With 384 bytes only the present
// state fits. With 255 none does: the history shows no lines, while the bench keeps its own "a,b".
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
    // With no state held there is no present one whose lines could be counted, as in the row whose
    // budget is below one picture.
    if (b.history.StateCount() > 0) EXPECT_EQ(b.history.ActiveLines(), b.lines.size());
    EXPECT_EQ(b.history.CanUndo(), c.canUndo);
    EXPECT_EQ(b.history.CanRedo(), c.canRedo);
    EXPECT_EQ(b.history.StateCount(), c.states);
    // Nothing is spilled here, so each state held costs exactly one picture in memory.
    EXPECT_EQ(b.history.BytesUsed(), c.states * kPictureBytes);
    EXPECT_LE(b.history.BytesUsed(), c.budget);
}

// The case names become part of the test names, so googletest needs them unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, UndoSequence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UndoHistory, ResetStartsAfresh) {
    UndoHistory h;
    h.Reset(Pic(0), {});
    h.Push(Pic(1), {"a"});
    h.Reset(Pic(7), {});
    EXPECT_FALSE(h.CanUndo());
    EXPECT_FALSE(h.CanRedo());
    // One picture's worth: the two states from before the second Reset are gone.
    EXPECT_EQ(h.BytesUsed(), kPictureBytes);
    EXPECT_EQ(h.Undo(), nullptr);
}

TEST(UndoHistory, ClearedHistoryLinesDropTheRedoSteps) {
    UndoHistory h;
    h.Reset(Pic(0), {});
    h.Push(Pic(1), {"a"});
    h.Push(Pic(2), {"a", "b"});
    h.Undo();
    // Picture 1 is present here and picture 2 waits for redo. Replacing the lines drops picture 2
    // but keeps picture 0, so the undo below still works.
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
    // Five states are held, 0 to 4, with 4 present. Room for two leaves 3 and 4, so one undo is
    // possible and no more.
    h.SetBudget(2 * kPictureBytes);
    EXPECT_EQ(h.StateCount(), 2u);
    const UndoState* s = h.Undo();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->picture, Pic(3));
    EXPECT_FALSE(h.CanUndo());
}

// The same sequences with the states in the temporary file: the same
// pictures, lines and steps come back.
TEST(UndoHistorySpilled, SequencesGiveTheSameSteps) {
    for (const Case& c : kCases) {
        // The smaller budgets are skipped because their expected counts are worked out for states
        // kept in memory, while here the file has an allowance of its own.
        if (c.budget != kBig) continue;
        SCOPED_TRACE(c.name);
        Bench b(c.budget, true);
        for (const auto& cmd : c.commands) b.Do(cmd);
        EXPECT_EQ(b.picture, c.picture);
        EXPECT_EQ(Join(b.lines), c.lines);
        EXPECT_EQ(Join(b.history.ShownLines()), c.shown);
        EXPECT_EQ(b.history.CanUndo(), c.canUndo);
        EXPECT_EQ(b.history.CanRedo(), c.canRedo);
        EXPECT_EQ(b.history.StateCount(), c.states);
        // No more than the state last restored is in memory.
        EXPECT_LE(b.history.BytesUsed(), kPictureBytes);
        // One less than the count, since the state last restored may be in memory.
        EXPECT_GE(b.history.SpilledCount(), c.states - 1);
    }
}

// Levels that differ from pixel to pixel and from step to step.
Picture Pattern(int width, int height, int seed) {
    Picture p(width, height);
    // The level depends on the index and the seed, not on the width, so pictures with equal pixel
    // counts get equal bytes. The next seed adds 97 before the shift by 7, which moves a level by
    // one or not at all: pixel 0 is 0 for seeds 0 and 1, and 1 for seed 2.
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<Picture::Byte>((i * 2654435761u + seed * 97) >> 7);
    return p;
}

TEST(UndoHistorySpilled, UndoAndRedoGiveBackTheExactBytes) {
    UndoHistory h;
    h.SpillTo(0, UndoHistory::FileBudgetFor(h.Budget()));
    std::vector<Picture> steps;
    for (int i = 0; i < 6; ++i) steps.push_back(Pattern(301, 203, i));
    h.Reset(steps[0], {});
    std::vector<std::string> lines;
    for (int i = 1; i < 6; ++i) {
        lines.push_back(std::to_string(i));
        h.Push(steps[i], lines);
    }
    EXPECT_EQ(h.SpilledCount(), 6u);
    // Even the present state is only in the file: pushing leaves no copy in the history's memory.
    EXPECT_EQ(h.BytesUsed(), 0u);
    // State 5 is present after the pushes, so the first undo gives back state 4.
    for (int i = 4; i >= 0; --i) {
        const UndoState* s = h.Undo();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_TRUE(s->picture == steps[i]) << i;
        // Only the restored picture is in memory; the one restored before it no longer counts.
        EXPECT_EQ(h.BytesUsed(), steps[i].size());
    }
    for (int i = 1; i < 6; ++i) {
        const UndoState* s = h.Redo();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_TRUE(s->picture == steps[i]) << i;
    }
    const UndoState* s = h.GoTo(1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->picture == steps[2]);
    // A step after an undo reuses the dropped steps' room in the file.
    h.Push(steps[5], {"1", "2", "x"});
    // Going back and then forward makes the history hand out the pushed state itself, so the
    // comparison tests what it stored.
    ASSERT_NE(h.Undo(), nullptr);
    EXPECT_TRUE(h.Redo()->picture == steps[5]);
}

TEST(UndoHistorySpilled, TheFileHoldsItsAllowanceTheOldestDropped) {
    UndoHistory h;
    const std::size_t bytes = Pattern(64, 64, 0).size();
    // Room in the file for two pictures, while the memory budget keeps its default: the file's
    // allowance alone decides what is dropped. Of the states 0 to 3, 2 and 3 remain.
    h.SpillTo(0, 2 * bytes);
    h.Reset(Pattern(64, 64, 0), {});
    for (int i = 1; i <= 3; ++i) h.Push(Pattern(64, 64, i), {std::to_string(i)});
    EXPECT_EQ(h.StateCount(), 2u);
    const UndoState* s = h.Undo();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->picture == Pattern(64, 64, 2));
    EXPECT_FALSE(h.CanUndo());
}

// No temporary file can be made: the states stay in memory and the budget
// drops the oldest, never the present picture.
TEST(UndoHistorySpilled, AFailingFileKeepsTheBudgetsWay) {
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/nonexistent/ravix-no-such-dir", 1);
    UndoHistory h(2 * kPictureBytes);
    h.SpillTo(0, UndoHistory::FileBudgetFor(h.Budget()));
    h.Reset(Pattern(16, 16, 0), {});
    for (int i = 1; i <= 3; ++i) h.Push(Pattern(16, 16, i), {std::to_string(i)});
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_EQ(h.SpilledCount(), 0u);
    EXPECT_EQ(h.StateCount(), 2u);
    EXPECT_EQ(h.BytesUsed(), 2 * kPictureBytes);
    EXPECT_EQ(h.TakeSpillNotice(),
              "Undo steps are kept in memory from now on: the temporary folder /nonexistent/ravix-no-such-dir does "
              "not exist.");
    const UndoState* s = h.Undo();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->picture == Pattern(16, 16, 2));
    EXPECT_FALSE(h.CanUndo());
    s = h.Redo();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->picture == Pattern(16, 16, 3));
}

// A disk that fills up: the write numbered `cut` stores half of what it is
// given, the next finds no room, and so do all after it unless the disk
// `recovers`.
struct FillingDisk {
    int cut;
    bool recovers = false;
    int calls = 0;
    int fd = -1;
    SpillFile::Writer Writer() {
        return [this](int to, const void* data, std::size_t bytes, off_t at) -> ssize_t {
            fd = to;
            ++calls;
            if (calls == cut) bytes /= 2;
            if (calls == cut + 1 || (calls > cut && !recovers)) {
                errno = ENOSPC;
                return -1;
            }
            return ::pwrite(to, data, bytes, at);
        };
    }
    // The file's length and the bytes its blocks take on the disk.
    std::pair<long long, long long> Taken() const {
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) return {-1, -1};
        return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_blocks) * 512};
    }
};

std::string TestFolder() {
    std::string dir = ::testing::TempDir();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// A write the disk cannot finish gives its blocks back, at the end of the
// file and in the room of a freed picture alike; that room is used later.
TEST(SpillFile, AFailedWriteGivesItsBlocksBack) {
    const Picture a = Pattern(128, 128, 1), b = Pattern(128, 128, 2);
    const auto bytes = static_cast<long long>(a.size());
    for (const bool intoHole : {false, true}) {
        SCOPED_TRACE(intoHole ? "into a freed room" : "at the end");
        FillingDisk disk{intoHole ? 3 : 2, true};
        SpillFile file(TestFolder(), disk.Writer());
        ASSERT_EQ(file.Write(a), 0);
        long long kept = bytes;
        if (intoHole) {
            ASSERT_EQ(file.Write(b), bytes);
            file.Free(0, a.size());
            kept = bytes;  // b's, a's room punched
        }
        EXPECT_EQ(file.Write(b), -1);
        EXPECT_EQ(file.Error(), ENOSPC);
        const auto [size, blocks] = disk.Taken();
        EXPECT_EQ(size, intoHole ? 2 * bytes : bytes);
        EXPECT_LE(blocks, kept);
        // The disk has room again: the next write goes where the failed one went.
        EXPECT_EQ(file.Write(b), intoHole ? 0 : bytes);
        Picture back(128, 128);
        ASSERT_TRUE(file.ReadInto(intoHole ? 0 : bytes, back));
        EXPECT_TRUE(back == b);
    }
}

// The disk fills up while steps are spilled: the steps in the file stay
// there, undo and redo never pull them into memory for good, nothing more
// is written, and the user is told once.
TEST(UndoHistorySpilled, AFullDiskKeepsTheFileAndSaysSoOnce) {
    std::vector<Picture> steps;
    for (int i = 0; i < 10; ++i) steps.push_back(Pattern(128, 128, i));
    const std::size_t bytes = steps[0].size();
    FillingDisk disk{5};  // steps 2 to 5 go to the file, step 6 finds the disk full
    UndoHistory h;
    h.SpillTo(2 * bytes, UndoHistory::FileBudgetFor(h.Budget()),
              std::make_unique<SpillFile>(TestFolder(), disk.Writer()));
    h.Reset(steps[0], {});
    for (int i = 1; i < 10; ++i) h.Push(steps[i], {std::to_string(i)});
    EXPECT_TRUE(h.SpillingStopped());
    EXPECT_EQ(h.TakeSpillNotice(),
              "Undo steps are kept in memory from now on: the temporary folder " + TestFolder() + " is full.");
    EXPECT_EQ(h.TakeSpillNotice(), "");
    EXPECT_EQ(h.SpilledCount(), 4u);
    EXPECT_EQ(h.BytesUsed(), 6 * bytes);
    const auto [size, blocks] = disk.Taken();
    EXPECT_EQ(size, static_cast<long long>(4 * bytes));
    EXPECT_LE(blocks, static_cast<long long>(4 * bytes));
    // In memory: the six the file did not take and at most the one restored.
    for (int i = 8; i >= 0; --i) {
        const UndoState* s = h.Undo();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_TRUE(s->picture == steps[i]) << i;
        EXPECT_LE(h.BytesUsed(), 7 * bytes) << i;
    }
    for (int i = 1; i < 10; ++i) {
        const UndoState* s = h.Redo();
        ASSERT_NE(s, nullptr) << i;
        EXPECT_TRUE(s->picture == steps[i]) << i;
        EXPECT_LE(h.BytesUsed(), 7 * bytes) << i;
    }
    EXPECT_EQ(h.SpilledCount(), 4u);
    EXPECT_EQ(h.BytesUsed(), 6 * bytes);
    EXPECT_EQ(disk.calls, 6);  // none after the disk was found full
    EXPECT_EQ(h.TakeSpillNotice(), "");
}

TEST(ParkedPicture, TellsTheSamePictureFromAnother) {
    // Larger than what is kept in memory: it goes to the file.
    const Picture big = Pattern(4200, 4100, 5);
    // 4200 * 4100 is 17,220,000 bytes. Should the limit be raised above that, this stops the test
    // instead of letting it pass without reaching the file.
    ASSERT_GT(big.size(), ParkedPicture::kInMemoryBytes);
    // No file can be made in the second folder, yet the answers must be the same.
    for (const char* dir : {"", "/nonexistent/ravix-no-such-dir"}) {
        SCOPED_TRACE(dir);
        ParkedPicture parked(dir);
        parked.Take(big);
        EXPECT_TRUE(parked.Equals(big));
        Picture changed = big;
        // One bit of the very last pixel, so a comparison that stops early would miss it.
        changed[changed.size() - 1] ^= 1;
        EXPECT_FALSE(parked.Equals(changed));
        // Same pixel count and, since Pattern goes by index, the same bytes: only the width and
        // height tell these two apart.
        EXPECT_FALSE(parked.Equals(Pattern(4100, 4200, 5)));
        parked.Take(changed);
        EXPECT_TRUE(parked.Equals(changed));
        EXPECT_FALSE(parked.Equals(big));
        const Picture small = Pattern(320, 200, 1);
        // A small picture after a large one: nothing of the longer contents may count in the
        // comparison.
        parked.Take(small);
        EXPECT_TRUE(parked.Equals(small));
    }
}

}  // namespace
}  // namespace ravix
