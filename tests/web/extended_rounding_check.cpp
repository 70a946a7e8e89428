// The two roundings through a 64-bit significand (core/picture/extended_rounding.h)
// over every value the steps meet at 320 x 200, and the ties of nearbyint.
// Built natively, it compares the integer emulation with the x87's own long
// double at each point; built for WebAssembly, it has only the emulation.
// Both print a digest of the results, which the test compares.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <initializer_list>

#include "core/picture/extended_rounding.h"
#include "core/picture/rounding.h"

namespace {

using namespace ravix;

std::uint64_t digest = 1469598103934665603ull;
long long points = 0, mismatches = 0;

void Mix(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        digest ^= (v >> (8 * i)) & 0xff;
        digest *= 1099511628211ull;
    }
}

double Quotient(long long num, long long den) {
    const double v = ExtendedQuotient(num, den);
#if LDBL_MANT_DIG == 64
    if (extended::Quotient(num, den) != v) {
        if (++mismatches < 10) std::printf("quotient %lld / %lld\n", num, den);
    }
#endif
    std::uint64_t bits;
    __builtin_memcpy(&bits, &v, 8);
    Mix(bits);
    ++points;
    return v;
}

void Product(double s, long long k) {
    const long long v = ExtendedRoundedProduct(s, k);
#if LDBL_MANT_DIG == 64
    if (extended::RoundedProduct(s, k) != v) {
        if (++mismatches < 10) std::printf("product %a * %lld\n", s, k);
    }
#endif
    Mix(static_cast<std::uint64_t>(v));
    ++points;
}

// Only a product within a 64-bit ulp of a half-integer can round otherwise
// than the exact value does: beside every integer + 0.5 below `top`, the
// factors on either side, and every factor up to `all`.
void Products(double s, long long most, long long all, int top) {
    for (long long k = 0; k <= std::min(most, all); ++k) Product(s, k);
    for (int j = 0; j < top; ++j) {
        const long long k0 = static_cast<long long>(std::floor((j + 0.5) / s));
        for (long long k = k0 - 1; k <= k0 + 1; ++k)
            if (k > all && k <= most) Product(s, k);
    }
}

}  // namespace

int main() {
    // Ties to even in the default rounding mode.
    const double ties[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, -0.0}, {-1.5, -2}, {3.5, 4}, {1e15 + 0.5, 1e15}};
    for (const auto& t : ties) {
        if (RoundHalfEven(t[0]) != static_cast<long long>(t[1])) {
            std::printf("nearbyint(%g) is not %g\n", t[0], t[1]);
            ++mismatches;
        }
    }
    // The histogram: 199 over the tallest count of a 320 x 200 picture, the
    // bar heights of every count up to it; the graph view drawn taller.
    for (long long height1 : {199LL, 398LL, 399LL, 597LL, 799LL})
        for (long long max = 1; max <= 64000; ++max) {
            const double scale = Quotient(height1, max);
            if (height1 == 199 || max % 97 == 0) Products(scale, max, max <= 600 ? max : 64, static_cast<int>(height1) + 1);
        }
    // The brightness run: 254 (or a graph's width - 2) over the line's steps,
    // for lines between any two points the window passes on; each step's column.
    for (long long width2 : {254LL, 318LL, 508LL})
        for (long long steps = 1; steps <= 65535; ++steps) {
            const double spacing = Quotient(width2, steps);
            if (width2 == 254 || steps % 89 == 0) Products(spacing, steps, 64, static_cast<int>(width2) + 2);
        }
    // The line's per-step moves, both signs.
    for (long long steps = 1; steps <= 1200; ++steps)
        for (long long d = -steps; d <= steps; ++d) Quotient(d, steps);
    std::printf("points %lld\nmismatches %lld\ndigest %016llx\n", points, mismatches,
                static_cast<unsigned long long>(digest));
    return mismatches == 0 ? 0 : 1;
}
