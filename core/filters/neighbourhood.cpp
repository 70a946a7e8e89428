// Blur, Laplace, Hextract, Vextract, Hex&Vex and the composite MyKantenFinder.
// Each single filter reads `in` and writes the inner pixels x 1..W-2,
// y 1..H-2 of `out`; the frame keeps the levels `out` came in with.
#include <cstddef>
#include <cstdint>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"
#include "core/filters/byte_sweep.h"
#include "core/filters/inner_run.h"
#include "core/picture/byte_lut.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

using Byte = std::uint8_t;
using Index = std::ptrdiff_t;

// Runs `value(at, w)` for every inner pixel as one run (inner_run.h), x
// innermost; at(k) is the tap k bytes on from the pixel in `in`
// (byte_sweep.h), so taps are fixed offsets in the row-major buffer. The
// last row stops at column lastRowCount (Laplace's final tap is handled
// apart).
template <class Value>
inline void SweepInner(const Picture& in, Picture& out, Value value, int lastRowCount) {
    const int w = in.width(), h = in.height();
    SweepBytes(in.data() + InnerRunStart(w), out.data() + InnerRunStart(w), InnerRunLength(w, h, lastRowCount),
               [&](auto at) { return value(at, static_cast<Index>(w)); });
    KeepBorderColumns(in.data(), out.data(), w, h);
}
template <class Value>
inline void SweepInner(const Picture& in, Picture& out, Value value) {
    SweepInner(in, out, value, in.width() - 2);
}

constexpr auto BlurValue = [](auto at, Index w) { return (at(-w) + at(-1) + at(1) + at(w)) >> 2; };

// Window over columns x..x+2 as offsets n, n-W+1, n+W, n+W+1, n+W+2.
template <class At, class Tap>
inline auto LaplaceSum(At at, Index w, Tap lastTap) {
    return 4 * at(0) - at(1 - w) - at(w) - at(w + 1) - lastTap;
}

// Laplace's sum and the two extract sums each take four bytes' worth
// (weights 4 | 1 + 1 + 1 + 1, or 1 + 2 + 1 on each side) from one side and
// add the rest: they lie in -1020..1020.
template <class Sum>
inline Sum DivideSumBy9(Sum sum) {
    return DivideExactly<9, -1020, 1020>(sum);
}

constexpr auto LaplaceValue = [](auto at, Index w) { return DivideSumBy9(LaplaceSum(at, w, at(w + 2))); };

constexpr auto HextractValue = [](auto at, Index w) {
    return DivideSumBy9(at(1 - w) + 2 * at(1) + at(w + 1) - at(-w - 1) - 2 * at(-1) - at(w - 1));
};
constexpr auto VextractValue = [](auto at, Index w) {
    return DivideSumBy9(at(w - 1) + 2 * at(w) + at(w + 1) - at(-w - 1) - 2 * at(-w) - at(1 - w));
};

// The vertical response enters as its wrapped byte, the horizontal one
// signed; (h + s) / 2 truncates toward zero. Scalar only.
inline int HexVexValue(BytesAt at, Index w) {
    return (HextractValue(at, w) + static_cast<Byte>(VextractValue(at, w))) / 2;
}

}  // namespace

void Blur(const Picture& in, Picture& out, FilterScratch&) { SweepInner(in, out, BlurValue); }

void Laplace(const Picture& in, Picture& out, FilterScratch&) {
    const int w = in.width(), h = in.height();
    SweepInner(in, out, LaplaceValue, w - 3);
    // (W-2, H-2): its last tap lies one byte past the picture; it reads as 0.
    const Index n = static_cast<Index>(h - 2) * w + w - 2;
    out[static_cast<std::size_t>(n)] = static_cast<Byte>(DivideSumBy9(LaplaceSum(BytesAt{in.data() + n}, w, 0)));
}

void Hextract(const Picture& in, Picture& out, FilterScratch&) { SweepInner(in, out, HextractValue); }

void Vextract(const Picture& in, Picture& out, FilterScratch&) { SweepInner(in, out, VextractValue); }

// Both responses of a pixel in one sweep: the vertical byte needs no
// scratch picture when it is used as soon as it is made.
void HexVex(const Picture& in, Picture& out, FilterScratch&) {
    const int w = in.width(), h = in.height();
    const Byte* __restrict p = in.data() + InnerRunStart(w);
    Byte* __restrict o = out.data() + InnerRunStart(w);
    const Index count = InnerRunLength(w, h);
    for (Index i = 0; i < count; ++i) o[i] = static_cast<Byte>(HexVexValue(BytesAt{p + i}, w));
    KeepBorderColumns(in.data(), out.data(), w, h);
}

