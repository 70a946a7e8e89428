// Filtering a region: for every filter, on the row test's pictures, over
// regions inside, at each edge, of the whole picture, of one pixel and thin
// strips, one pass and three: inside, each pass is the whole-picture pass
// kept inside the region; outside, nothing changes; the three whole-picture
// filters take their statistics from the inside.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/region.h"
#include "support/row_pictures.h"

namespace ravix {
namespace {

using test::Kind;
using test::Size;

struct NamedRegion {
    const char* name;
    Region region;
};

std::vector<NamedRegion> RegionsFor(int w, int h) {
    return {
        {"inside", {w / 4, h / 3, w / 2, h / 3}},
        {"left edge", {0, h / 4, w / 3, h / 2}},
        {"top edge", {w / 4, 0, w / 2, h / 3}},
        {"right edge", {w - w / 3, h / 4, w / 3, h / 2}},
        {"bottom edge", {w / 4, h - h / 3, w / 2, h / 3}},
        {"one in from every edge", {1, 1, w - 2, h - 2}},
        {"bottom-right corner", {w - 5, h - 5, 5, 5}},
        {"whole picture", {0, 0, w, h}},
        {"1 x 1", {w / 2, h / 2, 1, 1}},
        {"row strip", {w / 5, h / 2, w - w / 5 - 2, 1}},
        {"column strip", {w - 3, 1, 2, h - 1}},
    };
}

// The region of `from` in `to`, the rest of `to` as it was.
void KeepInside(const Picture& from, const Region& r, Picture& to) {
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) to.at(x, y) = from.at(x, y);
}

// A whole-picture filter's pass with the region's statistics, by the plain
// reference over the region's pixels tiled into a picture of at least the
// smallest size: tiling multiplies every level count alike, which keeps the
// levels' order by count and their lowest and highest.
Picture StatisticsFromInside(const FilterRow& row, const Picture& picture, const Region& r) {
    const int across = (kMinSide + r.width - 1) / r.width, down = (kMinSide + r.height - 1) / r.height;
    Picture tiles(r.width * across, r.height * down);
    for (int y = 0; y < tiles.height(); ++y)
        for (int x = 0; x < tiles.width(); ++x) tiles.at(x, y) = picture.at(r.x + x % r.width, r.y + y % r.height);
    Picture out = tiles;
    FilterScratch scratch;
    row.reference(tiles, out, scratch);
    Picture result = picture;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) result.at(r.x + x, r.y + y) = out.at(x, y);
    return result;
}

std::string FirstDifference(const Picture& expected, const Picture& got, const Region& r) {
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.at(x, y) != got.at(x, y)) {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") " + (inside ? "inside" : "outside") +
                       ": expected " + std::to_string(expected.at(x, y)) + ", got " + std::to_string(got.at(x, y));
            }
    return {};
}

class RegionRowTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(RegionRowTest, InsideIsTheWholePassPerPassAndOutsideStays) {
    const FilterRow& row = CatalogueRow(GetParam());
    PassBuffers buffers;
    for (Size size : test::kSizes)
        for (Kind kind : test::kKinds) {
            if (size.width * size.height > 1'000'000 && kind != Kind::Random) continue;
            SCOPED_TRACE(std::string(test::KindName(kind)) + " " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            const Picture in = test::Make(kind, size, GetParam() * 7919u + static_cast<unsigned>(size.width));
            // The first whole-picture pass is every local region's.
            Picture firstPass = in;
            if (!row.wholePicture) RunPass(row, firstPass, buffers.input, buffers.scratch);
            for (const NamedRegion& named : RegionsFor(size.width, size.height)) {
                const Region& r = named.region;
                SCOPED_TRACE(std::string(named.name) + " " + RegionText(r));
                ASSERT_EQ(RegionProblem(r, size.width, size.height), std::nullopt);
                Picture expected = in;
                for (int times = 1; times <= 3; ++times) {
                    Picture whole = times == 1 ? firstPass : expected;
                    if (row.wholePicture && row.fast)
                        whole = StatisticsFromInside(row, expected, r);
                    else if (times > 1)
                        RunPass(row, whole, buffers.input, buffers.scratch);
                    KeepInside(whole, r, expected);
                    if (times == 2) continue;
                    SCOPED_TRACE(std::to_string(times) + " passes");
                    Picture got = in;
                    const Step steps[] = {{GetParam(), times}};
                    EXPECT_EQ(RunStepsInRegion(got, r, steps, buffers), times);
                    ASSERT_EQ(FirstDifference(expected, got, r), "");
                }
            }
        }
}

std::vector<unsigned> AllRows() {
    std::vector<unsigned> rows;
    for (const FilterRow& row : FilterRows()) rows.push_back(row.index);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RegionRowTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             std::string name;
                             for (char c : std::string(CatalogueRow(info.param).listName))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
}  // namespace ravix
