// Integer divisions by a constant as a multiply and shifts. GCC lowers a
// constant division itself, better on SSE2 than any form written here, but
// the WebAssembly build's clang divides a vector by a constant one lane at
// a time (its SIMD has no high multiply), so the rows with such a division
// ran several times slower there. That build takes the written form. Each
// use names the whole range of values it divides, and a static_assert walks
// the range against the division operator in every build, so a wrong
// multiplier or an overflowing product does not compile.
#pragma once

#include "core/picture/target_ns.h"

namespace ravix::inline RAVIX_TARGET_NS {

#if defined(__wasm__)
inline constexpr bool kDivideByMultiplying = true;
#else
inline constexpr bool kDivideByMultiplying = false;
#endif

// floor(n M / 2^16) with M = ceil(2^16 / D): M / 2^16 lies just above 1 / D,
// so over a range where the excess n (M / 2^16 - 1 / D) stays small this is
// n / D for n >= 0, and one less for every negative n (with a remainder or
// without); subtracting the sign word (-1 or 0) then gives C++'s truncation
// toward zero. The product is the high half of a 16-bit multiply.
template <int D>
inline constexpr int kReciprocal16 = ((1 << 16) + D - 1) / D;

template <int D, bool Negative>
constexpr int MultiplyShiftQuotient(int n) {
    if constexpr (Negative)
        return ((n * kReciprocal16<D>) >> 16) - (n >> 15);
    else
        return (n * kReciprocal16<D>) >> 16;
}

// Every n of Lo..Hi against the operator. Evaluated at compile time, an
// overflowing product fails as well.
template <int D, int Lo, int Hi>
constexpr bool QuotientExactOverRange() {
    for (int n = Lo; n <= Hi; ++n)
        if (MultiplyShiftQuotient<D, (Lo < 0)>(n) != n / D) return false;
    return true;
}

template <int D, int Lo, int Hi>
constexpr bool kQuotientChecked = [] {
    // The sign word comes from bit 15: the range must fit 16 bits.
    static_assert(D > 1 && Lo <= Hi && Lo >= -32768 && Hi <= 32767);
    static_assert(QuotientExactOverRange<D, Lo, Hi>(), "the multiplier does not divide every value of the range");
    return true;
}();

// n / D, truncated toward zero as C++ divides, for n in Lo..Hi.
template <int D, int Lo, int Hi>
constexpr int DivideExactly(int n) {
    static_assert(kQuotientChecked<D, Lo, Hi>);
    if constexpr (kDivideByMultiplying)
        return MultiplyShiftQuotient<D, (Lo < 0)>(n);
    else
        return n / D;
}

}  // namespace ravix::RAVIX_TARGET_NS
