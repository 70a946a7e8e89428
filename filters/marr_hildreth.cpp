// Marr-Hildreth: an 11 x 11 Laplacian-of-Gaussian response, then its zero
// crossings marked white.
#include "filters/marr_hildreth.h"

#include <algorithm>
#include <utility>

#include "filters/filters.h"

namespace ravix {

namespace {

// The mask is symmetric about its middle row and column, so each output row
// first adds mirrored picture rows (fold[i] = row y-5+i plus row y+5-i, and
// fold[5] = row y) and then mirrored columns of those: 6 x 6 taps instead of
// 121. Integer sums are exact in any order.
using FoldRows = std::int32_t[6][kWidth];

template <int T>
inline std::int32_t FoldedTap(const FoldRows& f, int x) {
    constexpr int i = T / 6, j = T % 6;
    constexpr int w = MarrHildrethMask[i][j];
    if constexpr (w == 0) {
        return 0;
    } else if constexpr (j == 5) {
        return w * f[i][x];
    } else {
        return w * (f[i][x + j - 5] + f[i][x + 5 - j]);
    }
}

template <int... T>
inline std::int32_t FoldedResponse(const FoldRows& f, int x, std::integer_sequence<int, T...>) {
    return (0 + ... + FoldedTap<T>(f, x));
}

}  // namespace

void MarrHildrethResponse(const Picture& in, ResponsePicture& r) {
    alignas(64) FoldRows fold;
    const std::uint8_t* p = in.data();
    for (int y = kMarrFirst; y <= kMarrLastY; ++y) {
        for (int i = 0; i < 5; ++i) {
            const std::uint8_t* above = p + (y - 5 + i) * kWidth;
            const std::uint8_t* below = p + (y + 5 - i) * kWidth;
            for (int x = 0; x < kWidth; ++x) fold[i][x] = above[x] + below[x];
        }
        for (int x = 0; x < kWidth; ++x) fold[5][x] = p[y * kWidth + x];
        std::int32_t* out = r.data() + y * kWidth;
        for (int x = kMarrFirst; x <= kMarrLastX; ++x)
            out[x] = FoldedResponse(fold, x, std::make_integer_sequence<int, 36>{});
    }
}

void MarkZeroCrossings(const ResponsePicture& r, Picture& out) {
    // Three response rows, zero outside the computed area: responses that
    // were never computed count as no response.
    alignas(64) std::int32_t rows[3][kWidth] = {};
    auto load = [&](std::int32_t* dst, int y) {
        if (y >= kMarrFirst && y <= kMarrLastY)
            std::copy(r.begin() + y * kWidth + kMarrFirst, r.begin() + y * kWidth + kMarrLastX + 1, dst + kMarrFirst);
        else
            std::fill(dst, dst + kWidth, 0);
    };
    std::int32_t* above = rows[0];
    std::int32_t* mid = rows[1];
    std::int32_t* below = rows[2];
    load(above, kMarrFirst - 1);
    load(mid, kMarrFirst);
    for (int y = kMarrFirst; y <= kMarrLastY; ++y) {
        load(below, y + 1);
        std::uint8_t* dst = out.data() + y * kWidth;
        for (int x = kMarrFirst; x <= kMarrLastX; ++x) {
            const std::int32_t hi = std::max({above[x - 1], above[x], above[x + 1], mid[x - 1], mid[x + 1],
                                              below[x - 1], below[x], below[x + 1]});
            const std::int32_t lo = std::min({above[x - 1], above[x], above[x + 1], mid[x - 1], mid[x + 1],
                                              below[x - 1], below[x], below[x + 1]});
            const std::int32_t c = mid[x];
            // Strict on both sides: exactly +-10 takes no part.
            const bool edge = (c < -kMarrThreshold && hi > kMarrThreshold) || (c > kMarrThreshold && lo < -kMarrThreshold);
            dst[x] = edge ? 255 : 0;
        }
        std::int32_t* spare = above;
        above = mid;
        mid = below;
        below = spare;
    }
}

void MarrHildreth(Workspace& ws) {
    ws.FilterInput = ws.CurrentPicture;
    // Only the computed area is written and read; it lives for the pass.
    ResponsePicture response;
    MarrHildrethResponse(ws.FilterInput, response);
    MarkZeroCrossings(response, ws.CurrentPicture);
}

}  // namespace ravix
