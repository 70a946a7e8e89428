// .OMS script files: a little-endian 16-bit step count, then one 16-bit
// filter index per step.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace ravix {

inline constexpr const char* kScriptFilter = "Object manipulation script|*.OMS|All files...|*.*";
inline constexpr const char* kScriptFullText = "The script is full: it holds at most 1000 steps.";
// The most steps a script holds, in memory and in a file.
inline constexpr unsigned kMaxScriptSteps = 1000;

// A file whose step count is above the capacity.
class ScriptTooLongError : public std::runtime_error {
public:
    explicit ScriptTooLongError(unsigned count);
};

// Reads an .OMS file, handing every step to `take` as it is accepted (its
// index is one of the catalogue's), in file order. Throws IoError,
// ListIndexError or ScriptTooLongError; the steps before a failure have been
// handed over by then, as a reader going word by word would have taken them.
void ReadScriptSteps(const std::string& path, const std::function<void(std::uint16_t)>& take);
// The steps of an .OMS file; throws as above.
std::vector<std::uint16_t> ReadScriptSteps(const std::string& path);

// Writes the steps with WriteFileAtomically, so a failure leaves an existing
// file intact. A target that is a device is written directly and a folder
// is refused. Throws IoError, or ScriptTooLongError for more than
// kMaxScriptSteps steps.
void WriteScriptSteps(const std::string& path, std::span<const std::uint16_t> steps);

}  // namespace ravix
