// Quotients and products formed with a 64-bit significand (the x87
// extended format of the desktop's long double) and then rounded again:
// the double rounding decides the ties of the histogram's bars and the
// brightness run's columns. Where long double has another format
// (WebAssembly's is IEEE binary128) the same two roundings are done in
// integer arithmetic; tests/web/extended_rounding_check.cpp compares the
// two over every value the steps meet at 320 x 200.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/picture/rounding.h"

namespace ravix {
namespace extended {

using U128 = unsigned __int128;

inline int BitLength(U128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64), low = static_cast<std::uint64_t>(v);
    if (high) return 128 - __builtin_clzll(high);
    return low ? 64 - __builtin_clzll(low) : 0;
}

// `value` (below 2^(drop + 64)) shifted right by `drop` bits, to nearest,
// ties to even; `sticky` says that lower bits already dropped were not zero.
inline U128 DropBits(U128 value, int drop, bool sticky = false) {
    if (drop <= 0) return value;
    const U128 kept = value >> drop;
    const U128 rest = value & ((U128{1} << drop) - 1);
    const U128 half = U128{1} << (drop - 1);
    const bool up = rest > half || (rest == half && (sticky || (kept & 1)));
    return kept + (up ? 1 : 0);
}

// double(long double(num) / long double(den)) with a 64-bit significand,
// for |num| and |den| below 2^62, den != 0.
inline double Quotient(long long num, long long den) {
    if (num == 0) return 0.0;
    const bool negative = (num < 0) != (den < 0);
    const U128 n = static_cast<U128>(num < 0 ? -num : num), d = static_cast<U128>(den < 0 ? -den : den);
    // 2^e <= n / d < 2^(e + 1)
    int e = BitLength(n) - BitLength(d);
    U128 r = n, dd = d;
    if (e >= 0) dd <<= e; else r <<= -e;
    if (r < dd) {
        --e;
        if (e >= 0) dd = d << e; else { r = n << -e; dd = d; }
    }
    // 66 bits of the quotient and whether any remainder is left.
    U128 q = 0;
    for (int i = 0; i < 66; ++i) {
        const bool bit = r >= dd;
        if (bit) r -= dd;
        q = (q << 1) | (bit ? 1 : 0);
        r <<= 1;
    }
    U128 q64 = DropBits(q, 2, r != 0);  // the extended quotient: q64 * 2^(e - 63)
    int exp = e - 63;
    if (q64 >> 64) {
        q64 >>= 1;
        ++exp;
    }
    const U128 q53 = DropBits(q64, 11);  // exact: nothing below q64's last bit
    const double v = std::ldexp(static_cast<double>(q53), exp + 11);
    return negative ? -v : v;
}

// RoundHalfEven(long double(s) * k) with a 64-bit significand, for finite
// s and |k| below 2^62, when the result fits a long long.
inline long long RoundedProduct(double s, long long k) {
    if (s == 0.0 || k == 0) return 0;
    const bool negative = (s < 0) != (k < 0);
    int e2 = 0;
    const double frac = std::frexp(std::fabs(s), &e2);  // |s| = frac * 2^e2, frac in [0.5, 1)
    const U128 sig = static_cast<U128>(std::ldexp(frac, 53));  // exact
    U128 m = sig * static_cast<U128>(k < 0 ? -k : k);
    int exp = e2 - 53;
    const int drop = BitLength(m) - 64;
    if (drop > 0) {
        m = DropBits(m, drop);
        exp += drop;
        if (m >> 64) {
            m >>= 1;
            ++exp;
        }
    }
    long long v;
    if (exp >= 0) v = static_cast<long long>(m << exp);
    else if (-exp > 64) v = 0;  // below one half
    else v = static_cast<long long>(DropBits(m, -exp));
    return negative ? -v : v;
}

}  // namespace extended

#if LDBL_MANT_DIG == 64
inline double ExtendedQuotient(long long num, long long den) {
    return static_cast<double>(static_cast<long double>(num) / static_cast<long double>(den));
}
inline long long ExtendedRoundedProduct(double s, long long k) {
    return RoundHalfEven(static_cast<long double>(s) * static_cast<long double>(k));
}
#else
inline double ExtendedQuotient(long long num, long long den) { return extended::Quotient(num, den); }
inline long long ExtendedRoundedProduct(double s, long long k) { return extended::RoundedProduct(s, k); }
#endif

}  // namespace ravix