void MyKantenFinder(const Picture& in, Picture& out, FilterScratch& scratch) {
    // The passes alternate between `out` and the scratch picture, both
    // starting from the input's levels, so every pass keeps the same frame
    // and no pass needs its own copy.
    Picture& other = scratch.Buffer(0, in);
    other.CopyFrom(in);
    HexVex(in, other, scratch);
    Blur(other, out, scratch);
    Blur(out, other, scratch);
    Blur(other, out, scratch);
    Blur(out, other, scratch);
    Blur(other, out, scratch);
    // 255 Lighten passes raise every level 1..254 to 255 and leave 0 and 255:
    // one lookup gives the same bytes.
    Byte lit[256];
    for (int v = 0; v < 256; ++v) lit[v] = v == 0 ? 0 : 255;
    MapBytes(out.data(), out.data(), out.size(), lit);
}

#ifdef RAVIX_BASELINE_COPY
// The plain forms: every output pixel from the taps as they are listed,
// one pixel at a time.
namespace {

// P at offset n of the row-major input. Laplace's taps are offsets from the
// pixel, not (x, y) pairs: our rule is that a tap one past the end of a row
// is the start of the next row, so every width reads its window the way a
// 320-wide picture does; past the last pixel there is nothing and it reads 0.
int Tap(const Picture& p, Index n) { return n < static_cast<Index>(p.size()) ? p[static_cast<std::size_t>(n)] : 0; }

template <class Value>
void EachInnerPixel(const Picture& in, Picture& out, Value value) {
    for (int y = 1; y <= in.height() - 2; ++y)
        for (int x = 1; x <= in.width() - 2; ++x) out.at(x, y) = static_cast<Byte>(value(x, y));
}

int HextractAt(const Picture& p, int x, int y) {
    return (-p.at(x - 1, y - 1) + p.at(x + 1, y - 1) - 2 * p.at(x - 1, y) + 2 * p.at(x + 1, y) -
            p.at(x - 1, y + 1) + p.at(x + 1, y + 1)) /
           9;
}

int VextractAt(const Picture& p, int x, int y) {
    return (-p.at(x - 1, y - 1) - 2 * p.at(x, y - 1) - p.at(x + 1, y - 1) + p.at(x - 1, y + 1) +
            2 * p.at(x, y + 1) + p.at(x + 1, y + 1)) /
           9;
}

}  // namespace

void BlurReference(const Picture& in, Picture& out, FilterScratch&) {
    EachInnerPixel(in, out, [&](int x, int y) {
        return (in.at(x, y - 1) + in.at(x - 1, y) + in.at(x + 1, y) + in.at(x, y + 1)) >> 2;
    });
}

void LaplaceReference(const Picture& in, Picture& out, FilterScratch&) {
    const Index w = in.width();
    EachInnerPixel(in, out, [&](int x, int y) {
        const Index n = y * w + x;
        return (4 * Tap(in, n) - Tap(in, n - w + 1) - Tap(in, n + w) - Tap(in, n + w + 1) - Tap(in, n + w + 2)) / 9;
    });
}

void HextractReference(const Picture& in, Picture& out, FilterScratch&) {
    EachInnerPixel(in, out, [&](int x, int y) { return HextractAt(in, x, y); });
}

void VextractReference(const Picture& in, Picture& out, FilterScratch&) {
    EachInnerPixel(in, out, [&](int x, int y) { return VextractAt(in, x, y); });
}

void HexVexReference(const Picture& in, Picture& out, FilterScratch& scratch) {
    // The vertical bytes first, into a picture of their own (only its inner
    // cells are written and read), then the sum with the signed horizontal response.
    Picture& vertical = scratch.Buffer(1, in);
    EachInnerPixel(in, vertical, [&](int x, int y) { return VextractAt(in, x, y); });
    EachInnerPixel(in, out, [&](int x, int y) { return (HextractAt(in, x, y) + vertical.at(x, y)) / 2; });
}

void MyKantenFinderReference(const Picture& in, Picture& out, FilterScratch& scratch) {
    // Each pass reads a copy of the picture as the previous pass left it.
    Picture& input = scratch.Buffer(0, in);
    HexVexReference(in, out, scratch);
    for (int i = 0; i < 5; ++i) {
        input.CopyFrom(out);
        BlurReference(input, out, scratch);
    }
    // Then 255 Lightens: each raises every level 1..254 by one.
    for (int i = 0; i < 255; ++i)
        for (std::size_t n = 0; n < out.size(); ++n)
            if (out[n] >= 1 && out[n] <= 254) ++out[n];
}
#endif

}  // namespace ravix::RAVIX_TARGET_NS
