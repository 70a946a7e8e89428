// Pictures and frames encoded for other tools to read; the bytes are
// written by the caller, all at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravix::cli {

// 8-bit PNG, grey (channels 1) or RGB (channels 3), rows top-down.
std::vector<std::uint8_t> EncodePng(int width, int height, int channels, const std::uint8_t* data);

// Binary PGM (P5), 8-bit grey.
std::vector<std::uint8_t> EncodePgm(int width, int height, const std::uint8_t* data);

// True when `path` ends in `ext` (case-insensitive, e.g. ".png").
bool HasExtension(const std::string& path, const char* ext);

}  // namespace ravix::cli
