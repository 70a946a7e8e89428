#include "core/workbench/save_file.h"

#include "core/files/atomic_write.h"
#include "core/files/io_error.h"

namespace ravix {
void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The three-argument overload returns 0 on success, so only a non-zero error number throws.
    if (int err = WriteFileAtomically(path, bytes.data(), bytes.size())) throw IoErrorFromWriteErrno(err);
}

std::string HistogramCsv(const std::int32_t (&counts)[256]) {
    std::string out = "level,count\n";
    for (int level = 0; level < 256; ++level)
        out += std::to_string(level) + ',' + std::to_string(counts[level]) + '\n';
    return out;
}

std::string StatisticsCsv(const LevelStatistics& s) {
    return "pixels,min,max,mean,sd,median,mode\n" + std::to_string(s.pixels) + ',' + std::to_string(s.min) + ',' +
           std::to_string(s.max) + ',' + HundredthsText(s.meanHundredths) + ',' +
           HundredthsText(s.deviationHundredths) + ',' + std::to_string(s.median) + ',' + std::to_string(s.mode) + '\n';
}

std::string BrightnessRunCsv(const std::vector<RunSample>& samples) {
    std::string out = "x,y,level\n";
    for (const RunSample& s : samples)
        out += std::to_string(s.x) + ',' + std::to_string(s.y) + ',' + std::to_string(s.level) + '\n';
    return out;
}

std::vector<std::uint8_t> GraphFrameRgb(const PictureView& view) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{kGraphWidth} * kGraphHeight * 3);
    // Repeating the top bits makes the range reach both ends: 0 stays 0, 16 gives 132 and 31 gives
    // 255.
    auto widen = [](int c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
    for (Rgb555 px : view.GraphFrame) {
        rgb.push_back(widen((px >> 10) & 31));
        rgb.push_back(widen((px >> 5) & 31));
        rgb.push_back(widen(px & 31));
    }
    return rgb;
}

}  // namespace ravix
