#include "core/workbench/graph_drawing.h"

#include <algorithm>

#include "core/picture/extended_rounding.h"
#include "core/picture/rounding.h"

namespace ravix {
namespace {

// Rows bottom - h .. bottom of the columns [first, end) in `colour`.
void FillBar(Rgb555* frame, int width, int height, long long first, long long end, long long h,
             Rgb555 colour) {
    first = std::max<long long>(first, 0);
    end = std::min<long long>(end, width);
    if (first >= end) return;
    // Capping h at height - 1 keeps the first row at 0 or below it in the frame. A bar with h = 0
    // still paints the bottom row.
    for (long long row = height - 1 - std::min<long long>(h, height - 1); row < height; ++row)
        std::fill(frame + row * width + first, frame + row * width + end, colour);
}

void DrawHistogram(const GraphContent& c, int width, int height, Rgb555* frame) {
    std::int32_t largest = 0;
    for (int v = 1; v < 256; ++v) largest = std::max(largest, c.counts[v]);
    const std::int32_t max = largest == 0 ? 1 : largest;
    const double scale = ExtendedQuotient(height - 1, max);
    for (int level = 0; level < 256; ++level) {
        if (c.counts[level] <= 0) continue;
        const long long h = ExtendedRoundedProduct(scale, c.counts[level]);
        const long long first = static_cast<long long>(level) * width / 256;
        const long long end = static_cast<long long>(level + 1) * width / 256;
        FillBar(frame, width, height, first, end, h, c.bar);
    }
}

void DrawRun(const GraphContent& c, int width, int height, Rgb555* frame) {
    if (c.steps <= 0) return;
    const double spacing = RunSpacing(c.steps, width);
    const long long w = RoundHalfEven(spacing);
    auto barHeight = [height](int level) {
        return RoundHalfEven(static_cast<double>(level) * (height - 1) / 256.0);  // exact: 256 is a power of two
    };
    auto column = [spacing](long long k) { return RunColumn(k, spacing); };
    if (c.steps <= width - 2) {
        // Bars only add pixels: each column shows the tallest bar over it.
        for (const RunLevel& s : c.samples) {
            const long long col = column(s.step);
            FillBar(frame, width, height, col, col + w + 1, barHeight(s.level), c.bar);
        }
        return;
    }
    // Longer than the width: the lowest and highest sample over each column.
    std::vector<int> low(static_cast<std::size_t>(width), 256), high(static_cast<std::size_t>(width), -1);
    for (const RunLevel& s : c.samples) {
        const long long col = column(s.step);
        for (long long x = std::max<long long>(col, 0); x <= std::min<long long>(col + w, width - 1); ++x) {
            low[static_cast<std::size_t>(x)] = std::min(low[static_cast<std::size_t>(x)], s.level);
            high[static_cast<std::size_t>(x)] = std::max(high[static_cast<std::size_t>(x)], s.level);
        }
    }
    const Rgb555 shade = RunRangeShade(c.bar);
    for (int x = 0; x < width; ++x) {
        if (high[static_cast<std::size_t>(x)] < 0) continue;
        FillBar(frame, width, height, x, x + 1, barHeight(high[static_cast<std::size_t>(x)]), shade);
        FillBar(frame, width, height, x, x + 1, barHeight(low[static_cast<std::size_t>(x)]), c.bar);
    }
}

}  // namespace

double RunSpacing(long long steps, int width) { return ExtendedQuotient(width - 2, steps); }

long long RunColumn(long long step, double spacing) { return ExtendedRoundedProduct(spacing, step); }

Rgb555 RunRangeShade(Rgb555 bar) {
    auto mid = [bar](int shift) {
        // Averages each 5-bit channel separately, so no carry spills into its neighbour; 31 and 0
        // give 15.
        return (((bar >> shift) & 31) + ((kGraphBackground >> shift) & 31)) / 2;
    };
    return PackRgb555(mid(10), mid(5), mid(0));
}

void DrawGraph(const GraphContent& content, int width, int height, Rgb555* frame) {
    std::fill(frame, frame + static_cast<std::size_t>(width) * height, kGraphBackground);
    switch (content.kind) {
        case GraphContent::Kind::Empty: break;
        case GraphContent::Kind::Histogram: DrawHistogram(content, width, height, frame); break;
        case GraphContent::Kind::Run: DrawRun(content, width, height, frame); break;
    }
}

}  // namespace ravix
