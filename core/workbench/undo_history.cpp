#include "core/workbench/undo_history.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace ravix {
namespace {

bool IsPrefix(const std::vector<std::string>& prefix, const std::vector<std::string>& of) {
    return prefix.size() <= of.size() && std::equal(prefix.begin(), prefix.end(), of.begin());
}

}  // namespace

void UndoHistory::Clear() {
    for (Kept& k : states_) Forget(k);
    states_.clear();
    position_ = 0;
    used_ = 0;
    spare_ = Picture();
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
    Kept kept;
    kept.bytes = after.size();
    kept.width = after.width();
    kept.height = after.height();
    kept.state.lines = std::move(linesAfter);
    // Straight to the file when memory is full: no copy in memory on the way.
    if (file_ && used_ + after.size() > resident_) kept.at = WriteOut(after);
    if (kept.at >= 0) {
        kept.inMemory = false;
        fileUsed_ += kept.bytes;
    } else {
        kept.state.picture = after;
        used_ += kept.bytes;
    }
    states_.push_back(std::move(kept));
    position_ = states_.size() - 1;
    Spill(position_);
    Trim();
}

void UndoHistory::ReplaceLines(std::vector<std::string> lines) {
    if (states_.empty()) return;
    while (CanRedo()) DropBack();
    states_[position_].state.lines = std::move(lines);
}

const UndoState* UndoHistory::Bring(std::size_t index) {
    // The others leave memory first: a state coming back never meets the
    // one it replaces there.
    Spill(index);
    Kept& k = states_[index];
    if (!k.inMemory) {
        // Into the memory of the state that left last: fresh memory costs a
        // fault per page, more than the read.
        Picture p = spare_.width() == k.width && spare_.height() == k.height ? std::move(spare_)
                                                                           : Picture(k.width, k.height);
        spare_ = Picture();
        if (!file_->ReadInto(k.at, p)) return nullptr;
        k.state.picture = std::move(p);
        k.inMemory = true;
        used_ += k.bytes;
    }
    return &k.state;
}

const UndoState* UndoHistory::Undo() {
    if (!CanUndo()) return nullptr;
    const UndoState* s = Bring(position_ - 1);
    if (s) --position_;
    return s;
}

const UndoState* UndoHistory::Redo() {
    if (!CanRedo()) return nullptr;
    const UndoState* s = Bring(position_ + 1);
    if (s) ++position_;
    return s;
}

std::size_t UndoHistory::TipOfShown() const {
    std::size_t tip = position_;
    while (tip + 1 < states_.size() && IsPrefix(states_[position_].state.lines, states_[tip + 1].state.lines)) ++tip;
    return tip;
}

std::vector<std::string> UndoHistory::ShownLines() const {
    if (states_.empty()) return {};
    return states_[TipOfShown()].state.lines;
}

const UndoState* UndoHistory::GoTo(std::size_t line) {
    if (states_.empty()) return nullptr;
    const std::size_t tip = TipOfShown();
    const std::vector<std::string>& shown = states_[tip].state.lines;
    if (line >= shown.size()) return nullptr;
    // Walk back over the states the shown list extends; the earliest with
    // line + 1 lines is the one right after that run (a script run after it
    // adds no line).
    std::size_t s = tip;
    std::size_t found = states_.size();
    while (true) {
        const auto& lines = states_[s].state.lines;
        if (!IsPrefix(lines, shown)) break;
        if (lines.size() == line + 1) found = s;
        if (lines.size() < line + 1 || s == 0) break;
        --s;
    }
    if (found == states_.size()) return nullptr;
    const UndoState* state = Bring(found);
    if (state) position_ = found;
    return state;
}

void UndoHistory::SetBudget(std::size_t budgetBytes) {
    budget_ = budgetBytes;
    Trim();
}

void UndoHistory::SpillTo(std::size_t residentBytes, std::size_t fileBytes, std::string dir) {
    SpillTo(residentBytes, fileBytes, file_ ? nullptr : std::make_unique<SpillFile>(std::move(dir)));
}

void UndoHistory::SpillTo(std::size_t residentBytes, std::size_t fileBytes, std::unique_ptr<SpillFile> file) {
    if (!file_) file_ = std::move(file);
    resident_ = residentBytes;
    fileBudget_ = fileBytes;
    if (!states_.empty()) Spill(position_);
    Trim();
}

std::size_t UndoHistory::SpilledCount() const {
    return static_cast<std::size_t>(std::count_if(states_.begin(), states_.end(), [](const Kept& k) { return !k.inMemory; }));
}

std::string UndoHistory::TakeSpillNotice() { return std::exchange(notice_, std::string()); }

long long UndoHistory::WriteOut(const Picture& picture) {
    if (spillStopped_) return -1;
    const long long at = file_->Write(picture);
    if (at >= 0) return at;
    // Trying again would only wear a full disk: once is enough, and said once.
    spillStopped_ = true;
    const int e = file_->Error();
    const std::string folder = "the temporary folder " + file_->Folder();
    notice_ = "Undo steps are kept in memory from now on: " + folder +
              (e == ENOSPC || e == EDQUOT   ? " is full."
               : e == ENOENT || e == ENOTDIR ? " does not exist."
                                             : " cannot be written.");
    return -1;
}

void UndoHistory::Forget(Kept& k) {
    if (k.inMemory) used_ -= k.bytes;
    if (k.at >= 0) {
        file_->Free(k.at, k.bytes);
        fileUsed_ -= k.bytes;
    }
    k.inMemory = false;
    k.at = -1;
}

void UndoHistory::Spill(std::size_t keep) {
    if (!file_) return;
    for (std::size_t i = 0; i < states_.size() && used_ > resident_; ++i) {
        Kept& k = states_[i];
        if (i == keep || !k.inMemory) continue;
        // Once written a state keeps its place in the file: it leaves
        // memory again for nothing. One the file did not take stays, and
        // the next may be in the file already.
        if (k.at < 0) {
            k.at = WriteOut(k.state.picture);
            if (k.at < 0) continue;
            fileUsed_ += k.bytes;
        }
        spare_ = std::move(k.state.picture);
        k.state.picture = Picture();
        k.inMemory = false;
        used_ -= k.bytes;
    }
}

void UndoHistory::DropFront() {
    Forget(states_.front());
    states_.pop_front();
    if (position_ > 0) --position_;
}

void UndoHistory::DropBack() {
    Forget(states_.back());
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
    // The file's allowance: the oldest go, never the present state.
    while (fileUsed_ > fileBudget_ && states_.size() > 1) {
        if (position_ > 0)
            DropFront();
        else
            DropBack();
    }
}

}  // namespace ravix
