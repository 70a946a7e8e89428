// The browser build's divisions in 16-bit lanes (core/filters/byte_sweep.h)
// over every value each use can meet, against the division operator: eight
// consecutive values a step, each lane checked. Built for WebAssembly only;
// prints the points walked and the mismatches.
#include <cstdio>

#include "core/filters/byte_sweep.h"

namespace {

using namespace ravix;

long long points = 0, mismatches = 0;

template <int D, int Lo, int Hi>
void Walk() {
    for (int first = Lo; first <= Hi; first += 8) {
        std::int16_t n[8];
        for (int k = 0; k < 8; ++k) n[k] = static_cast<std::int16_t>(first + k <= Hi ? first + k : Hi);
        const Lanes16 q = DivideExactly<D, Lo, Hi>(Lanes16{wasm_v128_load(n)});
        std::int16_t got[8];
        wasm_v128_store(got, q.v);
        for (int k = 0; k < 8; ++k, ++points)
            if (got[k] != n[k] / D || DivideExactly<D, Lo, Hi>(n[k]) != n[k] / D) {
                if (++mismatches < 10) std::printf("%d / %d gives %d\n", n[k], D, got[k]);
            }
    }
}

}  // namespace

int main() {
    Walk<9, -1020, 1020>();   // Laplace, Hextract, Vextract
    Walk<24, 0, 24 * 255>();  // GaussH, GaussV
    std::printf("points %lld\nmismatches %lld\n", points, mismatches);
    return mismatches == 0 ? 0 : 1;
}
