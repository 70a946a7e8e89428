#include "runner/script.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so callers link.
ScriptTooLongError::ScriptTooLongError(unsigned) : std::runtime_error("not implemented") {}
bool AppendScriptStep(Workspace&, unsigned) { throw std::logic_error("script not implemented"); }
void RemoveScriptStep(Workspace&, int) { throw std::logic_error("script not implemented"); }
void ClearScript(Workspace&) { throw std::logic_error("script not implemented"); }
void ReadScriptFile(Workspace&, const std::string&, const std::function<void(const std::string&)>&) {
    throw std::logic_error("script not implemented");
}
void WriteScriptFile(const Workspace&, const std::string&) { throw std::logic_error("script not implemented"); }

}  // namespace ravix
