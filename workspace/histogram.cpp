#include <cstring>

#include "workspace/workspace.h"

namespace ravix {

void ComputeHistogram(Workspace& ws) {
    // Four interleaved tables break the store-to-load chain on runs of equal pixels.
    std::uint32_t part[4][256] = {};
    const std::uint8_t* p = ws.CurrentPicture.data();
    for (int i = 0; i < kPixels; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        ++part[0][w & 0xFF];
        ++part[1][(w >> 8) & 0xFF];
        ++part[2][(w >> 16) & 0xFF];
        ++part[3][(w >> 24) & 0xFF];
        ++part[0][(w >> 32) & 0xFF];
        ++part[1][(w >> 40) & 0xFF];
        ++part[2][(w >> 48) & 0xFF];
        ++part[3][w >> 56];
    }
    std::int32_t counts[256];
    for (int v = 0; v < 256; ++v) counts[v] = static_cast<std::int32_t>(part[0][v] + part[1][v] + part[2][v] + part[3][v]);
    counts[0] = 0;  // level 0 is never counted
    std::memcpy(ws.HistogramCounts, counts, sizeof counts);

    std::uint16_t max = 0;
    for (int v = 1; v < 256; ++v)
        if (counts[v] > max) max = static_cast<std::uint16_t>(counts[v]);
    if (max == 0) max = 1;

    // The scale is stored as a double, the product formed with a 64-bit
    // significand: that pair decides the ties at exact halves.
    const double scale = static_cast<double>(199.0L / max);
    std::int16_t top[256];  // first bar row of each column; 200 = no bar
    for (int level = 0; level < 256; ++level) {
        top[level] = 200;
        if (counts[level] <= 0) continue;
        long double product = static_cast<long double>(scale) * counts[level];
        top[level] = static_cast<std::int16_t>(199 - RoundHalfEven(product));
    }
    // Row by row gives the same frame as clearing it and filling each bar
    // column, with contiguous stores.
    const Rgb555 bar = ws.BarColour;
    for (int row = 0; row < kGraphHeight; ++row) {
        Rgb555* out = ws.GraphFrame + row * kGraphWidth;
        for (int level = 0; level < kGraphWidth; ++level) out[level] = row >= top[level] ? bar : kGraphBackground;
    }
}

}  // namespace ravix
