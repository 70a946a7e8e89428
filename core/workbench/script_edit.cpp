#include "core/workbench/script_edit.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "core/engine/catalogue.h"

namespace ravix {

bool AppendScriptStep(Workspace& ws, unsigned index) {
    if (ws.ScriptLength >= kScriptCapacity) return false;
    ws.ScriptSteps[ws.ScriptLength] = static_cast<std::uint16_t>(index);
    ++ws.ScriptLength;
    return true;
}

void RemoveScriptStep(Workspace& ws, int position) {
    const int m = ws.ScriptLength;
    if (position < 0 || position >= m) return;
    for (int k = position + 1; k < m; ++k) ws.ScriptSteps[k - 1] = ws.ScriptSteps[k];
    --ws.ScriptLength;
}

void ClearScript(Workspace& ws) { ws.ScriptLength = 0; }

void ReadScriptFile(Document& ws, const std::string& path,
                    const std::function<void(const std::string&)>& addItem) {
    // The old script is gone before the file is even opened; from here on
    // ScriptLength only ever counts steps that were handed to addItem.
    ws.ScriptLength = 0;
    ReadScriptSteps(path, [&](std::uint16_t index) {
        const std::uint16_t k = ws.ScriptLength;
        ws.ScriptSteps[k] = index;
        addItem(FilterName(index));
        ws.ScriptLength = static_cast<std::uint16_t>(k + 1);
    });
}

void WriteScriptFile(const Workspace& ws, const std::string& path) {
    WriteScriptSteps(path, std::span<const std::uint16_t>(ws.ScriptSteps, ws.ScriptLength));
}

std::string ScriptStepText(const ScriptStep& step) {
    std::string text = FilterName(step.index);
    if (step.count > 1) text += " x " + std::to_string(step.count);
    return text;
}

std::vector<ScriptStep> ScriptEditor::Steps() const {
    const int length = doc_.ScriptLength;
    std::vector<ScriptStep> steps;
    bool matches = std::accumulate(counts_.begin(), counts_.end(), 0) == length;
    for (int k = 0, at = 0; matches && k < static_cast<int>(counts_.size()); at += counts_[k++]) {
        const std::uint16_t index = doc_.ScriptSteps[at];
        matches = counts_[k] >= 1 && std::all_of(doc_.ScriptSteps + at, doc_.ScriptSteps + at + counts_[k],
                                                 [index](std::uint16_t e) { return e == index; });
        steps.push_back({index, counts_[k]});
    }
    if (matches) return steps;
    steps.clear();
    for (int k = 0; k < length; ++k) steps.push_back({doc_.ScriptSteps[k], 1});
    return steps;
}

ScriptEditor::State ScriptEditor::Current() const {
    State state;
    state.entries.assign(doc_.ScriptSteps, doc_.ScriptSteps + doc_.ScriptLength);
    for (const ScriptStep& s : Steps()) state.counts.push_back(s.count);
    return state;
}

void ScriptEditor::Restore(const State& state) {
    // Only the first ScriptLength entries are the script's; the ones after
    // keep what they held, as deleting and clearing leave them.
    std::copy(state.entries.begin(), state.entries.end(), doc_.ScriptSteps);
    doc_.ScriptLength = static_cast<std::uint16_t>(state.entries.size());
    counts_ = state.counts;
}

bool ScriptEditor::Commit(const std::vector<ScriptStep>& steps) {
    State next;
    for (const ScriptStep& s : steps) {
        next.entries.insert(next.entries.end(), static_cast<std::size_t>(s.count), s.index);
        next.counts.push_back(s.count);
    }
    if (next.entries.size() > static_cast<std::size_t>(kScriptCapacity)) return false;
    undo_.push_back(Current());
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    redo_.clear();
    Restore(next);
    return true;
}

bool ScriptEditor::Append(unsigned index) {
    std::vector<ScriptStep> steps = Steps();
    steps.push_back({static_cast<std::uint16_t>(index), 1});
    return Commit(steps);
}

bool ScriptEditor::Remove(int step) {
    std::vector<ScriptStep> steps = Steps();
    if (step < 0 || step >= static_cast<int>(steps.size())) return false;
    steps.erase(steps.begin() + step);
    return Commit(steps);
}

bool ScriptEditor::Clear() {
    if (doc_.ScriptLength == 0) return false;
    return Commit({});
}

bool ScriptEditor::Move(int from, int to) {
    std::vector<ScriptStep> steps = Steps();
    const int n = static_cast<int>(steps.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
    const ScriptStep moved = steps[static_cast<std::size_t>(from)];
    steps.erase(steps.begin() + from);
    steps.insert(steps.begin() + to, moved);
    return Commit(steps);
}

bool ScriptEditor::SetCount(int step, int count) {
    std::vector<ScriptStep> steps = Steps();
    if (step < 0 || step >= static_cast<int>(steps.size()) || count < 1) return false;
    if (steps[static_cast<std::size_t>(step)].count == count) return false;
    steps[static_cast<std::size_t>(step)].count = count;
    return Commit(steps);
}

void ScriptEditor::Replace(std::span<const std::uint16_t> entries) {
    std::vector<ScriptStep> steps;
    for (std::uint16_t e : entries) steps.push_back({e, 1});
    Commit(steps);
}

// Undo and redo: the state on top of `from` comes back, the present one goes onto `to`.
bool ScriptEditor::StepBack(std::vector<State>& from, std::vector<State>& to) {
    if (from.empty()) return false;
    to.push_back(Current());
    Restore(from.back());
    from.pop_back();
    return true;
}

bool ScriptEditor::Undo() { return StepBack(undo_, redo_); }
bool ScriptEditor::Redo() { return StepBack(redo_, undo_); }

}  // namespace ravix
