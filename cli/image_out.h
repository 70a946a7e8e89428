// Writing pictures and frames for other tools to read.
#pragma once

#include <cstdint>
#include <string>

namespace ravix::cli {

// Raw bytes as they are.
bool WriteRaw(const std::string& path, const void* data, std::size_t size);

// True when `path` ends in `ext` (case-insensitive, e.g. ".png").
bool HasExtension(const std::string& path, const char* ext);

}  // namespace ravix::cli
