// Lighten, Darken, KesAlg, Threshold, Kontrast++ and ThresWindow. All but
// ThresWindow may work in place (`in` and `out` the same picture): a pixel's
// new level depends only on its old level and on statistics gathered before
// the first pixel changes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"
#include "core/filters/inner_run.h"
#include "core/picture/byte_lut.h"
#include "core/picture/parallel.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

using Byte = std::uint8_t;

// dst[i] := level(src[i]) for i < n; src may be dst. The in-place loop is
// its own, so both vectorise without a check for overlap.
template <class Level>
void EachLevel(const Byte* src, Byte* dst, std::size_t n, Level level) {
    if (src == dst) {
        for (std::size_t i = 0; i < n; ++i) dst[i] = static_cast<Byte>(level(dst[i]));
        return;
    }
    const Byte* __restrict s = src;
    Byte* __restrict d = dst;
    for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<Byte>(level(s[i]));
}

template <class Level>
void EachLevel(const Picture& in, Picture& out, Level level) {
    EachLevel(in.data(), out.data(), in.size(), level);
}

struct Range {
    int min, max;
};

Range LevelRange(const Picture& p) {
    const ByteRange r = RangeOfBytes(p.data(), p.size());
    return {r.lo, r.hi};
}

// Threshold's T = (2 max + 2 min) div 3.
int ThresholdOf(Range r) { return (2 * r.max + 2 * r.min) / 3; }

}  // namespace

void Lighten(const Picture& in, Picture& out, FilterScratch&) {
    // 0 and 255 stay; (v - 1) wraps 0 to 255, so one compare covers both ends.
    EachLevel(in, out, [](Byte v) { return v + (static_cast<Byte>(v - 1) < 254); });
}

void Darken(const Picture& in, Picture& out, FilterScratch&) {
    EachLevel(in, out, [](Byte v) { return v - (v != 0); });
}

void KesAlgLevels(const std::uint32_t (&count)[256], std::uint8_t (&order)[256]) {
    // Ascending by count, equal counts in ascending level order: exactly the
    // order the bubble sort (swapping only on a strictly greater count)
    // reaches, found without its up to 256 sweeps. Keys are unique; a count
    // may need 29 bits, so the key is 64 bits wide.
    std::uint64_t key[256];
    for (int v = 0; v < 256; ++v) key[v] = std::uint64_t{count[v]} << 8 | static_cast<std::uint64_t>(v);
    std::sort(key, key + 256);
    for (int k = 0; k < 256; ++k) order[k] = static_cast<Byte>(key[k] & 0xFF);
}

void KesAlg(const Picture& in, Picture& out, FilterScratch&) {
    std::uint32_t count[256];
    CountBytes(in.data(), in.size(), count);
    Byte order[256];
    KesAlgLevels(count, order);
    // A level v is taken as a position in the frequency order, not mapped to its rank.
    MapBytes(in.data(), out.data(), in.size(), order);
}

void ThresholdSpan(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max) {
    // T above 255 is compared in full (no pixel exceeds it), never by its low byte.
    const Byte limit = static_cast<Byte>(std::min(ThresholdOf({min, max}), 255));
    // A compare per pixel is cheaper than a table lookup; on the threads when the run is large.
    struct Run {
        const Byte* src;
        Byte* dst;
        Byte limit;
    };
    const Run run{src, dst, limit};
    auto piece = [](const void* context, std::size_t begin, std::size_t end) {
        const Run& r = *static_cast<const Run*>(context);
        EachLevel(r.src + begin, r.dst + begin, end - begin, [limit = r.limit](Byte v) { return v > limit ? 255 : 0; });
    };
    ForEachPiece(n, std::size_t{1} << 18, piece, &run);
}

void Threshold(const Picture& in, Picture& out, FilterScratch&) {
    const Range r = LevelRange(in);
    ThresholdSpan(in.data(), out.data(), in.size(), r.min, r.max);
}

namespace {

void KontrastPPLevels(int min, int max, std::uint8_t (&map)[256]) {
    const int range = max - min;
    std::fill(map, map + 256, Byte{0});  // range 0: every pixel becomes 0
    if (range != 0) {
        // Factor first, then the product, each rounded to double: this decides the ties.
        const double f = 255.0 / range;
        for (int v = min; v <= max; ++v) {
            const double p = f * (v - min);
            map[v] = static_cast<Byte>(ClampByte(static_cast<int>(RoundHalfEven(p))));
        }
    }
}

}  // namespace

