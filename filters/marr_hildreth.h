// The two stages of the Marr-Hildreth edge detector, for the tests.
#pragma once

#include <array>
#include <cstdint>

#include "workspace/workspace.h"

namespace ravix {

// Signed LoG responses, entry (x, y) at y * kWidth + x.
using ResponsePicture = std::array<std::int32_t, kPixels>;

// The computed area: the 11 x 11 window fits for x 5..314, y 5..194.
constexpr int kMarrFirst = 5;
constexpr int kMarrLastX = kWidth - 6;
constexpr int kMarrLastY = kHeight - 6;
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

// Writes R(x, y) for the computed area only; other entries are left alone.
void MarrHildrethResponse(const Picture& in, ResponsePicture& r);

// Writes 255 on zero crossings and 0 elsewhere over the computed area of out.
// Reads r only inside the computed area: responses beyond it count as 0.
void MarkZeroCrossings(const ResponsePicture& r, Picture& out);

}  // namespace ravix
