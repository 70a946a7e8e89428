// The two stages of the Marr-Hildreth edge detector, for the plain pass and
// the tests.
#pragma once

#include "core/picture/target_ns.h"

#include <cstdint>
#include <span>

#include "core/picture/picture.h"

namespace ravix::inline RAVIX_TARGET_NS {

// The computed area: the 11 x 11 window fits for x 5..W-6, y 5..H-6.
constexpr int kMarrMargin = 5;
constexpr int kMarrThreshold = 10;

// Row i weighs picture row y + i - 5, column j picture column x + j - 5.
// Exactly as tabled: it sums to -2, so a flat area of level g answers -2g.
inline constexpr std::int16_t MarrHildrethMask[11][11] = {
    {0, 0, 0, -1, -1, -2, -1, -1, 0, 0, 0},
    {0, 0, -2, -4, -8, -9, -8, -4, -2, 0, 0},
    {0, -2, -7, -15, -22, -23, -22, -15, -7, -2, 0},
    {-1, -4, -15, -24, -14, -1, -14, -24, -15, -4, -1},
    {-1, -8, -22, -14, 52, 103, 52, -14, -22, -8, -1},
    {-2, -9, -23, -1, 103, 178, 103, -1, -23, -9, -2},
    {-1, -8, -22, -14, 52, 103, 52, -14, -22, -8, -1},
    {-1, -4, -15, -24, -14, -1, -14, -24, -15, -4, -1},
    {0, -2, -7, -15, -22, -23, -22, -15, -7, -2, 0},
    {0, 0, -2, -4, -8, -9, -8, -4, -2, 0, 0},
    {0, 0, 0, -1, -1, -2, -1, -1, 0, 0, 0},
};

// A response plane holds R(x, y) of a W x H picture at y * W + x.
// Writes R for the computed area only; other entries are left alone.
void MarrHildrethResponse(const Picture& in, std::span<std::int32_t> r);

// Writes 255 on zero crossings and 0 elsewhere over the computed area of out,
// whose size is the plane's. Reads r only inside the computed area:
// responses beyond it count as 0.
void MarkZeroCrossings(std::span<const std::int32_t> r, Picture& out);

}  // namespace ravix::RAVIX_TARGET_NS
