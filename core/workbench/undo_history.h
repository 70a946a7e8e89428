// The workbench's undo and redo: the picture and the history lines after
// every step, kept within a memory budget, the oldest steps dropped first.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <memory>
#include <vector>

#include "core/picture/picture.h"
#include "core/workbench/spill_file.h"

namespace ravix {

struct UndoState {
    Picture picture;
    std::vector<std::string> lines;
};

class UndoHistory {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;
    // What the workbench keeps in memory when it spills: the steps of a
    // middling picture; a large one's wait in the file.
    static constexpr std::size_t kResidentBytes = std::size_t{64} << 20;
    // The file may hold four budgets' worth: ten steps of a 16384 x 16384
    // picture at the default.
    static constexpr std::size_t FileBudgetFor(std::size_t budget) {
        return budget > static_cast<std::size_t>(-1) / 4 ? static_cast<std::size_t>(-1) : 4 * budget;
    }

    explicit UndoHistory(std::size_t budgetBytes = kDefaultBudget) : budget_(budgetBytes) {}

    // A new picture: its start is the only state, nothing to undo or redo.
    void Reset(const Picture& start, std::vector<std::string> lines);
    // Forgets everything (no picture open).
    void Clear();
    // One step done: the steps undone before it are dropped.
    void Push(const Picture& after, std::vector<std::string> linesAfter);
    // The lines of the present state changed outside a step (the history was
    // cleared): what could be redone no longer follows from them.
    void ReplaceLines(std::vector<std::string> lines);

    bool CanUndo() const { return !states_.empty() && position_ > 0; }
    bool CanRedo() const { return !states_.empty() && position_ + 1 < states_.size(); }
    // The state to restore, or null when there is none.
    const UndoState* Undo();
    const UndoState* Redo();
    // Back or forward to the state right after the run of the shown line
    // `line` (see ShownLines); null when that state is not kept.
    const UndoState* GoTo(std::size_t line);

    // What the history list shows: the present state's lines, followed by
    // the lines a redo would bring back (greyed), when those continue them.
    std::vector<std::string> ShownLines() const;
    // How many of ShownLines are the present state's own (not greyed).
    std::size_t ActiveLines() const { return states_.empty() ? 0 : states_[position_].state.lines.size(); }

    // The budget is what the states may hold in memory.
    void SetBudget(std::size_t budgetBytes);
    std::size_t Budget() const { return budget_; }
    std::size_t BytesUsed() const { return used_; }
    std::size_t StateCount() const { return states_.size(); }

    // From now on no more than `residentBytes` of states stay in memory
    // (the one just restored aside): the others go to an anonymous
    // temporary file in `dir` (TMPDIR or /tmp when empty), which holds up
    // to `fileBytes`, the oldest dropped beyond that. Once the file fails
    // to take a state (a full disk) nothing more is written: the states in
    // the file stay there, the others in memory, within the budget as before.
    void SpillTo(std::size_t residentBytes, std::size_t fileBytes, std::string dir = {});
    // The same into `file` (a test's), unless a file is already in use.
    void SpillTo(std::size_t residentBytes, std::size_t fileBytes, std::unique_ptr<SpillFile> file);
    std::size_t SpilledCount() const;
    bool SpillingStopped() const { return spillStopped_; }
    // What to tell the user, once, after spilling stopped; empty otherwise.
    std::string TakeSpillNotice();

private:
    struct Kept {
        UndoState state;
        std::size_t bytes = 0;
        int width = 0, height = 0;
        long long at = -1;  // where the file holds it; -1: not in the file
        bool inMemory = true;
    };
    void Trim();
    void DropFront();
    void DropBack();
    void Forget(Kept& kept);
    // The picture into the file: where it lies, or -1 (and spilling stops).
    long long WriteOut(const Picture& picture);
    // Moves states but `keep` out of memory while more than the resident
    // part is there; the oldest go first.
    void Spill(std::size_t keep);
    // The state at `index` in memory again; null when it cannot be read.
    const UndoState* Bring(std::size_t index);
    // The index of the newest kept state whose lines the shown list extends.
    std::size_t TipOfShown() const;

    std::deque<Kept> states_;
    std::size_t position_ = 0;
    std::size_t budget_;
    std::size_t used_ = 0;
    std::size_t resident_ = static_cast<std::size_t>(-1);
    std::size_t fileBudget_ = 0;
    std::size_t fileUsed_ = 0;
    std::unique_ptr<SpillFile> file_;
    bool spillStopped_ = false;
    std::string notice_;
    Picture spare_;  // the memory of the state spilled last, for the next to come back
};

}  // namespace ravix
