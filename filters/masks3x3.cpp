// Three-by-three masks: Sobel and Prewitt edge operators, the Sobel
// direction, the SemiKante edge overlay, and erosion and dilation with the
// five-pixel cross.
//
// Every pass copies CurrentPicture into FilterInput and writes the inner
// area x = 1..318, y = 1..198 of CurrentPicture; the outermost rows and
// columns keep their grey levels. The inner loops run over the inner area
// as one run (MaskPass), x innermost and without branches, so that GCC
// vectorises them.

#include <bit>
#include <cmath>
#include <cstdint>

#include "filters/filters.h"
#include "filters/inner_run.h"
#include "filters/mask_rounding.h"

namespace ravix {
namespace {

using Row = const std::uint8_t* __restrict;
using OutRow = std::uint8_t* __restrict;

// Copies the picture into FilterInput and hands rowOp the window rows and
// the output as one run of n pixels (inner_run.h), shifted so that index i
// is the window's top-left pixel for output i.
template <class RowOp>
inline void MaskPass(Workspace& ws, RowOp rowOp) {
    ws.FilterInput = ws.CurrentPicture;
    const std::uint8_t* in = ws.FilterInput.data();
    std::uint8_t* out = ws.CurrentPicture.data();
    const std::uint8_t* topLeft = in + kInnerRunStart - kWidth - 1;
    rowOp(topLeft, topLeft + kWidth, topLeft + 2 * kWidth, out + kInnerRunStart, InnerRunLength());
    KeepBorderColumns(in, out);
}

// Row mask (1 c 1 / 0 0 0 / -1 -c -1): positive where the row above is
// brighter. c = 2 gives SobelRowMask, c = 1 PrewittRowMask.
template <int C>
inline int RowResponse(const std::uint8_t* up, const std::uint8_t* down, int i) {
    return up[i] + C * up[i + 1] + up[i + 2] - down[i] - C * down[i + 1] - down[i + 2];
}

// Column mask (1 0 -1 / c 0 -c / 1 0 -1): positive where the left column is
// brighter. c = 2 gives SobelColumnMask, c = 1 PrewittColumnMask.
template <int C>
inline int ColumnResponse(const std::uint8_t* up, const std::uint8_t* mid, const std::uint8_t* down, int i) {
    return up[i] + C * mid[i] + down[i] - up[i + 2] - C * mid[i + 2] - down[i + 2];
}

// Gradient length: the square root in double of the integer a² + b², rounded.
// Since no integer has a square root halfway between two integers, the
// rounding never meets a tie; RoundedLength gives the same in float.
template <int C>
inline void MagnitudePass(Workspace& ws) {
    MaskPass(ws, [](Row up, Row mid, Row down, OutRow o, int n) {
        for (int i = 0; i < n; ++i) {
            const int a = RowResponse<C>(up, down, i);
            const int b = ColumnResponse<C>(up, mid, down, i);
            o[i] = static_cast<std::uint8_t>(ClampByte(RoundedLength(a * a + b * b)));
        }
    });
}

constexpr int kSobel = 2;
constexpr int kPrewitt = 1;

}  // namespace

void SobelX(Workspace& ws) {
    MaskPass(ws, [](Row up, Row, Row down, OutRow o, int n) {
        for (int i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(ClampByte(RowResponse<kSobel>(up, down, i)));
    });
}

void SobelY(Workspace& ws) {
    MaskPass(ws, [](Row up, Row mid, Row down, OutRow o, int n) {
        for (int i = 0; i < n; ++i)
            o[i] = static_cast<std::uint8_t>(ClampByte(ColumnResponse<kSobel>(up, mid, down, i)));
    });
}

void SobelMagnitude(Workspace& ws) { MagnitudePass<kSobel>(ws); }

void Prewitt(Workspace& ws) { MagnitudePass<kPrewitt>(ws); }

// arctan(a / b) keeps only the quotient, so every quadrant folds onto
// -π/2..π/2 and the clamped result is 0, 1 or 2. A zero response on either
// axis gives 0 without dividing. The class comes from two comparisons of
// the same quotient (mask_rounding.h), so the row vectorises.
void SobelAngle(Workspace& ws) {
    const AngleThresholds t = SobelAngleThresholds();
    MaskPass(ws, [t](Row up, Row mid, Row down, OutRow o, int n) {
        for (int i = 0; i < n; ++i) {
            const int a = RowResponse<kSobel>(up, down, i);
            const int b = ColumnResponse<kSobel>(up, mid, down, i);
            o[i] = static_cast<std::uint8_t>(SobelAngleClass(a, b, t));
        }
    });
}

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

// The picture before the pass, painted white wherever the rounded Sobel
// magnitude exceeds 155 (a² + b² ≥ 24181).
void SemiKante(Workspace& ws) {
    Picture scratch = ws.CurrentPicture;
    SobelMagnitude(ws);
    const std::uint8_t* __restrict magnitude = ws.CurrentPicture.data();
    std::uint8_t* __restrict s = scratch.data();
    for (int y = 1; y < kHeight - 1; ++y) {
        const int row = y * kWidth;
        for (int x = 1; x < kWidth - 1; ++x)
            s[row + x] = magnitude[row + x] > 155 ? 255 : s[row + x];
    }
    ws.CurrentPicture = scratch;
}

// Minimum over the cross: CrossElement's diagonal cells (weight 0)
// contribute pixel + 255 ≥ 255, which never undercuts the start value 255,
// so only the pixel and its four direct neighbours count.
void Erosion(Workspace& ws) {
    MaskPass(ws, [](Row up, Row mid, Row down, OutRow o, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint8_t m = mid[i + 1];
            m = up[i + 1] < m ? up[i + 1] : m;
            m = down[i + 1] < m ? down[i + 1] : m;
            m = mid[i] < m ? mid[i] : m;
            m = mid[i + 2] < m ? mid[i + 2] : m;
            o[i] = m;
        }
    });
}

// Maximum over the cross; the diagonal cells contribute pixel - 255 ≤ 0.
void Dilation(Workspace& ws) {
    MaskPass(ws, [](Row up, Row mid, Row down, OutRow o, int n) {
        for (int i = 0; i < n; ++i) {
            std::uint8_t m = mid[i + 1];
            m = up[i + 1] > m ? up[i + 1] : m;
            m = down[i + 1] > m ? down[i + 1] : m;
            m = mid[i] > m ? mid[i] : m;
            m = mid[i + 2] > m ? mid[i + 2] : m;
            o[i] = m;
        }
    });
}

}  // namespace ravix
