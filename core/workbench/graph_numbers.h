// The numbers a larger graph view shows around the drawn graph: the ticks
// of its axes, the statistics line and what the point under the mouse holds.
// The places follow DrawGraph's rules, so a tick stands where its bar is.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/engine/region.h"
#include "core/picture/measurements.h"
#include "core/picture/picture.h"
#include "core/workbench/graph_drawing.h"

namespace ravix {

// One tick: its value, its offset along the axis in pixels from the origin
// (value * length / scale, an exact half up) and its label.
struct AxisTick {
    long long value;
    int offset;
    std::string text;
    friend bool operator==(const AxisTick&, const AxisTick&) = default;
};

// Ticks at 0 and every multiple of a step of 1, 2 or 5 times a power of ten
// up to `last`: the smallest step that keeps neighbours at least `minGap`
// pixels apart. Empty when length, scale or minGap is not positive. The
// labels of an axis reaching 100000 are in thousands ("250k") where the
// step allows, of one reaching ten million in millions ("30M").
std::vector<AxisTick> AxisTicks(long long last, long long scale, int length, int minGap);

// The axes of `content` drawn width x height: along the bottom the levels
// (histogram) or the run's steps, up the side the counts or the levels.
struct GraphAxes {
    std::vector<AxisTick> across, up;
};
GraphAxes AxesOf(const GraphContent& content, int width, int height, int minGapAcross, int minGapUp);

// The counts behind a histogram content, level 0's count restored from the
// pixel total (the drawn counts leave it out).
LevelCounts ShownLevelCounts(const GraphContent& content);
// Every level's count over the picture, or over `region` inside it.
LevelCounts LevelCountsIn(const Picture& picture, const std::optional<Region>& region);

// "pixels 64000  min 0  max 255  mean 127.50  sd 73.90  median 127  mode 3
// (level 0 counted, not drawn)", after "selection 120,80 400x300:" for a region.
std::string StatisticsLine(const LevelStatistics& s, const std::optional<Region>& region = std::nullopt);

// The histogram's level drawn in column x of a graph `width` wide.
int HistogramLevelAt(int x, int width);
// What the point at column x of the drawing shows: "level 120  count 345"
// ("level 0  count 345 (not drawn)"), or on a run "x 12  y 34  level 120";
// empty off the bars of a run or on an empty graph.
std::string GraphHoverText(const GraphContent& content, int x, int width);

}  // namespace ravix
