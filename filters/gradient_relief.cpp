// Gradient maps and reliefs: each pixel against one partner further right or
// further down. The written pixel is the left (upper) one of the pair.
#include <algorithm>
#include <cstdint>

#include "filters/filters.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;

constexpr int kGradientGap = 3;

inline Byte GradientValue(int a, int b) { return static_cast<Byte>(255 - (a > b ? a - b : b - a)); }
inline Byte ReliefValue(int a, int partner) { return static_cast<Byte>(ClampByte(partner - a + 128)); }

// Horizontal pairs: every row, columns 0 .. kWidth-1-gap.
template <int Gap, class Value>
inline void SweepHorizontal(const Byte* __restrict in, Byte* __restrict out, Value value) {
    for (int y = 0; y < kHeight; ++y) {
        const Byte* p = in + y * kWidth;
        Byte* o = out + y * kWidth;
        for (int x = 0; x < kWidth - Gap; ++x) o[x] = value(p[x], p[x + Gap]);
    }
}

// Vertical pairs: rows 0 .. kHeight-1-gap, all columns, as one run over the buffer.
template <int Gap, class Value>
inline void SweepVertical(const Byte* __restrict in, Byte* __restrict out, Value value) {
    for (int n = 0; n < (kHeight - Gap) * kWidth; ++n) out[n] = value(in[n], in[n + Gap * kWidth]);
}

// Per-pixel maximum of the picture and the scratch.
void TakeMaximum(Byte* __restrict picture, const Byte* __restrict scratch) {
    for (int n = 0; n < kPixels; ++n) picture[n] = std::max(picture[n], scratch[n]);
}

// Zeroes the columns from `first` on that the horizontal step never computes.
void ClearColumnsFrom(PictureBuffer& scratch, int first) {
    for (int y = 0; y < kHeight; ++y)
        for (int x = first; x < kWidth; ++x) scratch[y * kWidth + x] = 0;
}

void TakeInput(Workspace& ws) { ws.FilterInput = ws.CurrentPicture; }

}  // namespace

void GradientMapH(Workspace& ws) {
    TakeInput(ws);
    SweepHorizontal<kGradientGap>(ws.FilterInput.data(), ws.CurrentPicture.data(), GradientValue);
}

void GradientMapV(Workspace& ws) {
    TakeInput(ws);
    SweepVertical<kGradientGap>(ws.FilterInput.data(), ws.CurrentPicture.data(), GradientValue);
}

void ReliefH(Workspace& ws) {
    TakeInput(ws);
    SweepHorizontal<1>(ws.FilterInput.data(), ws.CurrentPicture.data(), ReliefValue);
}

void ReliefV(Workspace& ws) {
    TakeInput(ws);
    SweepVertical<1>(ws.FilterInput.data(), ws.CurrentPicture.data(), ReliefValue);
}

void GradientMixed(Workspace& ws) {
    TakeInput(ws);
    PictureBuffer scratch;
    SweepHorizontal<kGradientGap>(ws.FilterInput.data(), scratch.data(), GradientValue);
    // The scratch counts as cleared to 0: uncomputed columns keep the vertical step's value.
    ClearColumnsFrom(scratch, kWidth - kGradientGap);
    SweepVertical<kGradientGap>(ws.FilterInput.data(), ws.CurrentPicture.data(), GradientValue);
    TakeMaximum(ws.CurrentPicture.data(), scratch.data());
}

void ReliefMixed(Workspace& ws) {
    TakeInput(ws);
    PictureBuffer scratch;
    SweepHorizontal<1>(ws.FilterInput.data(), scratch.data(), ReliefValue);
    // The scratch counts as cleared to 0: column 319 keeps the vertical step's value.
    ClearColumnsFrom(scratch, kWidth - 1);
    SweepVertical<1>(ws.FilterInput.data(), ws.CurrentPicture.data(), ReliefValue);
    TakeMaximum(ws.CurrentPicture.data(), scratch.data());
}

}  // namespace ravix
