#include <cstring>

#include "workspace/workspace.h"

namespace ravix {

void ComputeHistogram(Workspace& ws) {
    ClearGraphFrame(ws);
    std::int32_t counts[256] = {};
    const std::uint8_t* p = ws.CurrentPicture.data();
    for (int i = 0; i < kPixels; ++i) ++counts[p[i]];
    counts[0] = 0;  // level 0 is never counted
    std::memcpy(ws.HistogramCounts, counts, sizeof counts);

    std::uint16_t max = 0;
    for (int v = 1; v < 256; ++v)
        if (counts[v] > max) max = static_cast<std::uint16_t>(counts[v]);
    if (max == 0) max = 1;

    // The scale is stored as a double, the product formed with a 64-bit
    // significand: that pair decides the ties at exact halves.
    const double scale = static_cast<double>(199.0L / max);
    for (int level = 0; level < 256; ++level) {
        if (counts[level] <= 0) continue;
        long double product = static_cast<long double>(scale) * counts[level];
        int h = static_cast<int>(RoundHalfEven(product));
        for (int row = 199 - h; row <= 199; ++row) ws.GraphFrame[row * kGraphWidth + level] = ws.BarColour;
    }
}

}  // namespace ravix
