// Gaussian smoothing: the 5 × 5 Gaußfilter scaled by 0.017, and the
// separable five-tap pair GaußH / GaußV divided by 24.
//
// All three read only the input picture and write only the output, so the
// order of the pixels does not matter. Sums are unsigned (the weights are
// non-negative), so the integer divisions truncate as required. The
// Reference routines are the plain loops over the windows.

#include <algorithm>
#include <cstdint>

#include "core/filters/byte_sweep.h"
#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

// 0.017 · sum rounded half to even, taken exactly as 17 · sum / 1000 on
// integers. (The double nearest 0.017 lies above it and would round the
// halves at 6500, 12500 and 14500 upwards.) The WebAssembly build takes the
// quotient as one multiply (exact_division.h): 285213 / 2^24 lies just above
// 17 / 1000, by less than the quotient can bear up to 14790, and
// 14790 · 285213 stays below 2^32.
template <bool Multiply = kDivideByMultiplying>
constexpr unsigned ScaleGaussSum(unsigned sum) {
    const unsigned scaled = 17 * sum;
    const unsigned q = Multiply ? (sum * 285213u) >> 24 : scaled / 1000;
    const unsigned r = scaled - 1000 * q;
    // Up when past the half, and at the half only from an odd quotient.
    return q + ((r + (q & 1)) > 500 ? 1 : 0);
}

// The rule as written, for every sum the mask can make (58 · 255), and both
// ways of taking the quotient: quotient, +1 past the half, +1 at the half
// when odd.
constexpr bool ScaleMatchesRule() {
    for (unsigned sum = 0; sum <= 14790; ++sum) {
        const unsigned q = 17 * sum / 1000, r = 17 * sum % 1000;
        const unsigned rounded = q + (r > 500) + (r == 500 && q % 2 == 1);
        if (ScaleGaussSum<false>(sum) != rounded || ScaleGaussSum<true>(sum) != rounded) return false;
    }
    return true;
}
static_assert(ScaleMatchesRule());

// Five taps 2 5 10 5 2 (sum 24) on five samples, ints or lanes (byte_sweep.h).
template <class T>
inline T Taps5(T m2, T m1, T c, T p1, T p2) {
    return 2 * (m2 + p2) + 5 * (m1 + p1) + 10 * c;
}

// The five-tap sum over bytes, 0..24 · 255, divided by its weight; the
// taps lie `step` bytes apart.
constexpr auto Taps5Mean = [](auto at, std::ptrdiff_t step) {
    return DivideExactly<24, 0, 24 * 255>(Taps5(at(-2 * step), at(-step), at(0), at(step), at(2 * step)));
};

// For each output row y in firstY..lastY hands rowOp the five input rows
// y - 2..y + 2 and the output row, all indexed by x, and the width.
template <class RowOp>
inline void GaussPass(const Picture& in, Picture& out, int firstY, int lastY, RowOp rowOp) {
    const int w = in.width();
    for (int y = firstY; y <= lastY; ++y) {
        const std::uint8_t* top = in.row(y - 2);
        rowOp(top, top + w, top + 2 * w, top + 3 * w, top + 4 * w, out.row(y), w);
    }
}

using Row = const std::uint8_t* __restrict;
using OutRow = std::uint8_t* __restrict;

// Output columns per stretch of Gaußfilter's 16-bit row sums: the sums of
// a stretch stay in the first-level cache whatever the width, and the
// arrays have a fixed size on the stack.
constexpr int kGaussStretch = 1024;

// GaussMask5, row i weighing picture row y + i - 2, column j column x + j - 2.
constexpr unsigned kGaussMask5[5][5] = {
    {0, 1, 2, 1, 0}, {1, 3, 5, 3, 1}, {2, 5, 10, 5, 2}, {1, 3, 5, 3, 1}, {0, 1, 2, 1, 0}};
constexpr unsigned kGaussTaps5[5] = {2, 5, 10, 5, 2};  // offsets -2..+2

}  // namespace

