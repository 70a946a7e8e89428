// One pass over a run of bytes, o[i] = value(taps at in + i), written once
// for scalar ints and, in the WebAssembly build, for eight 16-bit lanes:
// that build's clang widens such rows to 32-bit lanes through shuffles and
// multiplies in 32 bits, at three times the native cost, where the sums of
// a few bytes fit 16 bits. `value(at)` reads tap k as at(k) (an int, or a
// Lanes16) and combines taps with +, -, an int factor, >> and
// DivideExactly; the result is stored as its low byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/filters/exact_division.h"
#include "core/picture/target_ns.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace ravix::inline RAVIX_TARGET_NS {

struct BytesAt {
    const std::uint8_t* p;
    int operator()(std::ptrdiff_t k) const { return p[k]; }
};

#if defined(__wasm_simd128__)
// Eight signed 16-bit lanes; every sum the filters form of their taps fits.
struct Lanes16 {
    v128_t v;
    friend Lanes16 operator+(Lanes16 a, Lanes16 b) { return {wasm_i16x8_add(a.v, b.v)}; }
    friend Lanes16 operator-(Lanes16 a, Lanes16 b) { return {wasm_i16x8_sub(a.v, b.v)}; }
    friend Lanes16 operator*(int c, Lanes16 a) { return {wasm_i16x8_mul(wasm_i16x8_splat(static_cast<std::int16_t>(c)), a.v)}; }
    friend Lanes16 operator>>(Lanes16 a, int s) { return {wasm_i16x8_shr(a.v, s)}; }
};

struct LanesAt {
    const std::uint8_t* p;
    Lanes16 operator()(std::ptrdiff_t k) const { return {wasm_u16x8_load8x8(p + k)}; }
};

// The same multiply as the scalar form: the high half through 32-bit
// products of the lanes, which are exact (|n| M < 2^31).
template <int D, int Lo, int Hi>
inline Lanes16 DivideExactly(Lanes16 n) {
    static_assert(kQuotientChecked<D, Lo, Hi>);
    const v128_t m = wasm_i16x8_splat(static_cast<std::int16_t>(kReciprocal16<D>));
    const v128_t low = wasm_i32x4_shr(wasm_i32x4_extmul_low_i16x8(n.v, m), 16);
    const v128_t high = wasm_i32x4_shr(wasm_i32x4_extmul_high_i16x8(n.v, m), 16);
    const v128_t q = wasm_i16x8_narrow_i32x4(low, high);
    if constexpr (Lo < 0)
        return {wasm_i16x8_sub(q, wasm_i16x8_shr(n.v, 15))};
    else
        return {q};
}

inline void StoreLowBytes(std::uint8_t* o, Lanes16 x) {
    const v128_t bytes = wasm_i8x16_shuffle(x.v, x.v, 0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 6, 8, 10, 12, 14);
    wasm_v128_store64_lane(o, bytes, 0);
}
#endif

template <class Value>
inline void SweepBytes(const std::uint8_t* __restrict in, std::uint8_t* __restrict out, std::ptrdiff_t count,
                       Value value) {
    std::ptrdiff_t i = 0;
#if defined(__wasm_simd128__)
    for (; i + 8 <= count; i += 8) StoreLowBytes(out + i, value(LanesAt{in + i}));
#endif
    for (; i < count; ++i) out[i] = static_cast<std::uint8_t>(value(BytesAt{in + i}));
}

}  // namespace ravix::RAVIX_TARGET_NS
