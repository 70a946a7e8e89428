// The workbench's undo and redo: the picture and the history lines after
// every step, kept within a memory budget, the oldest steps dropped first.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "core/picture/picture.h"

namespace ravix {

struct UndoState {
    Picture picture;
    std::vector<std::string> lines;
};

class UndoHistory {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;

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
    std::size_t ActiveLines() const { return states_.empty() ? 0 : states_[position_].lines.size(); }

    void SetBudget(std::size_t budgetBytes);
    std::size_t Budget() const { return budget_; }
    std::size_t BytesUsed() const { return used_; }
    std::size_t StateCount() const { return states_.size(); }

private:
    void Trim();
    void DropFront();
    void DropBack();
    // The index of the newest kept state whose lines the shown list extends.
    std::size_t TipOfShown() const;

    std::deque<UndoState> states_;
    std::size_t position_ = 0;
    std::size_t budget_;
    std::size_t used_ = 0;
};

}  // namespace ravix
