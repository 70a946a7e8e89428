// The inner area x = 1..W-2, y = 1..H-2 as one run of the row-major
// picture. A three-by-three window has the same offsets in the linear
// buffer on every row, so the rows join into one long vector loop instead
// of H-2 short ones with scalar tails. The run also passes over the border
// columns W-1 and 0 between rows (every tap stays inside the picture);
// KeepBorderColumns puts them back afterwards.
#pragma once

#include "core/picture/picture.h"
#include "core/picture/target_ns.h"

#include <cstddef>
#include <cstdint>

namespace ravix::inline RAVIX_TARGET_NS {

// From pixel (1, 1) to column lastRowCount of row H-2.
constexpr std::ptrdiff_t InnerRunStart(int width) { return width + 1; }
constexpr std::ptrdiff_t InnerRunLength(int width, int height, int lastRowCount) {
    return static_cast<std::ptrdiff_t>(height - 3) * width + lastRowCount;
}
constexpr std::ptrdiff_t InnerRunLength(int width, int height) { return InnerRunLength(width, height, width - 2); }

// Columns 0 and W-1 of rows 1..H-2 as they were before the pass.
inline void KeepBorderColumns(const std::uint8_t* in, std::uint8_t* out, int width, int height) {
    for (int y = 1; y < height - 1; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * width;
        out[row] = in[row];
        out[row + width - 1] = in[row + width - 1];
    }
}

// Hands rowOp the three window rows of a three-by-three mask and the output
// as one run of n pixels, shifted so that index i is the window's top-left
// pixel for output i. The row offsets live in the three pointers, so the
// loop body is the same for every width.
template <class RowOp>
inline void MaskPass(const Picture& input, Picture& output, RowOp rowOp) {
    const int w = input.width(), h = input.height();
    const std::uint8_t* in = input.data();
    std::uint8_t* out = output.data();
    const std::uint8_t* topLeft = in + InnerRunStart(w) - w - 1;
    rowOp(topLeft, topLeft + w, topLeft + 2 * w, out + InnerRunStart(w), InnerRunLength(w, h));
    KeepBorderColumns(in, out, w, h);
}

}  // namespace ravix::RAVIX_TARGET_NS
