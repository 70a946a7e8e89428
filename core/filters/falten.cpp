// Four-by-four convolutions: absolute kernel responses, alone or summed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

using Byte = std::uint8_t;

// K[4 * j + i] weighs the pixel i columns right of and j rows below the
// window's top-left cell.
using Kernel = std::array<int, 16>;

constexpr Kernel kHorizontal = {0, 0, 0, 0,  //
                                0, 1, -1, 0,  //
                                0, 1, -1, 0,  //
                                0, 0, 0, 0};
constexpr Kernel kVertical = {0, 0, 0, 0,   //
                              0, 1, 1, 0,   //
                              0, -1, -1, 0,  //
                              0, 0, 0, 0};
constexpr Kernel kDiagonal1 = {0, 0, 0, 0,   //
                               0, 2, 1, 0,   //
                               0, 1, 0, -1,  //
                               0, 0, -1, -2};
constexpr Kernel kDiagonal2 = {0, 0, 0, 0,    //
                               0, 0, -1, -2,  //
                               0, 1, 0, -1,   //
                               0, 2, 1, 0};

// The window, four columns and four rows from its top-left corner, fits for
// every corner x <= W-4, y <= H-4 and never leaves the picture.
constexpr int kReach = 3;

// ---- reference: the definition, pixel by pixel ----

#ifdef RAVIX_BASELINE_COPY
// Low 8 bits of abs(R) for every corner into `target`. The output pixel is
// the window's top-left corner, not its centre: every pass shifts the
// content up and to the left, as this filter always has.
void ResponseReference(const Picture& in, const Kernel& k, Picture& target) {
    for (int y = 0; y + kReach <= in.height() - 1; ++y)
        for (int x = 0; x + kReach <= in.width() - 1; ++x) {
            int r = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) r += k[4 * j + i] * in.at(x + i, y + j);
            target.at(x, y) = static_cast<Byte>(std::abs(r) & 0xFF);
        }
}

// Every kernel but the last into its own scratch picture cleared to 0, the
// last into the picture, then the byte sums modulo 256 over the whole
// picture (the cleared scratch keeps the unwritten edges as they were).
void ConvolveReference(const Picture& in, Picture& out, FilterScratch& scratch,
                       std::initializer_list<const Kernel*> kernels) {
    const int last = static_cast<int>(kernels.size()) - 1;
    int k = 0;
    for (const Kernel* kernel : kernels) {
        if (k < last) {
            Picture& s = scratch.Buffer(1 + k, in);
            s.fill(0);
            ResponseReference(in, *kernel, s);
        } else {
            ResponseReference(in, *kernel, out);
        }
        ++k;
    }
    for (int s = 1; s <= last; ++s) {
        const Picture& partial = scratch.Buffer(s, in);
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x)
                out.at(x, y) = static_cast<Byte>((out.at(x, y) + partial.at(x, y)) % 256);
    }
}
#endif

// ---- fast ----

// abs(R) of one kernel with the window's top-left cell at p, rows w apart;
// zero weights vanish at compile time, so each kernel costs only its real
// taps.
template <const Kernel& K, int... T>
inline int AbsResponse(const Byte* p, std::ptrdiff_t w, std::integer_sequence<int, T...>) {
    return std::abs((0 + ... + (K[T] == 0 ? 0 : K[T] * p[(T / 4) * w + T % 4])));
}

// One pass of one kernel or the sum of several. The low 8 bits of a sum of
// low-8-bit terms equal those of the plain sum, so the combined filters add
// the absolute responses directly instead of through scratch pictures.
// The corners x 0..W-4 of rows 0..H-4 run as one stretch of the buffer; the
// corners between them, in the last three columns of a row, read into the
// next rows and get their levels back afterwards.
template <const Kernel&... Ks>
void ConvolveRun(const Byte* __restrict in, Byte* __restrict out, int w, int h) {
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(h - 1 - kReach) * w + (w - 1 - kReach);
    for (std::ptrdiff_t n = 0; n <= last; ++n) {
        const int sum = (0 + ... + AbsResponse<Ks>(in + n, w, std::make_integer_sequence<int, 16>{}));
        out[n] = static_cast<Byte>(sum);
    }
    for (int y = 0; y < h - 1 - kReach; ++y) {
        const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(y + 1) * w;
        for (std::ptrdiff_t n = end - kReach; n < end; ++n) out[n] = in[n];
    }
}

template <const Kernel&... Ks>
void Convolve(const Picture& in, Picture& out) {
    ConvolveRun<Ks...>(in.data(), out.data(), in.width(), in.height());
}

}  // namespace

#ifdef RAVIX_BASELINE_COPY
void FaltenHReference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kHorizontal});
}
void FaltenVReference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kVertical});
}
void FaltenMReference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kHorizontal, &kVertical});
}
void FaltenMed1Reference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kDiagonal1});
}
void FaltenMed2Reference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kDiagonal2});
}
void FaltenMedMReference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kDiagonal1, &kDiagonal2});
}
void FaltenAllDirReference(const Picture& in, Picture& out, FilterScratch& s) {
    ConvolveReference(in, out, s, {&kDiagonal1, &kHorizontal, &kVertical, &kDiagonal2});
}
#endif

void FaltenH(const Picture& in, Picture& out, FilterScratch&) { Convolve<kHorizontal>(in, out); }
void FaltenV(const Picture& in, Picture& out, FilterScratch&) { Convolve<kVertical>(in, out); }
void FaltenM(const Picture& in, Picture& out, FilterScratch&) { Convolve<kHorizontal, kVertical>(in, out); }
void FaltenMed1(const Picture& in, Picture& out, FilterScratch&) { Convolve<kDiagonal1>(in, out); }
void FaltenMed2(const Picture& in, Picture& out, FilterScratch&) { Convolve<kDiagonal2>(in, out); }
void FaltenMedM(const Picture& in, Picture& out, FilterScratch&) { Convolve<kDiagonal1, kDiagonal2>(in, out); }
void FaltenAllDir(const Picture& in, Picture& out, FilterScratch&) {
    Convolve<kDiagonal1, kHorizontal, kVertical, kDiagonal2>(in, out);
}

}  // namespace ravix::RAVIX_TARGET_NS
