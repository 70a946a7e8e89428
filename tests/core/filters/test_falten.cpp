/*
 * Runs seven Falten filters, fast and reference alike, on pictures simple enough to work out by
 * hand: a flat one, a single bright pixel, a vertical edge, and bright pixels in the last column
 * and row. Each result is stored at the upper left corner of a 4 x 4 window, so the last three
 * columns and rows keep their input. A response loses its sign and keeps only its low byte, which
 * is why 2 x 255 = 510 is expected as 254. One table joins names, catalogue indexes and routines;
 * the tests draw on it, and the last one ties it to the catalogue.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "support/filter_routines.h"
#include "support/picture_expect.h"

namespace ravix {
namespace {

// The routines this file runs directly.
const FilterRoutine FaltenH = test::Fast("FaltenH");
const FilterRoutine FaltenHReference = test::Reference("FaltenH");
const FilterRoutine FaltenV = test::Fast("FaltenV");
const FilterRoutine FaltenVReference = test::Reference("FaltenV");
const FilterRoutine FaltenM = test::Fast("FaltenM");
const FilterRoutine FaltenMReference = test::Reference("FaltenM");
const FilterRoutine FaltenMed1 = test::Fast("FaltenMed1");
const FilterRoutine FaltenMed1Reference = test::Reference("FaltenMed1");
const FilterRoutine FaltenMed2 = test::Fast("FaltenMed2");
const FilterRoutine FaltenMed2Reference = test::Reference("FaltenMed2");
const FilterRoutine FaltenMedM = test::Fast("FaltenMedM");
const FilterRoutine FaltenMedMReference = test::Reference("FaltenMedM");
const FilterRoutine FaltenAllDir = test::Fast("FaltenAllDir");
const FilterRoutine FaltenAllDirReference = test::Reference("FaltenAllDir");

using test::After;
using test::At;

struct Falten {
    const char* name;
    // Row number in the filter catalogue, which has to agree with the name; the numbers used here
    // skip 21.
    unsigned index;
    FilterRoutine routine;
    FilterRoutine reference;
};

const std::vector<Falten>& AllFalten() {
    // Built on the first call, which comes from a running test, so the routine constants above are
    // already initialised when they are copied in.
    static const std::vector<Falten> all = {
        {"FaltenH", 15, FaltenH, FaltenHReference},
        {"FaltenV", 16, FaltenV, FaltenVReference},
        {"FaltenM", 17, FaltenM, FaltenMReference},
        {"FaltenMed1", 18, FaltenMed1, FaltenMed1Reference},
        {"FaltenMed2", 19, FaltenMed2, FaltenMed2Reference},
        {"FaltenMedM", 20, FaltenMedM, FaltenMedMReference},
        {"FaltenAllDir", 22, FaltenAllDir, FaltenAllDirReference},
    };
    return all;
}

const Falten& Named(std::string_view name) {
    for (const Falten& f : AllFalten())
        if (name == f.name) return f;
    // A misspelt name in a case table ends the test with an exception instead of quietly dropping
    // the case.
    throw std::invalid_argument("no such filter");
}

// Every hand-checked case holds for the fast routine and the plain reference.
std::vector<std::pair<const char*, FilterRoutine>> BothOf(const Falten& f) {
    return {{"fast", f.routine}, {"reference", f.reference}};
}

TEST(Falten, UniformPictureGivesZeroAndKeepsTheBorder) {
    PictureBuffer in{};
    in.fill(77);
    for (const Falten& f : AllFalten())
        for (const auto& [kind, routine] : BothOf(f)) {
            const PictureBuffer out = After(routine, in);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // A window at corner (316, 196) reaches column 319 and row 199. The weights
                    // cancel on a flat picture, so 77 turns to 0 wherever a window fits.
                    const int want = (x <= 316 && y <= 196) ? 0 : 77;
                    ASSERT_EQ(At(out, x, y), want) << f.name << " " << kind << " at " << x << "," << y;
                }
        }
}

struct Spot {
    int x, y, v;
};

TEST(Falten, SinglePixelLandsUpAndLeftOfIt) {
    // Each spot shows one weight: the pixel at (100, 100) is column 2, row 2 of the window at (98,
    // 98), and column 1, row 1 of the one at (99, 99).
    const std::vector<Spot> hv = {{98, 98, 255}, {99, 98, 255}, {98, 99, 255}, {99, 99, 255}};
    // Here the horizontal and vertical responses are added without their signs: 255 + 255 = 510,
    // and 510 - 256 leaves 254.
    const std::vector<Spot> hvSum = {{98, 98, 254}, {99, 98, 254}, {98, 99, 254}, {99, 99, 254}};
    // FaltenAllDir expects the sum of the H, V, Med1 and Med2 responses. At (99, 98) each gives
    // 255, so 1020 - 768 = 252; at (97, 97) only Med1 answers, with 510, giving 254.
    const std::vector<std::pair<const char*, std::vector<Spot>>> cases = {
        {"FaltenH", hv},
        {"FaltenV", hv},
        {"FaltenM", hvSum},
        {"FaltenMed1", {{97, 97, 254}, {99, 99, 254}, {98, 97, 255}, {97, 98, 255}, {99, 98, 255}, {98, 99, 255}}},
        {"FaltenMed2", {{99, 97, 254}, {97, 99, 254}, {98, 97, 255}, {97, 98, 255}, {99, 98, 255}, {98, 99, 255}}},
        {"FaltenMedM",
         {{97, 97, 254}, {98, 97, 254}, {99, 97, 254}, {97, 98, 254}, {99, 98, 254}, {97, 99, 254}, {98, 99, 254},
          {99, 99, 254}}},
        {"FaltenAllDir",
         {{99, 98, 252}, {98, 99, 252}, {99, 99, 252}, {97, 97, 254}, {98, 97, 254}, {99, 97, 254}, {97, 98, 254},
          {98, 98, 254}, {97, 99, 254}}},
    };
    PictureBuffer in{};
    At(in, 100, 100) = 255;
    for (const auto& [name, spots] : cases)
        for (const auto& [kind, routine] : BothOf(Named(name))) {
            const PictureBuffer out = After(routine, in);
            // Zero is right for the border too, since the input is 0 there and stays as it was.
            PictureBuffer want{};
            for (const Spot& s : spots) At(want, s.x, s.y) = static_cast<std::uint8_t>(s.v);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(At(out, x, y), At(want, x, y)) << name << " " << kind << " at " << x << "," << y;
        }
}

// 255 on one side of the line between columns 159 and 160, 0 on the other.
PictureBuffer VerticalEdge(bool brightRight) {
    PictureBuffer p{};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) At(p, x, y) = ((x >= 160) == brightRight) ? 255 : 0;
    return p;
}

TEST(Falten, VerticalEdge) {
    struct Case {
        const char* name;
        bool brightRight;
        std::vector<std::pair<int, int>> columns;  // (column, value); 0 elsewhere
    };
    // From corner 158 the window's columns 1 and 2 are 159 and 160, on either side of the edge.
    // FaltenH weighs two rows there, so the sum is 510 or -510 and both directions give 254. For
    // FaltenAllDir the sizes add up to 6 x 255 = 1530 at 157 and 8 x 255 = 2040 at 158, whose low
    // bytes are 250 and 248.
    const std::vector<Case> cases = {
        {"FaltenH", true, {{158, 254}}},
        {"FaltenH", false, {{158, 254}}},
        {"FaltenAllDir", true, {{157, 250}, {158, 248}}},
    };
    for (const Case& c : cases)
        for (const auto& [kind, routine] : BothOf(Named(c.name))) {
            const PictureBuffer before = VerticalEdge(c.brightRight);
            const PictureBuffer out = After(routine, before);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    int want = 0;
                    for (auto [col, v] : c.columns)
                        if (x == col) want = v;
                    // This has to come after the column lookup: below row 196 columns 157 and 158
                    // also keep their input and show no response.
                    if (x > 316 || y > 196) want = At(before, x, y);
                    ASSERT_EQ(At(out, x, y), want)
                        << c.name << " " << kind << " at " << x << "," << y << " brightRight " << c.brightRight;
                }
        }
}

// 17 x 16, all 0 but 255 at (16, 10) in the last column and at (5, 15) in
// the last row: the window still reaches them from corners x <= 13, y <= 12,
// and nothing reaches past the edges.
TEST(Falten, WindowReachesTheLastColumnAndRowOfAnySize) {
    const std::vector<Spot> none;
    // Med1 and Med2 added: at (13, 8) each gives 255, at (13, 7) only Med1 answers with 510, and
    // at (13, 9) only Med2 does, so all of them end as 254.
    const std::vector<Spot> diagonalSum = {{13, 7, 254}, {13, 8, 254}, {13, 9, 254},
                                           {2, 12, 254}, {3, 12, 254}, {4, 12, 254}};
    const std::vector<std::pair<const char*, std::vector<Spot>>> cases = {
        // The horizontal and vertical kernels weigh neither column 3 nor row 3 of the window.
        {"FaltenH", none},
        {"FaltenV", none},
        {"FaltenM", none},
        // (16, 10) from corner x 13: weight -1 at row 2 (y 8), -2 at row 3 (y 7);
        // (5, 15) from corner y 12: weight -1 at column 2 (x 3), -2 at column 3 (x 2).
        {"FaltenMed1", {{13, 8, 255}, {13, 7, 254}, {3, 12, 255}, {2, 12, 254}}},
        // (16, 10): -2 at row 1 (y 9), -1 at row 2 (y 8); (5, 15): 2 at column 1 (x 4), 1 at column 2 (x 3).
        {"FaltenMed2", {{13, 9, 254}, {13, 8, 255}, {4, 12, 254}, {3, 12, 255}}},
        {"FaltenMedM", diagonalSum},
        {"FaltenAllDir", diagonalSum},
    };
    Picture in(17, 16);
    in.at(16, 10) = 255;
    in.at(5, 15) = 255;
    FilterScratch scratch;
    for (const auto& [name, spots] : cases)
        for (const auto& [kind, routine] : BothOf(Named(name))) {
            // Starting from the input keeps the two 255s in the border; only the corners where a
            // window fits, x up to 17 - 4 and y up to 16 - 4, are cleared before the spots go in.
            Picture want = in;
            for (int y = 0; y <= 12; ++y)
                for (int x = 0; x <= 13; ++x) want.at(x, y) = 0;
            for (const Spot& s : spots) want.at(s.x, s.y) = static_cast<std::uint8_t>(s.v);
            // The output starts as a copy because the border pixels compared below come from it,
            // not from the routine.
            Picture out = in;
            routine(in, out, scratch);
            for (int y = 0; y < in.height(); ++y)
                for (int x = 0; x < in.width(); ++x)
                    ASSERT_EQ(out.at(x, y), want.at(x, y)) << name << " " << kind << " at " << x << "," << y;
        }
}

TEST(Falten, CatalogueWiring) {
    for (const Falten& f : AllFalten()) {
        SCOPED_TRACE(f.name);
        // The routines themselves are compared, not their results, so the cases above are known to
        // exercise what the catalogue holds at this index.
        EXPECT_EQ(CatalogueRow(f.index).fast, f.routine);
        EXPECT_EQ(CatalogueRow(f.index).reference, f.reference);
        EXPECT_STREQ(FilterName(f.index).c_str(), f.name);
    }
}

}  // namespace
}  // namespace ravix
