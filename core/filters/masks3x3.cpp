// Three-by-three masks: Sobel and Prewitt edge operators, the Sobel
// direction and the SemiKante edge overlay (erosion and dilation are in
// morphology.cpp).
//
// Every pass reads the input picture and writes the inner area
// x = 1..W-2, y = 1..H-2 of the output; the outermost rows and columns keep
// their grey levels. The fast loops run over the inner area as one run
// (MaskPass), x innermost and without branches, so that GCC vectorises
// them; the Reference routines visit the pixels one by one.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"
#include "core/filters/inner_run.h"
#include "core/filters/mask_rounding.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

using Row = const std::uint8_t* __restrict;
using OutRow = std::uint8_t* __restrict;

// Row mask (1 c 1 / 0 0 0 / -1 -c -1): positive where the row above is
// brighter. c = 2 gives SobelRowMask, c = 1 PrewittRowMask.
template <int C>
inline int RowResponse(const std::uint8_t* up, const std::uint8_t* down, std::ptrdiff_t i) {
    return up[i] + C * up[i + 1] + up[i + 2] - down[i] - C * down[i + 1] - down[i + 2];
}

// Column mask (1 0 -1 / c 0 -c / 1 0 -1): positive where the left column is
// brighter. c = 2 gives SobelColumnMask, c = 1 PrewittColumnMask.
template <int C>
inline int ColumnResponse(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, std::ptrdiff_t i) {
    return up[i] + C * mid[i] + down[i] - up[i + 2] - C * mid[i + 2] - down[i + 2];
}

// Gradient length: the square root in double of the integer a² + b², rounded.
// Since no integer has a square root halfway between two integers, the
// rounding never meets a tie; RoundedLength gives the same in float.
template <int C>
inline void MagnitudePass(const Picture& in, Picture& out) {
    MaskPass(in, out, [](Row up, Row mid, Row down, OutRow o, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const int a = RowResponse<C>(up, down, i);
            const int b = ColumnResponse<C>(up, mid, down, i);
            o[i] = static_cast<std::uint8_t>(ClampByte(RoundedLength(a * a + b * b)));
        }
    });
}

constexpr int kSobel = 2;
constexpr int kPrewitt = 1;

// ---- the plain forms: the masks as tables, one window at a time ----

// Row i weighs window row y + i - 1, column j window column x + j - 1.
using Mask = std::array<std::array<int, 3>, 3>;
constexpr Mask kSobelRowMask{{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}};
constexpr Mask kSobelColumnMask{{{1, 0, -1}, {2, 0, -2}, {1, 0, -1}}};
constexpr Mask kPrewittRowMask{{{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}};
constexpr Mask kPrewittColumnMask{{{1, 0, -1}, {1, 0, -1}, {1, 0, -1}}};

#ifdef RAVIX_BASELINE_COPY
int WeightedSum(const Mask& m, const Picture& in, int x, int y) {
    int sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += m[i][j] * in.at(x + j - 1, y + i - 1);
    return sum;
}

// Writes output(x, y) into every inner pixel; the window never leaves the
// picture.
template <class Output>
void ReferencePass(const Picture& in, Picture& out, Output output) {
    for (int y = 1; y <= in.height() - 2; ++y)
        for (int x = 1; x <= in.width() - 2; ++x) out.at(x, y) = static_cast<std::uint8_t>(output(in, x, y));
}

int GradientLength(const Mask& rowMask, const Mask& columnMask, const Picture& in, int x, int y) {
    const int a = WeightedSum(rowMask, in, x, y);
    const int b = WeightedSum(columnMask, in, x, y);
    const int m = a * a + b * b;
    return ClampByte(static_cast<int>(RoundHalfEven(std::sqrt(static_cast<double>(m)))));
}
#endif

}  // namespace

void SobelX(const Picture& in, Picture& out, FilterScratch&) {
    MaskPass(in, out, [](Row up, Row, Row down, OutRow o, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 0; i < n; ++i)
            o[i] = static_cast<std::uint8_t>(ClampByte(RowResponse<kSobel>(up, down, i)));
    });
}

#ifdef RAVIX_BASELINE_COPY
void SobelXReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out, [](const Picture& p, int x, int y) { return ClampByte(WeightedSum(kSobelRowMask, p, x, y)); });
}
#endif

