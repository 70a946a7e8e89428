// Writing pictures and frames for other tools to read.
#pragma once

#include <cstdint>
#include <string>

namespace ravix::cli {

// 8-bit PNG, grey (channels 1) or RGB (channels 3), rows top-down.
// Returns false (errno set) when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, int channels, const std::uint8_t* data);

// Binary PGM (P5), 8-bit grey.
bool WritePgm(const std::string& path, int width, int height, const std::uint8_t* data);

// Raw bytes as they are.
bool WriteRaw(const std::string& path, const void* data, std::size_t size);

// True when `path` ends in `ext` (case-insensitive, e.g. ".png").
bool HasExtension(const std::string& path, const char* ext);

}  // namespace ravix::cli