void KontrastPPSpan(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max) {
    Byte map[256];
    KontrastPPLevels(min, max, map);
    MapBytes(src, dst, n, map);  // on the threads when the run is large
}

void KontrastPP(const Picture& in, Picture& out, FilterScratch&) {
    const Range r = LevelRange(in);
    KontrastPPSpan(in.data(), out.data(), in.size(), r.min, r.max);
}

void ThresWindow(const Picture& in, Picture& out, FilterScratch&) {
    const int w = in.width(), h = in.height();
    const Byte* __restrict p = in.data();
    Byte* __restrict o = out.data();
    const std::ptrdiff_t start = InnerRunStart(w), end = start + InnerRunLength(w, h);
    for (std::ptrdiff_t n = start; n < end; ++n) {
        // The window is the pixel with its left, upper and upper-left neighbours.
        const int lo = std::min(std::min(p[n - w - 1], p[n - w]), std::min(p[n - 1], p[n]));
        const int hi = std::max(std::max(p[n - w - 1], p[n - w]), std::max(p[n - 1], p[n]));
        o[n] = p[n] > (lo + hi) / 2 ? 255 : 0;
    }
    KeepBorderColumns(p, o, w, h);
}

// The plain forms, pixel by pixel as the definitions read. `in` and `out`
// may be the same picture: every statistic is taken before the first write.

#ifdef RAVIX_BASELINE_COPY
void LightenReference(const Picture& in, Picture& out, FilterScratch&) {
    for (std::size_t n = 0; n < in.size(); ++n) {
        const int v = in[n];
        out[n] = static_cast<Byte>(v >= 1 && v <= 254 ? v + 1 : v);
    }
}

void DarkenReference(const Picture& in, Picture& out, FilterScratch&) {
    for (std::size_t n = 0; n < in.size(); ++n) {
        const int v = in[n];
        out[n] = static_cast<Byte>(v >= 1 ? v - 1 : v);
    }
}

void KesAlgReference(const Picture& in, Picture& out, FilterScratch&) {
    int order[256];
    for (int i = 0; i < 256; ++i) order[i] = i;
    // Up to 2^28 pixels: a 32-bit counter holds any count.
    std::uint32_t count[256] = {};
    for (std::size_t n = 0; n < in.size(); ++n) ++count[in[n]];
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k < 255; ++k)
            if (count[order[k]] > count[order[k + 1]]) {
                std::swap(order[k], order[k + 1]);
                swapped = true;
            }
    }
    for (std::size_t n = 0; n < in.size(); ++n) out[n] = static_cast<Byte>(order[in[n]]);
}

void ThresholdReference(const Picture& in, Picture& out, FilterScratch&) {
    int max = 0, min = 255;
    for (std::size_t n = 0; n < in.size(); ++n) {
        max = std::max(max, int{in[n]});
        min = std::min(min, int{in[n]});
    }
    // T may exceed 255; it is compared as the integer it is.
    const int t = ThresholdOf({min, max});
    for (std::size_t n = 0; n < in.size(); ++n) out[n] = in[n] > t ? 255 : 0;
}

void KontrastPPReference(const Picture& in, Picture& out, FilterScratch&) {
    int max = 0, min = 255;
    for (std::size_t n = 0; n < in.size(); ++n) {
        max = std::max(max, int{in[n]});
        min = std::min(min, int{in[n]});
    }
    if (max == min) {  // no factor: every pixel becomes 0
        for (std::size_t n = 0; n < in.size(); ++n) out[n] = 0;
        return;
    }
    const double f = 255.0 / (max - min);
    for (std::size_t n = 0; n < in.size(); ++n) {
        const double p = f * (in[n] - min);
        out[n] = static_cast<Byte>(ClampByte(static_cast<int>(RoundHalfEven(p))));
    }
}

void ThresWindowReference(const Picture& in, Picture& out, FilterScratch&) {
    for (int y = 1; y <= in.height() - 2; ++y)
        for (int x = 1; x <= in.width() - 2; ++x) {
            const int window[4] = {in.at(x - 1, y - 1), in.at(x, y - 1), in.at(x - 1, y), in.at(x, y)};
            const int lo = *std::min_element(window, window + 4);
            const int hi = *std::max_element(window, window + 4);
            out.at(x, y) = in.at(x, y) > (lo + hi) / 2 ? 255 : 0;
        }
}
#endif

}  // namespace ravix::RAVIX_TARGET_NS
