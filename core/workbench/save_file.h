// Writing what the workbench saves: whole files that replace the old one
// only once complete, and the texts and images of its exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/workbench/line_tool.h"
#include "core/workbench/workspace.h"

namespace ravix {

// The shared atomic writer (atomic_write.h) for the workbench's saves,
// reporting a failure as the error box shows it. Throws IoError.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// "level,count" and one line per level 0..255.
std::string HistogramCsv(const std::int32_t (&counts)[256]);
// "x,y,level" and one line per sample, in picture coordinates.
std::string BrightnessRunCsv(const std::vector<RunSample>& samples);
// The graph frame as 8-bit RGB, each 5-bit channel widened by repeating its
// top bits: (c << 3) | (c >> 2).
std::vector<std::uint8_t> GraphFrameRgb(const PictureView& view);

}  // namespace ravix
