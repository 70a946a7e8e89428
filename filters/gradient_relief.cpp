// Gradient maps and reliefs: each pixel against one partner further right or
// further down. The written pixel is the left (upper) one of the pair, so
// the windows are not centred: that is this filter's rule, kept on purpose.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "filters/filters.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;

constexpr int kGradientGap = 3;
constexpr int kReliefGap = 1;

inline Byte GradientValue(int a, int b) { return static_cast<Byte>(255 - (a > b ? a - b : b - a)); }
inline Byte ReliefValue(int a, int partner) { return static_cast<Byte>(ClampByte(partner - a + 128)); }

// ---- reference: the definition, pixel by pixel ----

// Every row, columns 0 .. W-1-gap: the partner is `gap` columns to the right.
template <int Gap, class Value>
void HorizontalReference(const Picture& in, Picture& target, Value value) {
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x + Gap <= in.width() - 1; ++x) target.at(x, y) = value(in.at(x, y), in.at(x + Gap, y));
}

// Rows 0 .. H-1-gap, every column: the partner is `gap` rows below.
template <int Gap, class Value>
void VerticalReference(const Picture& in, Picture& target, Value value) {
    for (int y = 0; y + Gap <= in.height() - 1; ++y)
        for (int x = 0; x < in.width(); ++x) target.at(x, y) = value(in.at(x, y), in.at(x, y + Gap));
}

// The mixed filters: the horizontal value into a scratch picture, the
// vertical one into the picture, then the larger of the two everywhere.
// The scratch columns the horizontal step never computes count as cleared
// to 0, so there the picture keeps what the vertical step left.
template <int Gap, class Value>
void MixedReference(const Picture& in, Picture& out, FilterScratch& scratch, Value value) {
    Picture& horizontal = scratch.Buffer(1, in);
    horizontal.Fill(0);
    HorizontalReference<Gap>(in, horizontal, value);
    VerticalReference<Gap>(in, out, value);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            if (horizontal.at(x, y) > out.at(x, y)) out.at(x, y) = horizontal.at(x, y);
}

// ---- fast ----

template <int Gap, class Value>
inline void SweepHorizontal(const Picture& in, Picture& out, Value value) {
    const int w = in.width();
    for (int y = 0; y < in.height(); ++y) {
        const Byte* __restrict p = in.row(y);
        Byte* __restrict o = out.row(y);
        for (int x = 0; x < w - Gap; ++x) o[x] = value(p[x], p[x + Gap]);
    }
}

// Rows 0 .. H-1-gap as one run over the buffer: the partner sits gap*W further on.
template <int Gap, class Value>
inline void SweepVertical(const Picture& in, Picture& out, Value value) {
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(Gap) * in.width();
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(in.height() - Gap) * in.width();
    const Byte* __restrict p = in.data();
    Byte* __restrict o = out.data();
    for (std::ptrdiff_t n = 0; n < count; ++n) o[n] = value(p[n], p[n + below]);
}

// Both steps and the maximum in one sweep, without the scratch picture.
template <int Gap, class Value>
inline void SweepMixed(const Picture& in, Picture& out, Value value) {
    const int w = in.width(), h = in.height();
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(Gap) * w;
    for (int y = 0; y < h - Gap; ++y) {
        const Byte* __restrict p = in.row(y);
        Byte* __restrict o = out.row(y);
        for (int x = 0; x < w - Gap; ++x) o[x] = std::max(value(p[x], p[x + Gap]), value(p[x], p[x + below]));
        for (int x = w - Gap; x < w; ++x) o[x] = value(p[x], p[x + below]);
    }
    // The last rows have no vertical partner: the picture's own level meets the horizontal value.
    for (int y = h - Gap; y < h; ++y) {
        const Byte* __restrict p = in.row(y);
        Byte* __restrict o = out.row(y);
        for (int x = 0; x < w - Gap; ++x) o[x] = std::max(p[x], value(p[x], p[x + Gap]));
    }
}

}  // namespace

void GradientMapHReference(const Picture& in, Picture& out, FilterScratch&) {
    HorizontalReference<kGradientGap>(in, out, GradientValue);
}
void GradientMapVReference(const Picture& in, Picture& out, FilterScratch&) {
    VerticalReference<kGradientGap>(in, out, GradientValue);
}
void GradientMixedReference(const Picture& in, Picture& out, FilterScratch& scratch) {
    MixedReference<kGradientGap>(in, out, scratch, GradientValue);
}
void ReliefHReference(const Picture& in, Picture& out, FilterScratch&) {
    HorizontalReference<kReliefGap>(in, out, ReliefValue);
}
void ReliefVReference(const Picture& in, Picture& out, FilterScratch&) {
    VerticalReference<kReliefGap>(in, out, ReliefValue);
}
void ReliefMixedReference(const Picture& in, Picture& out, FilterScratch& scratch) {
    MixedReference<kReliefGap>(in, out, scratch, ReliefValue);
}

void GradientMapH(const Picture& in, Picture& out, FilterScratch&) {
    SweepHorizontal<kGradientGap>(in, out, GradientValue);
}
void GradientMapV(const Picture& in, Picture& out, FilterScratch&) {
    SweepVertical<kGradientGap>(in, out, GradientValue);
}
void GradientMixed(const Picture& in, Picture& out, FilterScratch&) {
    SweepMixed<kGradientGap>(in, out, GradientValue);
}
void ReliefH(const Picture& in, Picture& out, FilterScratch&) { SweepHorizontal<kReliefGap>(in, out, ReliefValue); }
void ReliefV(const Picture& in, Picture& out, FilterScratch&) { SweepVertical<kReliefGap>(in, out, ReliefValue); }
void ReliefMixed(const Picture& in, Picture& out, FilterScratch&) { SweepMixed<kReliefGap>(in, out, ReliefValue); }

}  // namespace ravix
