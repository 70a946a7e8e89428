// What is measured of a picture as a whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/picture/picture.h"

namespace ravix {

// The histogram's counts of a picture: level 0 is never counted (always 0).
std::array<std::int32_t, 256> HistogramCountsOf(const Picture& picture);

// Every level's count, level 0 included: what the statistics count.
using LevelCounts = std::array<std::uint64_t, 256>;
LevelCounts LevelCountsOf(const Picture& picture);
// Adds the levels[0..n) to the counts: a streamed picture a band at a time.
void AddLevelCounts(const std::uint8_t* levels, std::size_t n, LevelCounts& counts);

// The statistics of a picture's levels over every pixel, level 0 too. The
// sums are exact (up to 2^47 pixels); the mean and the standard deviation
// are worked out from them in integers and rounded once, to hundredths, an
// exact half up, so every machine and front-end gives the same figures.
struct LevelStatistics {
    std::uint64_t pixels = 0;
    int min = 0, max = 0;
    std::uint64_t sum = 0;           // of the levels
    std::uint64_t sumOfSquares = 0;  // of the levels squared
    std::uint64_t meanHundredths = 0;
    // Of the pixels as a whole: the squared differences from the mean are
    // divided by the pixel count (not by one less).
    std::uint64_t deviationHundredths = 0;
    // The level of the middle pixel in level order; of an even count the
    // lower of the two in the middle.
    int median = 0;
    // The level with the highest count; the lowest of several such.
    int mode = 0;
};
// All zero when no pixel is counted.
LevelStatistics StatisticsOf(const LevelCounts& counts);

// a / b in hundredths, an exact half up (b > 0).
std::uint64_t RoundedHundredths(std::uint64_t a, std::uint64_t b);
// Hundredths as a decimal with two places: 973 gives "9.73".
std::string HundredthsText(std::uint64_t hundredths);

}  // namespace ravix
