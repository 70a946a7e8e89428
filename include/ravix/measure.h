// Numbers about a picture, the same as ravix-cli's histogram, info --stats
// and profile give.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ravix/export.h"
#include "ravix/picture.h"

namespace ravix::api {

// The histogram's counts by level; level 0 is never counted (always 0), as
// in the workbench's histogram.
RAVIX_API std::array<std::uint64_t, 256> HistogramOf(const Picture& picture);
// The same of the region's pixels (histogram --region).
RAVIX_API std::array<std::uint64_t, 256> HistogramOf(const Picture& picture, const Region& region);

// Over every pixel, level 0 too. The mean and the standard deviation (of
// the pixels as a whole) are in hundredths, rounded once, an exact half up.
struct Statistics {
    std::uint64_t pixels = 0;
    int min = 0, max = 0;
    std::uint64_t sum = 0;
    std::uint64_t sumOfSquares = 0;
    std::uint64_t meanHundredths = 0;
    std::uint64_t deviationHundredths = 0;
    int median = 0;  // of an even count the lower of the two in the middle
    int mode = 0;    // the lowest of several most frequent levels
};
RAVIX_API Statistics StatisticsOf(const Picture& picture);
// The same over the region's pixels (info --stats --region).
RAVIX_API Statistics StatisticsOf(const Picture& picture, const Region& region);
// The same from every level's count, level 0 included (CountLevels in
// ravix/parts.h adds them up): for a picture read by rows.
RAVIX_API Statistics StatisticsOfCounts(const std::array<std::uint64_t, 256>& counts);
// Hundredths as a decimal with two places: 973 gives "9.73".
RAVIX_API std::string HundredthsText(std::uint64_t hundredths);

// The workbench's brightness run from (x1, y1) to (x2, y2): the samples
// that fall inside the picture, in order; none for a line of length 0.
struct ProfilePoint {
    int x = 0, y = 0;
    int level = 0;
};
RAVIX_API std::vector<ProfilePoint> Profile(const Picture& picture, int x1, int y1, int x2, int y2);
// Where Profile samples a picture of this size, the levels left 0: for a
// picture read by rows.
RAVIX_API std::vector<ProfilePoint> ProfilePoints(int width, int height, int x1, int y1, int x2, int y2);

}  // namespace ravix::api
