// Filter scripts in memory and in .OMS files.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/workbench/workspace.h"

namespace ravix {

inline constexpr const char* kScriptFilter = "Object manipulation script|*.OMS|All files...|*.*";
inline constexpr const char* kScriptFullText = "The script is full: it holds at most 1000 steps.";

// A file whose step count is above the capacity.
class ScriptTooLongError : public std::runtime_error {
public:
    explicit ScriptTooLongError(unsigned count);
};

// Appends the step; false (nothing stored) when the script is full.
bool AppendScriptStep(Workspace& ws, unsigned index);
void RemoveScriptStep(Workspace& ws, int position);
void ClearScript(Workspace& ws);

// Reads an .OMS file into ScriptSteps/ScriptLength, calling addItem with the
// list name of every step as it is accepted. The script is emptied first
// (the caller empties its list too). Throws IoError, ListIndexError or
// ScriptTooLongError; on any failure ScriptLength equals the number of
// steps handed to addItem.
void ReadScriptFile(OpenPicture& ws, const std::string& path,
                    const std::function<void(const std::string&)>& addItem);

// The steps of an .OMS file, for callers without a workspace; throws as
// ReadScriptFile does.
std::vector<std::uint16_t> ReadScriptSteps(const std::string& path);

// Writes ScriptSteps[0..ScriptLength) with WriteFileAtomically, so a failure
// leaves an existing file intact. A target that is a device is written
// directly and a folder is refused. Throws IoError.
void WriteScriptFile(const Workspace& ws, const std::string& path);

}  // namespace ravix
