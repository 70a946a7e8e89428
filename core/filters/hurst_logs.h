// log10(r) of the Hurst operator's class ranges r = 1..256, as the library
// computes it. The library's values differ from correctly rounded ones in
// the last bit for some r, so the table cannot be folded at compile time; it
// is made at start-up in hurst_logs.cpp, which is compiled only for the
// baseline, so the filters' AVX2 and AVX-512 copies read it without a guard
// and nothing wider runs at start-up.
#pragma once

#include <array>

namespace ravix {

extern const std::array<double, 256> kLog10OfRange;  // [r - 1] = log10(r)

}  // namespace ravix
