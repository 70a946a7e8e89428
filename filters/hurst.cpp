// Hurst operator: class ranges of a 7 x 7 neighbourhood combined through
// weighted decimal logarithms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "filters/filters.h"

namespace ravix {
namespace {

// The processed area.
constexpr int kFirst = 4;
constexpr int kLastX = kWidth - 2;   // 318
constexpr int kLastY = kHeight - 2;  // 198

// The window reaches three cells past the processed area. Cells beyond the
// right and bottom edges mirror back without repeating the edge (column 320
// reads 318, row 201 reads 197) instead of reading past the picture; a flat
// picture and a checkerboard stay flat under the mirror, so they give 0.
constexpr int kPad = 3;
constexpr int kPaddedWidth = kWidth + 2 * kPad;
constexpr int kPaddedHeight = kHeight + 2 * kPad;
using PaddedPicture = std::uint8_t[kPaddedHeight][kPaddedWidth];

constexpr int Mirror(int c, int size) { return c < 0 ? -c : (c >= size ? 2 * (size - 1) - c : c); }

void FillPadded(const Picture& in, PaddedPicture& padded) {
    for (int py = 0; py < kPaddedHeight; ++py) {
        const std::uint8_t* src = in.data() + Mirror(py - kPad, kHeight) * kWidth;
        std::uint8_t* dst = padded[py];
        std::copy(src, src + kWidth, dst + kPad);
        for (int k = 1; k <= kPad; ++k) {
            dst[kPad - k] = src[k];
            dst[kPad + kWidth - 1 + k] = src[kWidth - 1 - k];
        }
    }
}

// Every class range r lies in 1..256; v[r - 1] = std::log10(r), the very
// value the library call would give.
struct Log10Table {
    double v[256];
    Log10Table() {
        for (int r = 1; r <= 256; ++r) v[r - 1] = std::log10(static_cast<double>(r));
    }
};
const Log10Table kLog10;

struct Offset {
    int dx, dy;
};
// The cells of classes 2..8 (class 1 is the centre alone, so its range is
// always 1). The twelve far corners belong to no class.
constexpr Offset kRing2[] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
constexpr Offset kRing3[] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr Offset kRing4[] = {{0, -2}, {-2, 0}, {2, 0}, {0, 2}};
constexpr Offset kRing5[] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
constexpr Offset kRing6[] = {{-2, -2}, {2, -2}, {-2, 2}, {2, 2}};
constexpr Offset kRing7[] = {{0, -3}, {-3, 0}, {3, 0}, {0, 3}};
constexpr Offset kRing8[] = {{-1, -3}, {1, -3}, {-3, -1}, {3, -1}, {-3, 1}, {3, 1}, {-1, 3}, {1, 3}};

// log10 of one class's range for every x of row y: byte maxima and minima
// first, then the table. The padding lets whole rows run without remainder
// loops; the caller keeps only the processed area.
template <const auto& Ring, std::size_t... C>
void RingLog(const PaddedPicture& padded, int y, double* __restrict logRange, std::index_sequence<C...>) {
    const std::uint8_t* cells[] = {&padded[y + kPad + Ring[C].dy][kPad + Ring[C].dx]...};
    alignas(64) std::uint8_t spread[kWidth];  // range - 1, 0..255
    for (int x = 0; x < kWidth; ++x) {
        const std::uint8_t hi = std::max({cells[C][x]...});
        const std::uint8_t lo = std::min({cells[C][x]...});
        spread[x] = static_cast<std::uint8_t>(hi - lo);
    }
    for (int x = 0; x < kWidth; ++x) logRange[x] = kLog10.v[spread[x]];
}

template <const auto& Ring>
void RingLog(const PaddedPicture& padded, int y, double* logRange) {
    RingLog<Ring>(padded, y, logRange, std::make_index_sequence<std::size(Ring)>{});
}

}  // namespace

void HurstOperator(Workspace& ws) {
    ws.FilterInput = ws.CurrentPicture;
    alignas(64) PaddedPicture padded;  // lives for the pass
    FillPadded(ws.FilterInput, padded);
    alignas(64) double l2[kWidth], l3[kWidth], l4[kWidth], l5[kWidth], l6[kWidth], l7[kWidth], l8[kWidth];
    for (int y = kFirst; y <= kLastY; ++y) {
        RingLog<kRing2>(padded, y, l2);
        RingLog<kRing3>(padded, y, l3);
        RingLog<kRing4>(padded, y, l4);
        RingLog<kRing5>(padded, y, l5);
        RingLog<kRing6>(padded, y, l6);
        RingLog<kRing7>(padded, y, l7);
        RingLog<kRing8>(padded, y, l8);
        alignas(64) std::uint8_t out[kWidth];
        for (int x = 0; x < kWidth; ++x) {
            // Class weights 0, 0, 16, 32, 37, 48, 51, 53. Classes 1 and 2 weigh 0
            // and log10(r1) = 0, so they add exact zeros; S1 and S3 are summed
            // in class order in doubles, one rounding per step.
            const double s1 = 16.0 * l3[x] + 32.0 * l4[x] + 37.0 * l5[x] + 48.0 * l6[x] + 51.0 * l7[x] + 53.0 * l8[x];
            const double s3 = l2[x] + l3[x] + l4[x] + l5[x] + l6[x] + l7[x] + l8[x];
            const double h = s1 - 237.0 * s3;  // S2 = 237, the sum of the weights
            out[x] = static_cast<std::uint8_t>(RoundHalfEven(h));  // low 8 bits, no clamping
        }
        std::copy(out + kFirst, out + kLastX + 1, ws.CurrentPicture.data() + y * kWidth + kFirst);
    }
}

}  // namespace ravix
