#include "core/workbench/script_edit.h"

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

}  // namespace ravix
