// Gradient maps and reliefs: each pixel against one partner further right or
// further down. The written pixel is the left (upper) one of the pair, so
// the windows are not centred: that is this filter's rule, kept on purpose.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

using Byte = std::uint8_t;

constexpr int kGradientGap = 3;
constexpr int kReliefGap = 1;

inline Byte GradientValue(int a, int b) { return static_cast<Byte>(255 - (a > b ? a - b : b - a)); }
inline Byte ReliefValue(int a, int partner) { return static_cast<Byte>(ClampByte(partner - a + 128)); }

#ifdef RAVIX_BASELINE_COPY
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
    horizontal.fill(0);
    HorizontalReference<Gap>(in, horizontal, value);
    VerticalReference<Gap>(in, out, value);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            if (horizontal.at(x, y) > out.at(x, y)) out.at(x, y) = horizontal.at(x, y);
}
#endif

// ---- fast ----
//
// Each sweep runs over the row-major buffer as one long run instead of one
// short run per row: a pair that starts in the last columns of a row then
// reads the next row, and those few pixels get their own value afterwards.

// Columns W-gap..W-1 of rows first..last as they were.
template <int Gap>
inline void KeepLastColumns(const Byte* __restrict in, Byte* __restrict out, int w, int first, int last) {
    for (int y = first; y <= last; ++y) {
        const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(y + 1) * w;
        for (std::ptrdiff_t n = end - Gap; n < end; ++n) out[n] = in[n];
    }
}

template <int Gap, class Value>
inline void SweepHorizontal(const Byte* __restrict in, Byte* __restrict out, int w, int h, Value value) {
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(w) * h - Gap;
    for (std::ptrdiff_t n = 0; n < count; ++n) out[n] = value(in[n], in[n + Gap]);
    KeepLastColumns<Gap>(in, out, w, 0, h - 2);
}

// Rows 0 .. H-1-gap: the partner sits gap*W further on, every column has one.
template <int Gap, class Value>
inline void SweepVertical(const Byte* __restrict in, Byte* __restrict out, int w, int h, Value value) {
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(Gap) * w;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(h - Gap) * w;
    for (std::ptrdiff_t n = 0; n < count; ++n) out[n] = value(in[n], in[n + below]);
}

// Both steps and the maximum in one sweep, without the scratch picture.
template <int Gap, class Value>
inline void SweepMixed(const Byte* __restrict in, Byte* __restrict out, int w, int h, Value value) {
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(Gap) * w;
    const std::ptrdiff_t withBelow = static_cast<std::ptrdiff_t>(h - Gap) * w;
    for (std::ptrdiff_t n = 0; n < withBelow; ++n) out[n] = std::max(value(in[n], in[n + Gap]), value(in[n], in[n + below]));
    // The last columns have no horizontal partner: the vertical value alone.
    for (int y = 0; y < h - Gap; ++y) {
        const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(y + 1) * w;
        for (std::ptrdiff_t n = end - Gap; n < end; ++n) out[n] = value(in[n], in[n + below]);
    }
    // The last rows have no vertical partner: the picture's own level meets the horizontal value.
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(w) * h - Gap;
    for (std::ptrdiff_t n = withBelow; n < count; ++n) out[n] = std::max(in[n], value(in[n], in[n + Gap]));
    KeepLastColumns<Gap>(in, out, w, h - Gap, h - 2);
}

template <int Gap, class Value>
inline void Horizontal(const Picture& in, Picture& out, Value value) {
    SweepHorizontal<Gap>(in.data(), out.data(), in.width(), in.height(), value);
}
template <int Gap, class Value>
inline void Vertical(const Picture& in, Picture& out, Value value) {
    SweepVertical<Gap>(in.data(), out.data(), in.width(), in.height(), value);
}
template <int Gap, class Value>
inline void Mixed(const Picture& in, Picture& out, Value value) {
    SweepMixed<Gap>(in.data(), out.data(), in.width(), in.height(), value);
}

}  // namespace

#ifdef RAVIX_BASELINE_COPY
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
#endif

void GradientMapH(const Picture& in, Picture& out, FilterScratch&) {
    Horizontal<kGradientGap>(in, out, GradientValue);
}
void GradientMapV(const Picture& in, Picture& out, FilterScratch&) {
    Vertical<kGradientGap>(in, out, GradientValue);
}
void GradientMixed(const Picture& in, Picture& out, FilterScratch&) {
    Mixed<kGradientGap>(in, out, GradientValue);
}
void ReliefH(const Picture& in, Picture& out, FilterScratch&) { Horizontal<kReliefGap>(in, out, ReliefValue); }
void ReliefV(const Picture& in, Picture& out, FilterScratch&) { Vertical<kReliefGap>(in, out, ReliefValue); }
void ReliefMixed(const Picture& in, Picture& out, FilterScratch&) { Mixed<kReliefGap>(in, out, ReliefValue); }

}  // namespace ravix::RAVIX_TARGET_NS
