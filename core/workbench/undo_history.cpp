#include "core/workbench/undo_history.h"

#include <algorithm>

namespace ravix {
namespace {

bool IsPrefix(const std::vector<std::string>& prefix, const std::vector<std::string>& of) {
    return prefix.size() <= of.size() && std::equal(prefix.begin(), prefix.end(), of.begin());
}

}  // namespace

void UndoHistory::Clear() {
    states_.clear();
    position_ = 0;
    used_ = 0;
}

void UndoHistory::Reset(const Picture& start, std::vector<std::string> lines) {
    Clear();
    Push(start, std::move(lines));
}

void UndoHistory::Push(const Picture& after, std::vector<std::string> linesAfter) {
    while (CanRedo()) DropBack();
    // A budget below one picture keeps nothing: no copy is made at all.
    if (after.size() > budget_) {
        Clear();
        return;
    }
    states_.push_back(UndoState{after, std::move(linesAfter)});
    used_ += after.size();
    position_ = states_.size() - 1;
    Trim();
}

void UndoHistory::ReplaceLines(std::vector<std::string> lines) {
    if (states_.empty()) return;
    while (CanRedo()) DropBack();
    states_[position_].lines = std::move(lines);
}

const UndoState* UndoHistory::Undo() {
    if (!CanUndo()) return nullptr;
    return &states_[--position_];
}

const UndoState* UndoHistory::Redo() {
    if (!CanRedo()) return nullptr;
    return &states_[++position_];
}

std::size_t UndoHistory::TipOfShown() const {
    std::size_t tip = position_;
    while (tip + 1 < states_.size() && IsPrefix(states_[position_].lines, states_[tip + 1].lines)) ++tip;
    return tip;
}

std::vector<std::string> UndoHistory::ShownLines() const {
    if (states_.empty()) return {};
    return states_[TipOfShown()].lines;
}

const UndoState* UndoHistory::GoTo(std::size_t line) {
    if (states_.empty()) return nullptr;
    const std::size_t tip = TipOfShown();
    const std::vector<std::string>& shown = states_[tip].lines;
    if (line >= shown.size()) return nullptr;
    // Walk back over the states the shown list extends; the earliest with
    // line + 1 lines is the one right after that run (a script run after it
    // adds no line).
    std::size_t s = tip;
    std::size_t found = states_.size();
    while (true) {
        const auto& lines = states_[s].lines;
        if (!IsPrefix(lines, shown)) break;
        if (lines.size() == line + 1) found = s;
        if (lines.size() < line + 1 || s == 0) break;
        --s;
    }
    if (found == states_.size()) return nullptr;
    position_ = found;
    return &states_[position_];
}

void UndoHistory::SetBudget(std::size_t budgetBytes) {
    budget_ = budgetBytes;
    Trim();
}

void UndoHistory::DropFront() {
    used_ -= states_.front().picture.size();
    states_.pop_front();
    if (position_ > 0) --position_;
}

void UndoHistory::DropBack() {
    used_ -= states_.back().picture.size();
    states_.pop_back();
}

void UndoHistory::Trim() {
    while (used_ > budget_ && !states_.empty()) {
        if (position_ > 0)
            DropFront();
        else if (CanRedo())
            DropBack();
        else
            Clear();
    }
}

}  // namespace ravix
