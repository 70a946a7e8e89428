// Every row of every instruction-set build's table this CPU runs: the fast
// routine gives the plain reference's bytes on pictures of many sizes and
// kinds, on one thread (whole, and in bands of a few rows in place) and on
// two in bands of a few rows, and writes only inside its margins; a large
// picture's pass is shared out among the threads; every table agrees with
// the portable one on all but its routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/picture/cpu_target.h"
#include "core/engine/passes.h"
#include "core/engine/stream.h"
#include "core/picture/parallel.h"
#include "support/row_pictures.h"

namespace ravix {
namespace {

using test::Kind;
using test::KindName;
using test::kKinds;
using test::kSizes;
using test::Make;
using test::Size;

// The first pixel where a and b differ, as text; empty when equal.
std::string FirstDifference(const Picture& a, const Picture& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return "(" + std::to_string(x) + "," + std::to_string(y) + "): reference " +
                       std::to_string(a.at(x, y)) + ", fast " + std::to_string(b.at(x, y));
    return {};
}

// A pixel outside the written margins that changed, as text; empty when none.
std::string ChangedOutside(const Picture& before, const Picture& after, Margins m) {
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            const bool inside = x >= m.left && x < before.width() - m.right && y >= m.top && y < before.height() - m.bottom;
            if (!inside && before.at(x, y) != after.at(x, y))
                return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return {};
}

// One way to run a pass: the instruction-set build, the threads, and the
// banding (16-row bands from any size on, so even small pictures split).
struct PassRun {
    CpuTarget target;
    int threads;
    Banding banding;
    std::string name;
};

std::vector<PassRun> Runs() {
    std::vector<PassRun> runs;
    for (CpuTarget target : AvailableCpuTargets()) {
        const std::string name = CpuTargetName(target);
        runs.push_back({target, 1, DefaultBanding(), name + ", one thread"});
        runs.push_back({target, 1, Banding{0, 16}, name + ", one thread, 16-row bands in place"});
        runs.push_back({target, 2, Banding{0, 16}, name + ", two threads, 16-row bands"});
    }
    runs.push_back({AvailableCpuTargets().back(), 2, Banding{0, 0}, "two threads, bands by width"});
    return runs;
}

class FilterRowTest : public ::testing::TestWithParam<unsigned> {
protected:
    void TearDown() override {
        SetCpuTarget(AvailableCpuTargets().back());
        SetThreadCount(0);
        SetBanding(DefaultBanding());
    }
};

TEST_P(FilterRowTest, FastEqualsReferenceAndWritesOnlyItsArea) {
    const FilterRow& row = FilterRowsFor(CpuTarget::Baseline)[GetParam()];
    if (!row.fast) GTEST_SKIP() << "runs nothing";
    ASSERT_NE(row.reference, nullptr);
    ASSERT_NE(row.reference, row.fast) << "a fast routine needs its own plain reference";
    FilterScratch scratch;
    Picture input;
    for (Size size : kSizes)
        for (Kind kind : kKinds) {
            if (size.width * size.height > 1'000'000 && kind != Kind::Random) continue;
            SCOPED_TRACE(std::string(KindName(kind)) + " " + std::to_string(size.width) + " x " +
                         std::to_string(size.height));
            const Picture in = Make(kind, size, GetParam() * 7919u + static_cast<unsigned>(size.width));
            Picture expected = in;
            row.reference(in, expected, scratch);
            for (const PassRun& run : Runs()) {
                SCOPED_TRACE(run.name);
                ASSERT_TRUE(SetCpuTarget(run.target));
                SetThreadCount(run.threads);
                SetBanding(run.banding);
                const FilterRow& targetRow = FilterRowsFor(run.target)[GetParam()];
                // Twice through the same scratch and input buffers, as a worker runs passes.
                for (int pass = 0; pass < 2; ++pass) {
                    Picture fast = in;
                    RunPass(targetRow, fast, input, scratch);
                    ASSERT_EQ(FirstDifference(expected, fast), "");
                }
            }
            EXPECT_EQ(ChangedOutside(in, expected, row.written), "");
        }
}

// Narrow pictures taller than a picture in memory may be are streamed, and
// a streamed window (or a banded pass over one) is then taller than that
// too: on one thread and on several, in bands from the width and in small
// bands, the passes over a band and the streamed run give the reference's bytes.
TEST_P(FilterRowTest, NarrowTallPicturesInBandsAndStreamed) {
    const FilterRow& row = CatalogueRow(GetParam());
    if (!row.fast) GTEST_SKIP() << "runs nothing";
    constexpr Size kTall[] = {{16, kMaxSide + 1}, {100, 33000}, {128, kMaxSide + 7}};
    struct Threads {
        int count;
        Banding banding;
    };
    const Threads kThreads[] = {{1, DefaultBanding()}, {3, DefaultBanding()}, {4, Banding{0, 0}}};
    FilterScratch scratch;
    Picture input;
    for (Size size : kTall) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Picture in = Picture::Band(size.width, size.height);
        std::mt19937 rng(GetParam() + static_cast<unsigned>(size.width));
        for (std::uint8_t& v : in) v = static_cast<std::uint8_t>(rng() & 255);
        Picture expected = in;
        row.reference(in, expected, scratch);
        for (const Threads& threads : kThreads) {
            SCOPED_TRACE(std::to_string(threads.count) + " threads, min pixels " +
                         std::to_string(threads.banding.minPixels));
            SetThreadCount(threads.count);
            SetBanding(threads.banding);
            Picture banded = in;
            RunPass(row, banded, input, scratch);
            ASSERT_EQ(FirstDifference(expected, banded), "");
            Picture streamed = Picture::Band(size.width, size.height);
            PictureRowSource source(in);
            PictureRowSink sink(streamed);
            const Step step{GetParam(), 1};
            StreamSteps(source, std::span(&step, 1), sink);
            ASSERT_EQ(FirstDifference(expected, streamed), "");
        }
    }
}

// A pass over a picture of 2^20 pixels or more hands its bands to the
// threads: on 15 threads a 4096 x 4096 picture in at least 15 bands, and
// the pointwise and whole-picture passes, in runs of pixels, a 32768 x 32
// picture too (two bands of rows would hold it); the bytes are those of
// one thread, which hands nothing out.
TEST_P(FilterRowTest, LargePicturesShareTheirBandsOut) {
    const FilterRow& row = CatalogueRow(GetParam());
    if (!row.fast) GTEST_SKIP() << "runs nothing";
    std::vector<Size> sizes{{4096, 4096}};
    if (row.pointwise || row.wholePicture) sizes.push_back({kMaxSide, 32});
    FilterScratch scratch;
    Picture input;
    for (Size size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        Picture in(size.width, size.height);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<std::uint8_t>((i % 4099) * 7 + (i * 2654435761u >> 28));
        Picture one = in, many = in;
        SetThreadCount(1);
        const std::size_t before = PiecesHandedOut();
        RunPass(row, one, input, scratch);
        EXPECT_EQ(PiecesHandedOut(), before) << "one thread";
        SetThreadCount(15);
        const std::size_t start = PiecesHandedOut();
        RunPass(row, many, input, scratch);
        EXPECT_GE(PiecesHandedOut() - start, 15u) << "15 threads";
        if (std::memcmp(one.data(), many.data(), one.size()) != 0) ADD_FAILURE() << FirstDifference(one, many);
    }
}

// The tables differ only in their tuned routines and level maps: the
// references are the portable build's, compiled once, and everything else
// is the same text and numbers; the active table is the active target's.
TEST_P(FilterRowTest, EveryTargetsRowMatchesThePortableOne) {
    const FilterRow& base = FilterRowsFor(CpuTarget::Baseline)[GetParam()];
    for (CpuTarget target : AvailableCpuTargets()) {
        SCOPED_TRACE(CpuTargetName(target));
        const std::span<const FilterRow> rows = FilterRowsFor(target);
        ASSERT_EQ(rows.size(), kFilterCount);
        const FilterRow& row = rows[GetParam()];
        EXPECT_EQ(row.index, GetParam());
        EXPECT_STREQ(row.listName, base.listName);
        EXPECT_EQ(row.reference, base.reference);
        EXPECT_EQ(row.fast == nullptr, base.fast == nullptr);
        EXPECT_EQ(row.levelMap.fromCounts == nullptr, base.levelMap.fromCounts == nullptr);
        EXPECT_EQ(row.levelMap.fromRange == nullptr, base.levelMap.fromRange == nullptr);
        EXPECT_EQ(row.reachAbove, base.reachAbove);
        EXPECT_EQ(row.reachBelow, base.reachBelow);
        EXPECT_EQ(std::memcmp(&row.written, &base.written, sizeof row.written), 0);
        EXPECT_EQ(row.wholePicture, base.wholePicture);
        EXPECT_EQ(row.pointwise, base.pointwise);
        EXPECT_STREQ(row.description, base.description);
        ASSERT_TRUE(SetCpuTarget(target));
        EXPECT_EQ(&CatalogueRow(GetParam()), &row);
    }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, FilterRowTest, ::testing::ValuesIn(test::AllRowIndices()), test::RowTestName);

}  // namespace
}  // namespace ravix
