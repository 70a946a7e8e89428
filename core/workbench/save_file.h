// Writing what the workbench saves: whole files that replace the old one
// only once complete, and the texts and images of its exports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/picture/measurements.h"
#include "core/workbench/line_tool.h"
#include "core/workbench/workspace.h"

namespace ravix {

// The shared atomic writer (atomic_write.h) for the workbench's saves,
// reporting a failure as the error box shows it. Throws IoError.
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes);

// "level,count" and one line per level 0..255.
std::string HistogramCsv(const std::int32_t (&counts)[256]);
// "pixels,min,max,mean,sd,median,mode" and one line of the figures, the
// mean and sd in hundredths with two places, as `ravix-cli info --stats`.
std::string StatisticsCsv(const LevelStatistics& s);
// "x,y,level" and one line per sample, in picture coordinates.
std::string BrightnessRunCsv(const std::vector<RunSample>& samples);
// The graph frame as 8-bit RGB, each 5-bit channel widened by repeating its
// top bits: (c << 3) | (c >> 2).
std::vector<std::uint8_t> GraphFrameRgb(const PictureView& view);

}  // namespace ravix
