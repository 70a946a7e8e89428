// Exact shortcuts for the rounded results of the three-by-three masks, so
// that their rows vectorise; tests compare each with the literal formula
// over every value the masks can produce.
#pragma once

#include "core/picture/target_ns.h"

#include <cmath>

namespace ravix::inline RAVIX_TARGET_NS {

// RoundHalfEven(sqrt(double(n))) for 0 <= n <= 2 * 1020², the squared
// gradient length, taken in float for twice the lanes: n is exact in
// float, sqrt(n) lies at least 0.25 / (2 * 1443) > 8.6e-5 from every
// half-integer, and float's rounding error stays below half an ulp
// (6.1e-5 up to 2048), so both round to the same integer. The rounding to
// an integer adds and takes away 2^23, which leaves no fraction bits, so the
// addition rounds to nearest, ties to even; unlike nearbyint this also
// vectorises without SSE4.1 in the portable build.
inline int RoundedLength(int n) {
    constexpr float kNoFraction = 8388608.0f;  // 2^23
    const float root = std::sqrt(static_cast<float>(n));
    return static_cast<int>((root + kNoFraction) - kNoFraction);
}

// SobelAngle without an arc tangent per pixel: the rounded, clamped arc
// tangent of q = a / b is 0, 1 or 2, and it rises with q. So it equals the
// number of two thresholds that q reaches: the smallest doubles whose arc
// tangent rounds to 1 and to 2, found once by bisection with the same
// std::atan.
struct AngleThresholds {
    double one;  // smallest q with RoundHalfEven(atan(q)) >= 1
    double two;  // smallest q with RoundHalfEven(atan(q)) >= 2
};

const AngleThresholds& SobelAngleThresholds();

// 0 when b is 0, else the class of the double quotient a / b. Written
// without a branch or select around the division, so loops over it
// vectorise: b = 0 divides by 1 and the product with 0 drops the result.
inline int SobelAngleClass(int a, int b, const AngleThresholds& t) {
    const int nonzero = b != 0;
    const double q = static_cast<double>(a) / static_cast<double>(b + 1 - nonzero);
    const int angle = (q >= t.one) + (q >= t.two);
    return angle * nonzero;
}

}  // namespace ravix::RAVIX_TARGET_NS
