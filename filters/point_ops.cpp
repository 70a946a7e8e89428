// Lighten, Darken, KesAlg, Threshold, Kontrast++ and ThresWindow. All but
// ThresWindow work in place: a pixel's new level depends only on its old
// level and on statistics gathered before the first pixel changes.
#include <algorithm>
#include <cstdint>

#include "filters/filters.h"
#include "filters/inner_run.h"
#include "workspace/byte_lut.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;

// Replaces every pixel's level v by map[v].
void ApplyLevelMap(Workspace& ws, const Byte (&map)[256]) {
    MapBytes(ws.CurrentPicture.data(), ws.CurrentPicture.data(), kPixels, map);
}

struct Range {
    int min, max;
};

Range LevelRange(const Picture& p) {
    Byte lo = 255, hi = 0;
    for (Byte v : p) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return {lo, hi};
}

}  // namespace

void Lighten(Workspace& ws) {
    // 0 and 255 stay; (v - 1) wraps 0 to 255, so one compare covers both ends.
    for (Byte& v : ws.CurrentPicture) v = static_cast<Byte>(v + (static_cast<Byte>(v - 1) < 254));
}

void Darken(Workspace& ws) {
    for (Byte& v : ws.CurrentPicture) v = static_cast<Byte>(v - (v != 0));
}

void KesAlg(Workspace& ws) {
    std::uint32_t count[256];
    CountBytes(ws.CurrentPicture.data(), kPixels, count);
    // Ascending by count, equal counts in ascending level order: exactly the
    // order the bubble sort (swapping only on a strictly greater count)
    // reaches, found without its up to 256 sweeps. Keys are unique.
    std::uint32_t key[256];
    for (int v = 0; v < 256; ++v) key[v] = count[v] << 8 | static_cast<std::uint32_t>(v);
    std::sort(key, key + 256);
    Byte order[256];
    for (int k = 0; k < 256; ++k) order[k] = static_cast<Byte>(key[k] & 0xFF);
    // A level v is taken as a position in the frequency order, not mapped to its rank.
    ApplyLevelMap(ws, order);
}

void Threshold(Workspace& ws) {
    const Range r = LevelRange(ws.CurrentPicture);
    const int t = (2 * r.max + 2 * r.min) / 3;
    // T above 255 is compared in full (no pixel exceeds it), never by its low byte.
    const Byte limit = static_cast<Byte>(std::min(t, 255));
    for (Byte& v : ws.CurrentPicture) v = v > limit ? 255 : 0;
}

void KontrastPP(Workspace& ws) {
    const Range r = LevelRange(ws.CurrentPicture);
    const int range = r.max - r.min;
    Byte map[256] = {};  // range 0: every pixel becomes 0
    if (range != 0) {
        // Factor first, then the product, each rounded to double: this decides the ties.
        const double f = 255.0 / range;
        for (int v = r.min; v <= r.max; ++v) {
            const double p = f * (v - r.min);
            map[v] = static_cast<Byte>(ClampByte(static_cast<int>(RoundHalfEven(p))));
        }
    }
    ApplyLevelMap(ws, map);
}

void ThresWindow(Workspace& ws) {
    ws.FilterInput = ws.CurrentPicture;
    const Byte* __restrict in = ws.FilterInput.data();
    Byte* __restrict out = ws.CurrentPicture.data();
    for (int n = kInnerRunStart; n < kInnerRunStart + InnerRunLength(); ++n) {
        // The window is the pixel with its left, upper and upper-left neighbours.
        const int lo = std::min(std::min(in[n - kWidth - 1], in[n - kWidth]), std::min(in[n - 1], in[n]));
        const int hi = std::max(std::max(in[n - kWidth - 1], in[n - kWidth]), std::max(in[n - 1], in[n]));
        out[n] = in[n] > (lo + hi) / 2 ? 255 : 0;
    }
    KeepBorderColumns(in, out);
}

}  // namespace ravix
