// Filtering a region: for every filter, on the row test's pictures, over
// regions inside, at each edge, of the whole picture, of one pixel and thin
// strips, one pass and three: inside, each pass is the whole-picture pass
// kept inside the region; outside, nothing changes; the three whole-picture
// filters take their statistics from the inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/region.h"
#include "core/picture/parallel.h"
#include "core/picture/row_stream.h"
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

// Every filter once in one script, whose passes share one crop as wide as
// the widest reach: after each pass (as an observer sees the picture) the
// inside is still what the whole-picture pass gives, on one thread and on
// two in bands of 16 rows.
TEST(Region, EveryFilterInOneScript) {
    std::vector<Step> steps;
    for (unsigned index : test::AllRowIndices()) steps.push_back({index, 1});
    PassBuffers buffers;
    for (Size size : {Size{17, 23}, Size{320, 200}, Size{1000, 37}}) {
        const Picture in = test::Make(Kind::Random, size, 77u + static_cast<unsigned>(size.width));
        for (const NamedRegion& named : RegionsFor(size.width, size.height)) {
            const Region& r = named.region;
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + ", " + named.name + " " +
                         RegionText(r));
            std::vector<Picture> expected;
            for (const Step& step : steps) {
                const FilterRow& row = CatalogueRow(step.filter);
                Picture before = expected.empty() ? in : expected.back();
                Picture whole = before;
                if (row.wholePicture)
                    whole = StatisticsFromInside(row, before, r);
                else
                    RunPass(row, whole, buffers.input, buffers.scratch);
                KeepInside(whole, r, before);
                expected.push_back(std::move(before));
            }
            for (int threads : {1, 2}) {
                SetThreadCount(threads);
                SetBanding(threads == 1 ? DefaultBanding() : Banding{0, 16});
                Picture got = in;
                struct EachPass : StepObserver {
                    const Picture* got;
                    const std::vector<Picture>* expected;
                    const Region* r;
                    const std::vector<Step>* steps;
                    std::string firstDifference;
                    void AfterPass(std::size_t step, int, long long done) override {
                        if (!firstDifference.empty()) return;
                        firstDifference = FirstDifference((*expected)[static_cast<std::size_t>(done - 1)], *got, *r);
                        if (!firstDifference.empty())
                            firstDifference = CatalogueRow((*steps)[step].filter).listName + (": " + firstDifference);
                    }
                } check;
                check.got = &got, check.expected = &expected, check.r = &r, check.steps = &steps;
                EXPECT_EQ(RunStepsInRegion(got, r, steps, buffers, &check), static_cast<long long>(steps.size()));
                EXPECT_EQ(check.firstDifference, "") << threads << " threads";
            }
            SetThreadCount(0);
            SetBanding(DefaultBanding());
        }
    }
}

// Streamed, the rows of a source hold only the crop: the same bytes as in
// memory, over the table of regions (rows are read 4 MiB at a time, 512
// rows of this width, so crops and regions cross the seams).
TEST(Region, StreamedGivesTheBytesInMemory) {
    const Picture in = test::Make(Kind::Random, {8192, 700}, 5);
    const std::vector<Step> steps = {{0, 2}, {1, 1}, {8, 1}, {38, 1}, {33, 1}, {27, 1}};
    PassBuffers buffers;
    for (const NamedRegion& named : RegionsFor(in.width(), in.height())) {
        SCOPED_TRACE(std::string(named.name) + " " + RegionText(named.region));
        Picture expected = in;
        RunStepsInRegion(expected, named.region, steps, buffers);
        PictureRowSource source(in);
        Picture got(in.width(), in.height());
        PictureRowSink sink(got);
        StreamStepsInRegion(source, named.region, steps, sink, buffers);
        EXPECT_EQ(FirstDifference(expected, got, named.region), "");
    }
}

// Concrete levels: a region of 150s and 200s inside noise that spans
// 0..255. With the inside's statistics KesAlg gives 151 and 202 (the two
// levels are the most frequent, 150 the more so), Threshold's threshold is
// 233, so both turn black, and Kontrast++ stretches 150..200 onto 0..255;
// the whole picture's would give other levels with each.
TEST(Region, WholePictureFiltersCountTheInsideOnly) {
    Picture in = test::Make(Kind::Random, {64, 48}, 3);
    const Region r{20, 10, 8, 4};
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) in.at(x, y) = x < r.x + 6 ? 150 : 200;
    struct Case {
        const char* filter;
        int low, high;
    };
    for (const Case& c : {Case{"KesAlg", 151, 202}, Case{"Threshold", 0, 0}, Case{"Kontrast++", 0, 255}}) {
        SCOPED_TRACE(c.filter);
        Picture got = in;
        PassBuffers buffers;
        const Step steps[] = {{*FilterIndexFromText(c.filter), 1}};
        RunStepsInRegion(got, r, steps, buffers);
        for (int y = 0; y < in.height(); ++y)
            for (int x = 0; x < in.width(); ++x) {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                const int want = !inside ? in.at(x, y) : in.at(x, y) == 150 ? c.low : c.high;
                ASSERT_EQ(got.at(x, y), want) << x << "," << y;
            }
    }
}

