#include "core/picture/measurements.h"
#include "core/workbench/line_tool.h"
#include "lib/internal.h"
#include "ravix/measure.h"

namespace ravix::api {

namespace {

std::array<std::uint64_t, 256> Widened(const std::array<std::int32_t, 256>& counted) {
    std::array<std::uint64_t, 256> counts{};
    std::copy(counted.begin(), counted.end(), counts.begin());
    return counts;
}

Statistics StatisticsFrom(const ravix::LevelCounts& counts) {
    const ravix::LevelStatistics s = ravix::StatisticsOf(counts);
    return {s.pixels, s.min, s.max, s.sum, s.sumOfSquares, s.meanHundredths, s.deviationHundredths, s.median, s.mode};
}

}  // namespace

std::array<std::uint64_t, 256> HistogramOf(const Picture& picture) {
    return Widened(ravix::HistogramCountsOf(Core(picture)));
}

std::array<std::uint64_t, 256> HistogramOf(const Picture& picture, const Region& region) {
    return Widened(ravix::HistogramCountsIn(Core(picture), CheckedRegion(region, Core(picture))));
}

Statistics StatisticsOf(const Picture& picture) { return StatisticsFrom(ravix::LevelCountsOf(Core(picture))); }

Statistics StatisticsOf(const Picture& picture, const Region& region) {
    const ravix::Picture& core = Core(picture);
    const ravix::Region r = CheckedRegion(region, core);
    ravix::LevelCounts counts{};
    for (int y = 0; y < r.height; ++y) ravix::AddLevelCounts(core.row(r.y + y) + r.x, static_cast<std::size_t>(r.width), counts);
    return StatisticsFrom(counts);
}

Statistics StatisticsOfCounts(const std::array<std::uint64_t, 256>& counts) { return StatisticsFrom(counts); }

std::string HundredthsText(std::uint64_t hundredths) { return ravix::HundredthsText(hundredths); }

std::vector<ProfilePoint> Profile(const Picture& picture, int x1, int y1, int x2, int y2) {
    std::vector<ProfilePoint> points;
    for (const ravix::RunSample& s : ravix::BrightnessRunSamples(Core(picture), x1, y1, x2, y2))
        points.push_back({s.x, s.y, s.level});
    return points;
}

std::vector<ProfilePoint> ProfilePoints(int width, int height, int x1, int y1, int x2, int y2) {
    std::vector<ProfilePoint> points;
    for (const ravix::RunSample& s : ravix::BrightnessRunPoints(width, height, x1, y1, x2, y2))
        points.push_back({s.x, s.y, 0});
    return points;
}

}  // namespace ravix::api
