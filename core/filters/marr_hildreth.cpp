// Marr-Hildreth: an 11 x 11 Laplacian-of-Gaussian response, then its zero
// crossings marked white.
#include "core/filters/marr_hildreth.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"
#include "core/picture/target_ns.h"

namespace ravix::inline RAVIX_TARGET_NS {

// ---- The plain pass -------------------------------------------------------
#ifdef RAVIX_BASELINE_COPY

void MarrHildrethResponse(const Picture& in, std::span<std::int32_t> r) {
    const int w = in.width(), h = in.height();
    for (int y = kMarrMargin; y <= h - 1 - kMarrMargin; ++y)
        for (int x = kMarrMargin; x <= w - 1 - kMarrMargin; ++x) {
            std::int32_t sum = 0;
            for (int i = 0; i <= 10; ++i)
                for (int j = 0; j <= 10; ++j) sum += MarrHildrethMask[i][j] * in.at(x + j - 5, y + i - 5);
            r[static_cast<std::size_t>(y) * w + x] = sum;
        }
}

void MarkZeroCrossings(std::span<const std::int32_t> r, Picture& out) {
    const int w = out.width(), h = out.height();
    const int lastX = w - 1 - kMarrMargin, lastY = h - 1 - kMarrMargin;
    // The ring just outside the computed area has no response: it counts as
    // 0, what a cleared plane would hold, so it never makes a crossing.
    auto R = [&](int x, int y) -> std::int32_t {
        const bool computed = x >= kMarrMargin && x <= lastX && y >= kMarrMargin && y <= lastY;
        return computed ? r[static_cast<std::size_t>(y) * w + x] : 0;
    };
    constexpr int nx[8] = {0, 0, -1, 1, -1, 1, 1, -1};
    constexpr int ny[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    for (int y = kMarrMargin; y <= lastY; ++y)
        for (int x = kMarrMargin; x <= lastX; ++x) {
            const std::int32_t c = R(x, y);
            std::uint8_t level = 0;
            for (int n = 0; n < 8 && level == 0; ++n) {
                const std::int32_t v = R(x + nx[n], y + ny[n]);
                // Strict on both sides: exactly +-10 takes no part.
                if ((c < -kMarrThreshold && v > kMarrThreshold) || (c > kMarrThreshold && v < -kMarrThreshold))
                    level = 255;
            }
            out.at(x, y) = level;
        }
}

void MarrHildrethReference(const Picture& in, Picture& out, FilterScratch& scratch) {
    const std::span<std::int32_t> r = scratch.Array<std::int32_t>(1, in.size());
    MarrHildrethResponse(in, r);
    MarkZeroCrossings(r, out);
}
#endif

// ---- The fast pass --------------------------------------------------------

namespace {

// The mask is symmetric about its middle row and column, so each output row
// first adds mirrored picture rows (fold[i] = row y-5+i plus row y+5-i, and
// fold[5] = row y) and then mirrored columns of those: 6 x 6 taps instead of
// 121. Integer sums are exact in any order. A block of output columns at a
// time keeps the folded rows in the first-level cache on wide pictures.
constexpr int kBlock = 512;
using FoldRows = std::int32_t[6][kBlock + 10];

// k is the output column's place in the block; fold[i][k + 5] is its own column.
template <int T>
inline std::int32_t FoldedTap(const FoldRows& f, int k) {
    constexpr int i = T / 6, j = T % 6;
    constexpr int w = MarrHildrethMask[i][j];
    if constexpr (w == 0) {
        return 0;
    } else if constexpr (j == 5) {
        return w * f[i][k + 5];
    } else {
        return w * (f[i][k + j] + f[i][k + 10 - j]);
    }
}

template <int... T>
inline std::int32_t FoldedResponse(const FoldRows& f, int k, std::integer_sequence<int, T...>) {
    return (0 + ... + FoldedTap<T>(f, k));
}

// R(x, y) for x = 5..W-6 of one row.
void ResponseRow(const Picture& in, int y, std::int32_t* __restrict out) {
    alignas(64) FoldRows fold;
    const int lastX = in.width() - 1 - kMarrMargin;
    for (int x0 = kMarrMargin; x0 <= lastX; x0 += kBlock) {
        const int n = std::min(kBlock, lastX - x0 + 1);
        const int left = x0 - 5;
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t* above = in.row(y - 5 + i) + left;
            const std::uint8_t* below = in.row(y + 5 - i) + left;
            for (int k = 0; k < n + 10; ++k) fold[i][k] = above[k] + below[k];
        }
        const std::uint8_t* middle = in.row(y) + left;
        for (int k = 0; k < n + 10; ++k) fold[5][k] = middle[k];
        std::int32_t* dst = out + x0;
        for (int k = 0; k < n; ++k) dst[k] = FoldedResponse(fold, k, std::make_integer_sequence<int, 36>{});
    }
}

}  // namespace

void MarrHildreth(const Picture& in, Picture& out, FilterScratch& scratch) {
    const int w = in.width(), h = in.height();
    const int lastX = w - 1 - kMarrMargin, lastY = h - 1 - kMarrMargin;
    // Three response rows roll down the picture, so the working set stays a
    // few rows whatever the height. Entries 4 and W-5 stay 0: responses never
    // computed count as none, and so do the whole rows 4 and H-5.
    const std::span<std::int32_t> ring = scratch.Array<std::int32_t>(1, 3 * static_cast<std::size_t>(w));
    std::int32_t* above = ring.data();
    std::int32_t* mid = above + w;
    std::int32_t* below = mid + w;
    for (std::int32_t* row : {above, mid, below}) row[kMarrMargin - 1] = row[lastX + 1] = 0;
    auto clear = [&](std::int32_t* row) { std::fill(row + kMarrMargin, row + lastX + 1, 0); };
    clear(above);
    ResponseRow(in, kMarrMargin, mid);
    for (int y = kMarrMargin; y <= lastY; ++y) {
        if (y < lastY)
            ResponseRow(in, y + 1, below);
        else
            clear(below);
        std::uint8_t* dst = out.row(y);
        for (int x = kMarrMargin; x <= lastX; ++x) {
            const std::int32_t hi = std::max({above[x - 1], above[x], above[x + 1], mid[x - 1], mid[x + 1],
                                              below[x - 1], below[x], below[x + 1]});
            const std::int32_t lo = std::min({above[x - 1], above[x], above[x + 1], mid[x - 1], mid[x + 1],
                                              below[x - 1], below[x], below[x + 1]});
            const std::int32_t c = mid[x];
            const bool edge = (c < -kMarrThreshold && hi > kMarrThreshold) || (c > kMarrThreshold && lo < -kMarrThreshold);
            dst[x] = edge ? 255 : 0;
        }
        std::int32_t* spare = above;
        above = mid;
        mid = below;
        below = spare;
    }
}

}  // namespace ravix::RAVIX_TARGET_NS