// Rows and columns 0..2 and H-2..H-1 / W-2..W-1 keep their grey levels.
void Gaussfilter(const Picture& in, Picture& out, FilterScratch&) {
    GaussPass(in, out, 3, in.height() - 3, [](Row r0, Row r1, Row r2, Row r3, Row r4, OutRow o, int w) {
        // GaussMask5 is symmetric about the centre row: rows ±2 weigh
        // 0 1 2 1 0, rows ±1 weigh 1 3 5 3 1, the centre row 2 5 10 5 2. Add
        // the mirrored rows first, widened once to 16 bits, so each output
        // needs three horizontal five-tap sums over 16-bit lanes.
        std::uint16_t outer[kGaussStretch + 4], inner[kGaussStretch + 4], centre[kGaussStretch + 4];
        for (int first = 3; first <= w - 3; first += kGaussStretch) {
            // Outputs first..first + n - 1 read columns first - 2..first + n + 1.
            const int n = std::min(kGaussStretch, w - 2 - first);
            const int base = first - 2;
            for (int k = 0; k < n + 4; ++k) {
                outer[k] = static_cast<std::uint16_t>(r0[base + k] + r4[base + k]);
                inner[k] = static_cast<std::uint16_t>(r1[base + k] + r3[base + k]);
                centre[k] = r2[base + k];
            }
            OutRow ob = o + base;
            for (int k = 2; k < n + 2; ++k) {
                // At most 14790, so every partial sum fits 16 bits.
                const std::uint16_t sum = static_cast<std::uint16_t>(
                    (outer[k - 1] + outer[k + 1] + 2 * outer[k]) +
                    (inner[k - 2] + inner[k + 2] + 3 * (inner[k - 1] + inner[k + 1]) + 5 * inner[k]) +
                    Taps5<unsigned>(centre[k - 2], centre[k - 1], centre[k], centre[k + 1], centre[k + 2]));
                // At most 251, stored without clamping.
                ob[k] = static_cast<std::uint8_t>(ScaleGaussSum(sum));
            }
        }
    });
}

#ifdef RAVIX_BASELINE_COPY
void GaussfilterReference(const Picture& in, Picture& out, FilterScratch&) {
    for (int y = 3; y <= in.height() - 3; ++y)
        for (int x = 3; x <= in.width() - 3; ++x) {
            unsigned sum = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) sum += kGaussMask5[i][j] * in.at(x + j - 2, y + i - 2);
            // 0.017 · sum exactly, as 17 · sum / 1000, rounded half to even.
            const unsigned q = 17 * sum / 1000, r = 17 * sum % 1000;
            out.at(x, y) = static_cast<std::uint8_t>(q + (r > 500) + (r == 500 && q % 2 == 1));
        }
}
#endif

// Rows 0, 1, H-2, H-1 keep their grey levels although the window would fit.
void GaussH(const Picture& in, Picture& out, FilterScratch&) {
    GaussPass(in, out, 2, in.height() - 3, [](Row, Row, Row r, Row, Row, OutRow o, int w) {
        SweepBytes(r + 2, o + 2, w - 4, [](auto at) { return Taps5Mean(at, 1); });
    });
}

#ifdef RAVIX_BASELINE_COPY
void GaussHReference(const Picture& in, Picture& out, FilterScratch&) {
    for (int y = 2; y <= in.height() - 3; ++y)
        for (int x = 2; x <= in.width() - 3; ++x) {
            unsigned sum = 0;
            for (int k = 0; k < 5; ++k) sum += kGaussTaps5[k] * in.at(x + k - 2, y);
            out.at(x, y) = static_cast<std::uint8_t>(sum / 24);
        }
}
#endif

void GaussV(const Picture& in, Picture& out, FilterScratch&) {
    // The five rows lie w bytes apart in the picture.
    GaussPass(in, out, 2, in.height() - 3, [](Row, Row, Row r2, Row, Row, OutRow o, int w) {
        SweepBytes(r2 + 2, o + 2, w - 4, [w](auto at) { return Taps5Mean(at, w); });
    });
}

#ifdef RAVIX_BASELINE_COPY
void GaussVReference(const Picture& in, Picture& out, FilterScratch&) {
    for (int y = 2; y <= in.height() - 3; ++y)
        for (int x = 2; x <= in.width() - 3; ++x) {
            unsigned sum = 0;
            for (int k = 0; k < 5; ++k) sum += kGaussTaps5[k] * in.at(x, y + k - 2);
            out.at(x, y) = static_cast<std::uint8_t>(sum / 24);
        }
}
#endif

}  // namespace ravix::RAVIX_TARGET_NS
