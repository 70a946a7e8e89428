// Gaussian smoothing: the 5 × 5 Gaußfilter scaled by 0.017, and the
// separable five-tap pair GaußH / GaußV divided by 24.
//
// All three copy CurrentPicture into FilterInput, read only FilterInput and
// write only CurrentPicture. Sums are unsigned (the weights are
// non-negative), so the integer divisions truncate as required.

#include <cstdint>

#include "filters/filters.h"

namespace ravix {
namespace {

// 0.017 · sum rounded half to even, taken exactly as 17 · sum / 1000 on
// integers. (The double nearest 0.017 lies above it and would round the
// halves at 6500, 12500 and 14500 upwards.)
constexpr unsigned ScaleGaussSum(unsigned sum) {
    const unsigned scaled = 17 * sum;
    const unsigned q = scaled / 1000;
    const unsigned r = scaled % 1000;
    // Up when past the half, and at the half only from an odd quotient.
    return q + ((r + (q & 1)) > 500 ? 1 : 0);
}

// The rule as written: quotient, +1 past the half, +1 at the half when odd.
constexpr bool ScaleMatchesRule() {
    for (unsigned sum = 0; sum <= 14790; ++sum) {
        const unsigned q = 17 * sum / 1000, r = 17 * sum % 1000;
        if (ScaleGaussSum(sum) != q + (r > 500) + (r == 500 && q % 2 == 1)) return false;
    }
    return true;
}
static_assert(ScaleMatchesRule());

// Five taps 2 5 10 5 2 (sum 24) on five samples.
inline unsigned Taps5(unsigned m2, unsigned m1, unsigned c, unsigned p1, unsigned p2) {
    return 2 * (m2 + p2) + 5 * (m1 + p1) + 10 * c;
}

// Copies the picture into FilterInput, then for each output row y in
// firstY..lastY hands rowOp the five input rows y - 2..y + 2 and the output
// row, all indexed by x.
template <class RowOp>
inline void GaussPass(Workspace& ws, int firstY, int lastY, RowOp rowOp) {
    ws.FilterInput = ws.CurrentPicture;
    const std::uint8_t* in = ws.FilterInput.data();
    std::uint8_t* out = ws.CurrentPicture.data();
    for (int y = firstY; y <= lastY; ++y) {
        const std::uint8_t* top = in + (y - 2) * kWidth;
        rowOp(top, top + kWidth, top + 2 * kWidth, top + 3 * kWidth, top + 4 * kWidth, out + y * kWidth);
    }
}

using Row = const std::uint8_t* __restrict;
using OutRow = std::uint8_t* __restrict;

}  // namespace

// Rows and columns 0..2 and 198..199 / 318..319 keep their grey levels.
void Gaussfilter(Workspace& ws) {
    GaussPass(ws, 3, kHeight - 3, [](Row r0, Row r1, Row r2, Row r3, Row r4, OutRow o) {
        // GaussMask5 is symmetric about the centre row: rows ±2 weigh
        // 0 1 2 1 0, rows ±1 weigh 1 3 5 3 1, the centre row 2 5 10 5 2. Add
        // the mirrored rows first, widened once to 16 bits, so each output
        // needs three horizontal five-tap sums over 16-bit lanes.
        std::uint16_t outer[kWidth], inner[kWidth], centre[kWidth];
        for (int x = 0; x < kWidth; ++x) {
            outer[x] = static_cast<std::uint16_t>(r0[x] + r4[x]);
            inner[x] = static_cast<std::uint16_t>(r1[x] + r3[x]);
            centre[x] = r2[x];
        }
        for (int x = 3; x <= kWidth - 3; ++x) {
            // At most 14790, so every partial sum fits 16 bits.
            const std::uint16_t sum = static_cast<std::uint16_t>(
                (outer[x - 1] + outer[x + 1] + 2 * outer[x]) +
                (inner[x - 2] + inner[x + 2] + 3 * (inner[x - 1] + inner[x + 1]) + 5 * inner[x]) +
                Taps5(centre[x - 2], centre[x - 1], centre[x], centre[x + 1], centre[x + 2]));
            // At most 251, stored without clamping.
            o[x] = static_cast<std::uint8_t>(ScaleGaussSum(sum));
        }
    });
}

// Rows 0, 1, 198, 199 keep their grey levels although the window would fit.
void GaussH(Workspace& ws) {
    GaussPass(ws, 2, kHeight - 3, [](Row, Row, Row r, Row, Row, OutRow o) {
        for (int x = 2; x <= kWidth - 3; ++x)
            o[x] = static_cast<std::uint8_t>(Taps5(r[x - 2], r[x - 1], r[x], r[x + 1], r[x + 2]) / 24);
    });
}

void GaussV(Workspace& ws) {
    GaussPass(ws, 2, kHeight - 3, [](Row r0, Row r1, Row r2, Row r3, Row r4, OutRow o) {
        for (int x = 2; x <= kWidth - 3; ++x)
            o[x] = static_cast<std::uint8_t>(Taps5(r0[x], r1[x], r2[x], r3[x], r4[x]) / 24);
    });
}

}  // namespace ravix
