// Hurst operator: class ranges of a 7 x 7 neighbourhood combined through
// weighted decimal logarithms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"
#include "core/filters/hurst_logs.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

// The processed area: x = 4..W-2, y = 4..H-2.
constexpr int kFirst = 4;

// The window reaches three cells past the processed area. Past the last
// column or row it mirrors back without repeating the edge (column W reads
// W-2, row H+1 reads H-3) instead of running into the next row or past the
// picture: a flat picture and a checkerboard stay flat under the mirror, so
// they give 0 up to the edge. Nothing reads before column 1 or row 1.
constexpr int Mirror(int c, int size) { return c < size ? c : 2 * (size - 1) - c; }

// Class k of the cell at offset (j - 3, i - 3); 0 for the corners no class holds.
constexpr int kClass[7][7] = {
    {0, 0, 8, 7, 8, 0, 0}, {0, 6, 5, 4, 5, 6, 0}, {8, 5, 3, 2, 3, 5, 8}, {7, 4, 2, 1, 2, 4, 7},
    {8, 5, 3, 2, 3, 5, 8}, {0, 6, 5, 4, 5, 6, 0}, {0, 0, 8, 7, 8, 0, 0},
};
constexpr int kWeight[9] = {0, 0, 0, 16, 32, 37, 48, 51, 53};  // by class 1..8; they add up to 237

