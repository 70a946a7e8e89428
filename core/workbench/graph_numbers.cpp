#include "core/workbench/graph_numbers.h"

#include <algorithm>

#include "core/picture/rounding.h"

namespace ravix {

std::vector<AxisTick> AxisTicks(long long last, long long scale, int length, int minGap) {
    std::vector<AxisTick> ticks;
    if (length <= 0 || scale <= 0 || minGap <= 0 || last < 0) return ticks;
    // The smallest nice step with step * length / scale >= minGap; past
    // `last` only the origin is left.
    long long step = 0;
    for (long long decade = 1; step == 0; decade *= 10)
        for (const long long m : {1, 2, 5})
            if (static_cast<__int128>(m * decade) * length >= static_cast<__int128>(minGap) * scale ||
                m * decade > last) {
                step = m * decade;
                break;
            }
    const bool millions = last >= 10000000 && step % 1000000 == 0;
    const bool thousands = !millions && last >= 100000 && step % 1000 == 0;
    for (long long v = 0; v <= last; v += step) {
        const auto offset =
            static_cast<int>((static_cast<__int128>(v) * length * 2 + scale) / (2 * static_cast<__int128>(scale)));
        const std::string text = v == 0      ? "0"
                                 : millions  ? std::to_string(v / 1000000) + "M"
                                 : thousands ? std::to_string(v / 1000) + "k"
                                             : std::to_string(v);
        ticks.push_back({v, offset, text});
    }
    return ticks;
}

GraphAxes AxesOf(const GraphContent& c, int width, int height, int minGapAcross, int minGapUp) {
    GraphAxes axes;
    switch (c.kind) {
        case GraphContent::Kind::Empty: break;
        case GraphContent::Kind::Histogram: {
            std::int32_t largest = 0;
            for (int v = 1; v < 256; ++v) largest = std::max(largest, c.counts[v]);
            const std::int32_t max = largest == 0 ? 1 : largest;
            axes.across = AxisTicks(255, 256, width, minGapAcross);
            axes.up = AxisTicks(max, max, height - 1, minGapUp);
            break;
        }
        case GraphContent::Kind::Run:
            if (c.steps <= 0) break;
            axes.across = AxisTicks(c.steps - 1, c.steps, width - 2, minGapAcross);
            axes.up = AxisTicks(255, 256, height - 1, minGapUp);
            break;
    }
    return axes;
}

LevelCounts ShownLevelCounts(const GraphContent& c) {
    LevelCounts counts{};
    std::uint64_t drawn = 0;
    for (int v = 1; v < 256; ++v) {
        counts[v] = static_cast<std::uint64_t>(std::max(c.counts[v], 0));
        drawn += counts[v];
    }
    counts[0] = c.pixels > drawn ? c.pixels - drawn : 0;
    return counts;
}

LevelCounts LevelCountsIn(const Picture& picture, const std::optional<Region>& region) {
    if (!region) return LevelCountsOf(picture);
    LevelCounts counts{};
    for (int y = 0; y < region->height; ++y) AddLevelCounts(picture.row(region->y + y) + region->x, region->width, counts);
    return counts;
}

std::string StatisticsLine(const LevelStatistics& s, const std::optional<Region>& region) {
    std::string line = region ? "selection " + RegionText(*region) + ": " : "";
    line += "pixels " + std::to_string(s.pixels) + "  min " + std::to_string(s.min) + "  max " + std::to_string(s.max) +
            "  mean " + HundredthsText(s.meanHundredths) + "  sd " + HundredthsText(s.deviationHundredths) +
            "  median " + std::to_string(s.median) + "  mode " + std::to_string(s.mode) +
            "  (level 0 counted, not drawn)";
    return line;
}

int HistogramLevelAt(int x, int width) {
    if (width <= 0) return 0;
    // The highest level whose first column, level * width / 256, is at or before x.
    return std::clamp(static_cast<int>((256LL * (x + 1) - 1) / width), 0, 255);
}

std::string GraphHoverText(const GraphContent& c, int x, int width) {
    if (x < 0 || x >= width) return {};
    switch (c.kind) {
        case GraphContent::Kind::Empty: return {};
        case GraphContent::Kind::Histogram: {
            const int level = HistogramLevelAt(x, width);
            const LevelCounts counts = ShownLevelCounts(c);
            return "level " + std::to_string(level) + "  count " + std::to_string(counts[level]) +
                   (level == 0 ? " (not drawn)" : "");
        }
        case GraphContent::Kind::Run: {
            if (c.steps <= 0) return {};
            const double spacing = RunSpacing(c.steps, width);
            const long long w = RoundHalfEven(spacing);
            // The last sample whose bar starts at or before x, if its bar reaches x.
            const auto after = std::partition_point(c.samples.begin(), c.samples.end(), [&](const RunLevel& s) {
                return RunColumn(s.step, spacing) <= x;
            });
            if (after == c.samples.begin()) return {};
            const RunLevel& s = *(after - 1);
            if (RunColumn(s.step, spacing) + w < x) return {};
            return "x " + std::to_string(s.x) + "  y " + std::to_string(s.y) + "  level " + std::to_string(s.level);
        }
    }
    return {};
}

}  // namespace ravix
