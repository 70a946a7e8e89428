#include "core/picture/measurements.h"
#include "core/workbench/line_tool.h"
#include "lib/internal.h"
#include "ravix/measure.h"

namespace ravix::api {

std::array<std::uint64_t, 256> HistogramOf(const Picture& picture) {
    const std::array<std::int32_t, 256> counted = ravix::HistogramCountsOf(Core(picture));
    std::array<std::uint64_t, 256> counts{};
    std::copy(counted.begin(), counted.end(), counts.begin());
    return counts;
}

Statistics StatisticsOf(const Picture& picture) {
    const ravix::LevelStatistics s = ravix::StatisticsOf(ravix::LevelCountsOf(Core(picture)));
    return {s.pixels, s.min, s.max, s.sum, s.sumOfSquares, s.meanHundredths, s.deviationHundredths, s.median, s.mode};
}

std::string HundredthsText(std::uint64_t hundredths) { return ravix::HundredthsText(hundredths); }

std::vector<ProfilePoint> Profile(const Picture& picture, int x1, int y1, int x2, int y2) {
    std::vector<ProfilePoint> points;
    for (const ravix::RunSample& s : ravix::BrightnessRunSamples(Core(picture), x1, y1, x2, y2))
        points.push_back({s.x, s.y, s.level});
    return points;
}

}  // namespace ravix::api
