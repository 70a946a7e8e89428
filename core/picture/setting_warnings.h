// Warnings about the settings the environment gives (RAVIX_THREADS,
// RAVIX_CPU). The core never writes to standard error: it keeps them for
// the front-end, which prints them or raises them as Python warnings.
#pragma once

#include <string>
#include <vector>

namespace ravix {

void KeepSettingWarning(std::string text);
// The warnings kept since the last call, oldest first.
std::vector<std::string> TakeSettingWarnings();

}  // namespace ravix
