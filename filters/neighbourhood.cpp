// Blur, Laplace, Hextract, Vextract, Hex&Vex and the composite MyKantenFinder.
// Each single filter reads a copy of the picture (FilterInput) and writes the
// inner pixels x 1..318, y 1..198 of CurrentPicture; the frame is left alone.
#include <cstdint>

#include "filters/filters.h"
#include "filters/inner_run.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;

constexpr int kInnerCount = kWidth - 2;  // columns 1..318
constexpr int kLastRow = kHeight - 2;    // rows 1..198

// Runs `value(p)` for every inner pixel as one run (inner_run.h), x
// innermost; p points at the pixel in `in`, so taps are fixed offsets in
// the row-major buffer. The last row may stop early (Laplace's final tap).
template <class Value>
inline void SweepInner(const Byte* __restrict in, Byte* __restrict out, Value value,
                       int lastRowCount = kInnerCount) {
    const Byte* p = in + kInnerRunStart;
    Byte* o = out + kInnerRunStart;
    const int count = InnerRunLength(lastRowCount);
    for (int i = 0; i < count; ++i) o[i] = static_cast<Byte>(value(p + i));
    KeepBorderColumns(in, out);
}

inline int BlurValue(const Byte* p) { return (p[-kWidth] + p[-1] + p[1] + p[kWidth]) >> 2; }

// Window over columns x..x+2 as offsets n, n-319, n+320, n+321, n+322.
inline int LaplaceSum(const Byte* p, int lastTap) { return 4 * p[0] - p[-319] - p[320] - p[321] - lastTap; }
inline int LaplaceValue(const Byte* p) { return LaplaceSum(p, p[322]) / 9; }

inline int HextractValue(const Byte* p) {
    return (p[-319] + 2 * p[1] + p[321] - p[-321] - 2 * p[-1] - p[319]) / 9;
}
inline int VextractValue(const Byte* p) {
    return (p[319] + 2 * p[320] + p[321] - p[-321] - 2 * p[-320] - p[-319]) / 9;
}

void TakeInput(Workspace& ws) { ws.FilterInput = ws.CurrentPicture; }

}  // namespace

void Blur(Workspace& ws) {
    TakeInput(ws);
    SweepInner(ws.FilterInput.data(), ws.CurrentPicture.data(), BlurValue);
}

void Laplace(Workspace& ws) {
    TakeInput(ws);
    SweepInner(ws.FilterInput.data(), ws.CurrentPicture.data(), LaplaceValue, kInnerCount - 1);
    // (318,198): its last tap lies one byte past FilterInput; it reads as 0.
    const int n = kLastRow * kWidth + kWidth - 2;
    ws.CurrentPicture[n] = static_cast<Byte>(LaplaceSum(ws.FilterInput.data() + n, 0) / 9);
}

void Hextract(Workspace& ws) {
    TakeInput(ws);
    SweepInner(ws.FilterInput.data(), ws.CurrentPicture.data(), HextractValue);
}

void Vextract(Workspace& ws) {
    TakeInput(ws);
    SweepInner(ws.FilterInput.data(), ws.CurrentPicture.data(), VextractValue);
}

void HexVex(Workspace& ws) {
    TakeInput(ws);
    // Only inner cells are written and read, so the scratch needs no clearing.
    PictureBuffer scratch;
    SweepInner(ws.FilterInput.data(), scratch.data(), VextractValue);
    // The vertical response enters as its wrapped byte, the horizontal one
    // signed; (h + s) / 2 truncates toward zero.
    const Byte* __restrict in = ws.FilterInput.data();
    const Byte* __restrict s = scratch.data();
    Byte* __restrict out = ws.CurrentPicture.data();
    for (int n = kInnerRunStart; n < kInnerRunStart + InnerRunLength(); ++n)
        out[n] = static_cast<Byte>((HextractValue(in + n) + s[n]) / 2);
    KeepBorderColumns(in, out);
}

// Whole passes called directly, nothing rendered in between.
void MyKantenFinder(Workspace& ws) {
    HexVex(ws);
    for (int i = 0; i < 5; ++i) Blur(ws);
    for (int i = 0; i < 255; ++i) Lighten(ws);
}

}  // namespace ravix
