// How much memory `run` and `batch` may take for a picture before they
// stream it through the steps in bands instead of holding it whole (the
// library's FitsInMemory says what fits).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ravix::cli {

// "512M", "2G", "1048576": bytes, with an optional K, M, G or T (powers of
// 1024, upper or lower case, "iB" or "B" after it allowed); nothing else.
std::optional<long long> ParseMemorySize(std::string_view text);

// The budget: the --memory value when given, else RAVIX_MEMORY, else a
// quarter of the machine's memory. A bad RAVIX_MEMORY is reported on
// standard error and the default used.
long long MemoryBudget(const std::string& option);

}  // namespace ravix::cli