void SobelY(const Picture& in, Picture& out, FilterScratch&) {
    MaskPass(in, out, [](Row up, Row mid, Row down, OutRow o, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 0; i < n; ++i)
            o[i] = static_cast<std::uint8_t>(ClampByte(ColumnResponse<kSobel>(up, mid, down, i)));
    });
}

#ifdef RAVIX_BASELINE_COPY
void SobelYReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out,
                  [](const Picture& p, int x, int y) { return ClampByte(WeightedSum(kSobelColumnMask, p, x, y)); });
}
#endif

void SobelMagnitude(const Picture& in, Picture& out, FilterScratch&) { MagnitudePass<kSobel>(in, out); }

#ifdef RAVIX_BASELINE_COPY
void SobelMagnitudeReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out, [](const Picture& p, int x, int y) {
        return GradientLength(kSobelRowMask, kSobelColumnMask, p, x, y);
    });
}
#endif

void Prewitt(const Picture& in, Picture& out, FilterScratch&) { MagnitudePass<kPrewitt>(in, out); }

#ifdef RAVIX_BASELINE_COPY
void PrewittReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out, [](const Picture& p, int x, int y) {
        return GradientLength(kPrewittRowMask, kPrewittColumnMask, p, x, y);
    });
}
#endif

// arctan(a / b) keeps only the quotient, so every quadrant folds onto
// -π/2..π/2 and the clamped result is 0, 1 or 2. A zero response on either
// axis gives 0 without dividing. The class comes from two comparisons of
// the same quotient (mask_rounding.h), so the row vectorises.
void SobelAngle(const Picture& in, Picture& out, FilterScratch&) {
    const AngleThresholds t = SobelAngleThresholds();
    MaskPass(in, out, [t](Row up, Row mid, Row down, OutRow o, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            const int a = RowResponse<kSobel>(up, down, i);
            const int b = ColumnResponse<kSobel>(up, mid, down, i);
            o[i] = static_cast<std::uint8_t>(SobelAngleClass(a, b, t));
        }
    });
}

#ifdef RAVIX_BASELINE_COPY
void SobelAngleReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out, [](const Picture& p, int x, int y) {
        const int a = WeightedSum(kSobelRowMask, p, x, y);
        const int b = WeightedSum(kSobelColumnMask, p, x, y);
        if (a == 0 || b == 0) return 0;
        const double q = static_cast<double>(a) / static_cast<double>(b);
        return ClampByte(static_cast<int>(RoundHalfEven(std::atan(q))));
    });
}
#endif

const AngleThresholds& SobelAngleThresholds() {
    // Bisection over the ordered bit patterns of the positive doubles.
    static const AngleThresholds thresholds = [] {
        auto smallestReaching = [](long long level) {
            std::uint64_t lo = 0, hi = std::bit_cast<std::uint64_t>(1e300);  // atan(0) = 0, atan(1e300) ≈ π/2
            while (hi - lo > 1) {
                const std::uint64_t mid = lo + (hi - lo) / 2;
                if (RoundHalfEven(std::atan(std::bit_cast<double>(mid))) >= level) hi = mid;
                else lo = mid;
            }
            return std::bit_cast<double>(hi);
        };
        return AngleThresholds{smallestReaching(1), smallestReaching(2)};
    }();
    return thresholds;
}

// The picture before the pass (out holds it on entry), painted white
// wherever the rounded Sobel magnitude exceeds 155 (a² + b² ≥ 24181).
void SemiKante(const Picture& in, Picture& out, FilterScratch& scratch) {
    Picture& magnitudes = scratch.Buffer(0, in);
    SobelMagnitude(in, magnitudes, scratch);
    const int w = in.width(), h = in.height();
    for (int y = 1; y < h - 1; ++y) {
        const std::uint8_t* __restrict m = magnitudes.row(y);
        std::uint8_t* __restrict s = out.row(y);
        for (int x = 1; x < w - 1; ++x) s[x] = m[x] > 155 ? 255 : s[x];
    }
}

#ifdef RAVIX_BASELINE_COPY
void SemiKanteReference(const Picture& in, Picture& out, FilterScratch& scratch) {
    Picture& magnitudes = scratch.Buffer(0, in);
    magnitudes.CopyFrom(in);
    SobelMagnitudeReference(in, magnitudes, scratch);
    for (int y = 1; y <= in.height() - 2; ++y)
        for (int x = 1; x <= in.width() - 2; ++x)
            if (magnitudes.at(x, y) > 155) out.at(x, y) = 255;
}
#endif

}  // namespace ravix::RAVIX_TARGET_NS