// A whole-picture filter's pass over a region of 2^20 pixels or more is
// shared out among the threads like a pass over a whole picture: its
// statistics and its level map, with the bytes of one thread.
TEST(Region, LargeWholePictureRegionsAreSharedOut) {
    const Picture in = test::Make(Kind::Random, {2048, 1024}, 9);
    const Region r{3, 1, 2040, 1020};
    for (const char* filter : {"KesAlg", "Threshold", "Kontrast++"}) {
        SCOPED_TRACE(filter);
        const Step steps[] = {{*FilterIndexFromText(filter), 1}};
        PassBuffers buffers;
        Picture one = in, many = in;
        SetThreadCount(1);
        RunStepsInRegion(one, r, steps, buffers);
        SetThreadCount(6);
        const std::size_t before = PiecesHandedOut();
        RunStepsInRegion(many, r, steps, buffers);
        EXPECT_GE(PiecesHandedOut() - before, 6u);
        EXPECT_EQ(FirstDifference(one, many, r), "");
    }
    SetThreadCount(0);
}

// A 100 x 100 region of a 16000 x 12000 picture: each pass computes the
// region grown by its reach and margins, never more than the smallest
// picture's side beyond it.
TEST(Region, PassesComputeTheRegionAndTheirReach) {
    const Region r{8000, 6000, 100, 100};
    struct Case {
        const char* filter;
        Region area;
    };
    const Case cases[] = {
        {"Blur", {7999, 5999, 102, 102}},
        {"Laplace", {7999, 5999, 103, 103}},
        {"Lighten", {8000, 6000, 100, 100}},
        {"GradientMapH", {8000, 6000, 103, 100}},
        {"GaußV", {7998, 5998, 104, 104}},
        {"Marr-Hildreth", {7994, 5994, 112, 112}},
        {"Hurst Operator", {7996, 5996, 107, 107}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassArea(CatalogueRow(*FilterIndexFromText(c.filter)), r, 16000, 12000), c.area) << c.filter;
    // Clamped to the picture, and widened to the smallest picture's side.
    EXPECT_EQ(PassArea(CatalogueRow(0), {0, 0, 1, 1}, 16000, 12000), (Region{0, 0, 16, 16}));
    EXPECT_EQ(PassArea(CatalogueRow(0), {15990, 5000, 10, 1}, 16000, 12000), (Region{15984, 4993, 16, 16}));
}

// An observer sees every pass and may stop the run between them; the
// picture then holds the passes done.
TEST(Region, ObserverStopsBetweenPasses) {
    const Picture in = test::Make(Kind::Random, {40, 30}, 9);
    const Region r{5, 5, 20, 10};
    class StopAfter : public StepObserver {
    public:
        bool BeforePass(std::size_t, int, long long done) override { return done < 2; }
    } stop;
    Picture got = in;
    PassBuffers buffers;
    const Step three[] = {{0, 3}};
    EXPECT_EQ(RunStepsInRegion(got, r, three, buffers, &stop), 2);
    Picture two = in;
    const Step twice[] = {{0, 2}};
    RunStepsInRegion(two, r, twice, buffers);
    EXPECT_EQ(got, two);
}

TEST(Region, TextAndProblems) {
    EXPECT_EQ(RegionFromText("120,80,400,300"), (Region{120, 80, 400, 300}));
    EXPECT_EQ(RegionFromText("-1,0,5,5"), (Region{-1, 0, 5, 5}));
    for (const char* bad : {"", "1,2,3", "1,2,3,4,", "1,2,3,4,5", " 1,2,3,4", "1, 2,3,4", "+1,2,3,4", "a,2,3,4",
                            "99999999999,0,1,1"})
        EXPECT_EQ(RegionFromText(bad), std::nullopt) << bad;
    EXPECT_EQ(RegionText({120, 80, 400, 300}), "120,80 400x300");
    struct Case {
        Region region;
        const char* problem;  // nullptr: none
    };
    const Case cases[] = {
        {{0, 0, 320, 200}, nullptr},
        {{319, 199, 1, 1}, nullptr},
        {{0, 0, 0, 5}, "the region 0,0 0x5 is empty: its width and height must be at least 1"},
        {{3, 3, 5, -2}, "the region 3,3 5x-2 is empty: its width and height must be at least 1"},
        {{300, 180, 40, 40},
         "the region 300,180 40x40 reaches outside the picture, which is 320 x 200: it must lie within x 0..319, y "
         "0..199"},
        {{-1, 0, 10, 10},
         "the region -1,0 10x10 reaches outside the picture, which is 320 x 200: it must lie within x 0..319, y "
         "0..199"},
        {{320, 0, 1, 1}, "the region 320,0 1x1 lies outside the picture, which is 320 x 200"},
        {{-10, 5, 10, 1}, "the region -10,5 10x1 lies outside the picture, which is 320 x 200"},
        {{2147483000, 0, 2000, 1}, "the region 2147483000,0 2000x1 lies outside the picture, which is 320 x 200"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> problem = RegionProblem(c.region, 320, 200);
        if (c.problem)
            EXPECT_EQ(problem, std::string(c.problem));
        else
            EXPECT_EQ(problem, std::nullopt) << *problem;
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RegionRowTest, ::testing::ValuesIn(test::AllRowIndices()), test::RowTestName);

}  // namespace
}  // namespace ravix
