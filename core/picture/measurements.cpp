#include "core/picture/measurements.h"

#include <algorithm>
#include <cstdio>

#include "core/picture/byte_lut.h"

namespace ravix {
namespace {

__extension__ using Wide = unsigned __int128;

// The largest r with r * r <= v.
Wide SquareRootFloor(Wide v) {
    Wide root = 0;
    for (Wide bit = Wide{1} << 126; bit != 0; bit >>= 2) {
        if (v >= root + bit) {
            v -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
    }
    return root;
}

}  // namespace

std::array<std::int32_t, 256> HistogramCountsOf(const Picture& picture) {
    std::uint32_t counted[256];
    CountBytes(picture.data(), picture.size(), counted);
    std::array<std::int32_t, 256> counts;
    for (int v = 0; v < 256; ++v) counts[v] = static_cast<std::int32_t>(counted[v]);
    counts[0] = 0;  // level 0 is never counted
    return counts;
}

void AddLevelCounts(const std::uint8_t* levels, std::size_t n, LevelCounts& counts) {
    constexpr std::size_t kPiece = std::size_t{1} << 30;  // CountBytes counts in 32 bits
    for (std::size_t done = 0; done < n; done += kPiece) {
        std::uint32_t counted[256];
        CountBytes(levels + done, std::min(kPiece, n - done), counted);
        for (int v = 0; v < 256; ++v) counts[v] += counted[v];
    }
}

LevelCounts LevelCountsOf(const Picture& picture) {
    LevelCounts counts{};
    AddLevelCounts(picture.data(), picture.size(), counts);
    return counts;
}

std::uint64_t RoundedHundredths(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint64_t>((Wide{a} * 200 + b) / (Wide{b} * 2));
}

std::string HundredthsText(std::uint64_t hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%02llu", static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}

LevelStatistics StatisticsOf(const LevelCounts& counts) {
    LevelStatistics s;
    for (int v = 0; v < 256; ++v) {
        const std::uint64_t c = counts[v];
        if (c == 0) continue;
        if (s.pixels == 0) s.min = v;
        s.max = v;
        s.pixels += c;
        s.sum += c * static_cast<std::uint64_t>(v);
        s.sumOfSquares += c * static_cast<std::uint64_t>(v * v);
        if (c > counts[s.mode]) s.mode = v;
    }
    if (s.pixels == 0) return s;
    const std::uint64_t n = s.pixels;
    // The pixel at (n - 1) / 2 in level order.
    std::uint64_t before = 0;
    for (int v = 0; v < 256; ++v) {
        before += counts[v];
        if (before > (n - 1) / 2) {
            s.median = v;
            break;
        }
    }
    s.meanHundredths = RoundedHundredths(s.sum, n);
    // sd = sqrt(n * sumOfSquares - sum^2) / n; rounded to r hundredths, r is
    // the largest with (2r - 1) n <= 200 sqrt(v), that is (2r - 1) n <= isqrt(40000 v).
    const Wide v = Wide{n} * s.sumOfSquares - Wide{s.sum} * s.sum;
    const Wide root = SquareRootFloor(v * 40000);
    s.deviationHundredths = static_cast<std::uint64_t>((root / n + 1) / 2);
    return s;
}

}  // namespace ravix
