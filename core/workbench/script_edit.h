// The workbench's script: its steps in the workspace, edited one at a time,
// loaded from and saved to .OMS files.
#pragma once

#include <functional>
#include <string>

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

}  // namespace ravix