struct Offset {
    int dx, dy;
};
// The cells of classes 2..8 (class 1 is the centre alone, so its range is
// always 1).
constexpr Offset kRing2[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr Offset kRing3[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Offset kRing4[] = {{0, -2}, {-2, 0}, {2, 0}, {0, 2}};
constexpr Offset kRing5[] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
constexpr Offset kRing6[] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
constexpr Offset kRing7[] = {{0, -3}, {-3, 0}, {3, 0}, {0, 3}};
constexpr Offset kRing8[] = {{-1, -3}, {1, -3}, {-3, -1}, {3, -1}, {-3, 1}, {3, 1}, {-1, 3}, {1, 3}};

// Pixels per run: a fixed count lets every loop run whole vectors with no
// remainder; 320 takes a 320-wide row in one run, and the seven logarithm
// rows (18 KB) stay in the first-level cache.
constexpr int kRun = 320;

// rows[i] points at the cell of offset (-3, i - 3) from a run's first pixel.
using WindowRows = const std::uint8_t* [7];

// log10 of one class's range for a run: byte maxima and minima first, then
// the table.
template <const auto& Ring, std::size_t... C>
void RingLog(const WindowRows& rows, double* __restrict logRange, std::index_sequence<C...>) {
    const std::uint8_t* cells[] = {rows[Ring[C].dy + 3] + 3 + Ring[C].dx...};
    alignas(64) std::uint8_t spread[kRun];  // range - 1, 0..255
    for (int k = 0; k < kRun; ++k) {
        const std::uint8_t hi = std::max({cells[C][k]...});
        const std::uint8_t lo = std::min({cells[C][k]...});
        spread[k] = static_cast<std::uint8_t>(hi - lo);
    }
    // Every class range r lies in 1..256: the library's log10(r) from the table.
    for (int k = 0; k < kRun; ++k) logRange[k] = kLog10OfRange[spread[k]];
}

template <const auto& Ring>
void RingLog(const WindowRows& rows, double* logRange) {
    RingLog<Ring>(rows, logRange, std::make_index_sequence<std::size(Ring)>{});
}

// H, low 8 bits, for a run of kRun consecutive pixels of a row.
[[gnu::always_inline]] inline void HurstRun(const WindowRows& rows, std::uint8_t* __restrict out) {
    alignas(64) double l2[kRun], l3[kRun], l4[kRun], l5[kRun], l6[kRun], l7[kRun], l8[kRun];
    RingLog<kRing2>(rows, l2);
    RingLog<kRing3>(rows, l3);
    RingLog<kRing4>(rows, l4);
    RingLog<kRing5>(rows, l5);
    RingLog<kRing6>(rows, l6);
    RingLog<kRing7>(rows, l7);
    RingLog<kRing8>(rows, l8);
    for (int k = 0; k < kRun; ++k) {
        // Class weights 0, 0, 16, 32, 37, 48, 51, 53. Classes 1 and 2 weigh 0
        // and log10(r1) = 0, so they add exact zeros; S1 and S3 are summed
        // in class order in doubles, one rounding per step.
        const double s1 = 16.0 * l3[k] + 32.0 * l4[k] + 37.0 * l5[k] + 48.0 * l6[k] + 51.0 * l7[k] + 53.0 * l8[k];
        const double s3 = l2[k] + l3[k] + l4[k] + l5[k] + l6[k] + l7[k] + l8[k];
        const double h = s1 - 237.0 * s3;  // S2 = 237, the sum of the weights
        out[k] = static_cast<std::uint8_t>(RoundHalfEven(h));  // low 8 bits, no clamping
    }
}

}  // namespace

#ifdef RAVIX_BASELINE_COPY
void HurstOperatorReference(const Picture& in, Picture& out, FilterScratch&) {
    const int w = in.width(), h = in.height();
    for (int y = kFirst; y <= h - 2; ++y)
        for (int x = kFirst; x <= w - 2; ++x) {
            int hi[9], lo[9];
            for (int k = 1; k <= 8; ++k) hi[k] = 0, lo[k] = 65535;
            for (int i = 0; i < 7; ++i)
                for (int j = 0; j < 7; ++j) {
                    const int k = kClass[i][j];
                    if (k == 0) continue;
                    const int v = in.at(Mirror(x + j - 3, w), Mirror(y + i - 3, h));
                    hi[k] = std::max(hi[k], v);
                    lo[k] = std::min(lo[k], v);
                }
            double s1 = 0, s2 = 0, s3 = 0;
            for (int k = 1; k <= 8; ++k) {
                const double l = std::log10(static_cast<double>(hi[k] - lo[k] + 1));
                s1 = s1 + kWeight[k] * l;
                s2 = s2 + kWeight[k];
                s3 = s3 + l;
            }
            const double hurst = s1 - s2 * s3;
            out.at(x, y) = static_cast<std::uint8_t>(RoundHalfEven(hurst));  // low 8 bits, no clamping
        }
}
#endif

void HurstOperator(const Picture& in, Picture& out, FilterScratch&) {
    const int w = in.width(), h = in.height();
    // Runs that lie wholly inside the picture read it in place; the last one
    // or two, up to column W-2, read a copy of their columns with the mirrored
    // columns W and W+1 after it. The copy's columns beyond those stay 0: only
    // pixels past W-2, which are not kept, read them.
    alignas(64) std::uint8_t edge[7][2 * kRun + 6] = {};
    for (int y = kFirst; y <= h - 2; ++y) {
        WindowRows rows;
        for (int i = 0; i < 7; ++i) rows[i] = in.row(Mirror(y + i - 3, h));
        std::uint8_t* dst = out.row(y);
        WindowRows at;
        int x0 = kFirst;
        for (; x0 + kRun + 2 <= w - 1; x0 += kRun) {
            for (int i = 0; i < 7; ++i) at[i] = rows[i] + x0 - 3;
            HurstRun(at, dst + x0);
        }
        const int rest = w - 1 - x0;  // pixels x0..W-2, 2..kRun+1 of them
        for (int i = 0; i < 7; ++i) {
            std::copy(rows[i] + x0 - 3, rows[i] + w, edge[i]);
            edge[i][rest + 4] = rows[i][Mirror(w, w)];
            edge[i][rest + 5] = rows[i][Mirror(w + 1, w)];
        }
        alignas(64) std::uint8_t last[2 * kRun];
        for (int k = 0; k < rest; k += kRun) {
            for (int i = 0; i < 7; ++i) at[i] = edge[i] + k;
            HurstRun(at, last + k);
        }
        std::copy(last, last + rest, dst + x0);
    }
}

}  // namespace ravix::RAVIX_TARGET_NS
