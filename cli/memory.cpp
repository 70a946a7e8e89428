#include "cli/memory.h"

#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ravix/stream.h"

namespace ravix::cli {

std::optional<long long> ParseMemorySize(std::string_view text) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr == text.data() || value < 0) return std::nullopt;
    std::string_view unit(ptr, static_cast<std::size_t>(end - ptr));
    int shift = 0;
    if (!unit.empty()) {
        switch (std::toupper(static_cast<unsigned char>(unit[0]))) {
            case 'K': shift = 10; break;
            case 'M': shift = 20; break;
            case 'G': shift = 30; break;
            case 'T': shift = 40; break;
            case 'B': shift = 0; break;
            default: return std::nullopt;
        }
        if (std::toupper(static_cast<unsigned char>(unit[0])) != 'B') unit.remove_prefix(1);
        if (unit == "iB" || unit == "ib" || unit == "B" || unit == "b") unit = {};
        if (!unit.empty()) return std::nullopt;
    }
    if (value > (LLONG_MAX >> shift)) return std::nullopt;
    return value << shift;
}

long long MemoryBudget(const std::string& option) {
    if (!option.empty())
        if (auto size = ParseMemorySize(option)) return *size;
    if (const char* env = std::getenv("RAVIX_MEMORY"); env && *env) {
        if (auto size = ParseMemorySize(env)) return *size;
        // Said once, however many pictures ask.
        static bool said = false;
        if (!std::exchange(said, true))
            std::fprintf(stderr, "RAVIX_MEMORY=%s is not a memory size; using a quarter of the machine's memory\n", env);
    }
    return api::DefaultMemory();
}

}  // namespace ravix::cli
