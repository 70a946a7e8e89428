// The two conversions every filter and view uses to turn a result into a level.
#pragma once

#include <cmath>

namespace ravix {

constexpr int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Nearest integer, ties to even (default rounding mode).
inline long long RoundHalfEven(double x) { return static_cast<long long>(std::nearbyint(x)); }
inline long long RoundHalfEven(long double x) { return static_cast<long long>(std::nearbyintl(x)); }

}  // namespace ravix
