// The histogram graph. Its bar drawing is compiled once per instruction-set
// build (core/picture/target_ns.h); the rest only in the portable build.
#include <algorithm>
#include <array>
#include <cstring>

#include "core/picture/cpu_target.h"
#include "core/picture/extended_rounding.h"
#include "core/picture/measurements.h"
#include "core/picture/target_ns.h"
#include "core/workbench/workspace.h"

namespace ravix::inline RAVIX_TARGET_NS {

// Row by row gives the same frame as clearing it and filling each bar
// column, with contiguous stores. The comparison is kept in 16 bits, so a
// vector fills as many columns as it holds 16-bit lanes.
void DrawBars(const std::int16_t (&top)[256], Rgb555 bar, Rgb555* frame) {
    for (std::int16_t row = 0; row < kGraphHeight; ++row) {
        Rgb555* out = frame + row * kGraphWidth;
        for (int level = 0; level < kGraphWidth; ++level)
            out[level] = static_cast<std::int16_t>(row - top[level]) >= 0 ? bar : kGraphBackground;
    }
}

}  // namespace ravix::RAVIX_TARGET_NS

#ifdef RAVIX_BASELINE_COPY

RAVIX_DECLARE_COPIES(void DrawBars(const std::int16_t (&top)[256], std::uint16_t bar, std::uint16_t* frame);)

namespace ravix {
namespace {

// RoundHalfEven of a long double in 0..2^62: adding 2^63 leaves a 64-bit
// significand with no fraction bits, so the addition itself rounds to the
// nearest integer, ties to even, in the default rounding mode. Inline x87
// arithmetic instead of a nearbyintl call per level.
[[maybe_unused]] inline long long RoundSmallHalfEven(long double x) {
    constexpr long double kShift = 9223372036854775808.0L;  // 2^63
    const long double shifted = x + kShift;
    return static_cast<long long>(shifted - kShift);
}

}  // namespace

void ComputeHistogram(PictureView& ws, const Picture& picture) {
    const std::array<std::int32_t, 256> counts = HistogramCountsOf(picture);
    std::memcpy(ws.HistogramCounts, counts.data(), sizeof ws.HistogramCounts);

    // The running maximum of the counts as they grow is their final maximum;
    // taken as a reduction over the finished counts, which vectorises.
    std::int32_t largest = 0;
    for (int v = 1; v < 256; ++v) largest = std::max(largest, counts[v]);
    // Wide enough for every size: no count wraps.
    const std::int32_t max = largest == 0 ? 1 : largest;

    // The scale is stored as a double, the product formed with a 64-bit
    // significand: that pair decides the ties at exact halves.
    const double scale = ExtendedQuotient(199, max);
    std::int16_t top[256];  // first bar row of each column; 200 = no bar
    for (int level = 0; level < 256; ++level) {
        top[level] = 200;
        if (counts[level] <= 0) continue;
#if LDBL_MANT_DIG == 64
        const long double product = static_cast<long double>(scale) * counts[level];
        top[level] = static_cast<std::int16_t>(199 - RoundSmallHalfEven(product));
#else
        top[level] = static_cast<std::int16_t>(199 - ExtendedRoundedProduct(scale, counts[level]));
#endif
    }
    RAVIX_ACTIVE_COPY(DrawBars)(top, ws.BarColour, ws.GraphFrame);
    ws.GraphShows.kind = GraphContent::Kind::Histogram;
    ws.GraphShows.counts = counts;
    ws.GraphShows.pixels = picture.size();
    ws.GraphShows.bar = ws.BarColour;
}

}  // namespace ravix

#endif
