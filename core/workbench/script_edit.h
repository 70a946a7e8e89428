// The workbench's script: its steps in the workspace, edited one at a time,
// loaded from and saved to .OMS files.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/engine/script.h"
#include "core/workbench/workspace.h"

namespace ravix {

// Appends the step; false (nothing stored) when the script is full.
bool AppendScriptStep(Workspace& ws, unsigned index);
void RemoveScriptStep(Workspace& ws, int position);
void ClearScript(Workspace& ws);

// Reads an .OMS file into ScriptSteps/ScriptLength, calling addItem with the
// list name of every step as it is accepted. The script is emptied first
// (the caller empties its list too). Throws IoError, ListIndexError or
// ScriptTooLongError; on any failure ScriptLength equals the number of
// steps handed to addItem.
void ReadScriptFile(Document& ws, const std::string& path,
                    const std::function<void(const std::string&)>& addItem);

// Writes ScriptSteps[0..ScriptLength) as WriteScriptSteps does. Throws IoError.
void WriteScriptFile(const Workspace& ws, const std::string& path);

// One step of the script panel: a filter and how many times in a row it runs.
struct ScriptStep {
    std::uint16_t index = 0;
    int count = 1;
    bool operator==(const ScriptStep&) const = default;
};

// "Blur", or "Blur x 3" for a step that repeats.
std::string ScriptStepText(const ScriptStep& step);

// The script as the panel edits it. A step of count N is N entries of
// ScriptSteps in a row, so running and saving see only entries and the file
// format stays as it is. Entries read from a file are a step each, never
// grouped: a file cannot say whether Blur, Blur was meant as one step, and a
// loaded script then lists and deletes entry by entry as it always did.
// Every edit can be undone; the undo steps are the script's own, apart from
// the picture's.
class ScriptEditor {
public:
    explicit ScriptEditor(Document& document) : doc_(document) {}

    // The steps of the document's entries. Entries written behind the
    // editor's back (not matching its counts) are a step each.
    std::vector<ScriptStep> Steps() const;
    int StepCount() const { return static_cast<int>(Steps().size()); }

    // Each returns false, changing nothing, when there is nothing to do or
    // the entries would pass the capacity.
    bool Append(unsigned index);
    bool Remove(int step);
    bool Clear();
    // The step at `from` ends at `to` (both 0-based step positions).
    bool Move(int from, int to);
    bool SetCount(int step, int count);
    // A script read from a file: every entry its own step.
    void Replace(std::span<const std::uint16_t> entries);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    bool Undo();
    bool Redo();

    // The most edits kept for undo; older ones are forgotten.
    static constexpr std::size_t kUndoDepth = 200;

private:
    struct State {
        std::vector<std::uint16_t> entries;
        std::vector<int> counts;
    };
    State Current() const;
    void Restore(const State& state);
    // Records the state for undo, then writes the steps.
    bool Commit(const std::vector<ScriptStep>& steps);
    bool StepBack(std::vector<State>& from, std::vector<State>& to);

    Document& doc_;
    std::vector<int> counts_;  // per step; their sum is ScriptLength while in step
    std::vector<State> undo_, redo_;
};

}  // namespace ravix
