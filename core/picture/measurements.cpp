/*
 * Narrows the unsigned totals of CountBytes to signed 32 bits, which cannot overflow because a
 * picture has at most 2^28 pixels.
 */
#include "core/picture/measurements.h"

#include "core/picture/byte_lut.h"

namespace ravix {

std::array<std::int32_t, 256> HistogramCountsOf(const Picture& picture) {
    std::uint32_t counted[256];
    CountBytes(picture.data(), picture.size(), counted);
    std::array<std::int32_t, 256> counts;
    for (int v = 0; v < 256; ++v) counts[v] = static_cast<std::int32_t>(counted[v]);
    counts[0] = 0;  // level 0 is never counted
    return counts;
}

}  // namespace ravix
