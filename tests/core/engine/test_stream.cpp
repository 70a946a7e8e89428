// Steps run as a pipeline over row bands give the bytes of the steps run
// over the whole picture in memory: every row of the catalogue, bands of a
// few rows on small pictures, and scripts that mix whole-picture and local
// steps (which take several sweeps over the source).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/stream.h"

namespace ravix {
namespace {

Picture Noise(int w, int h, unsigned seed) {
    Picture p(w, h);
    std::mt19937 rng(seed);
    // A slope under the noise, so the level counts are uneven and KesAlg's
    // order depends on every row.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint8_t>((x + 2 * y) / 3 + (rng() % 48));
    return p;
}

Picture InMemory(const Picture& in, std::span<const Step> steps) {
    Picture out = in;
    PassBuffers buffers;
    RunSteps(out, steps, buffers);
    return out;
}

struct Streamed {
    Picture picture;
    int sweeps;
};

// Rows kept in memory, counting the places made and those alive at once.
class MemoryStore : public RowStore {
public:
    int made = 0, alive = 0, mostAlive = 0;

    std::unique_ptr<StoredRows> Make(int width, int height) override {
        ++made;
        mostAlive = std::max(mostAlive, ++alive);
        return std::make_unique<Rows>(*this, width, height);
    }

private:
    class Rows : public StoredRows {
    public:
        Rows(MemoryStore& store, int w, int h) : store_(store), picture_(w, h), sink_(picture_), source_(picture_) {}
        ~Rows() override { --store_.alive; }
        void Write(const std::uint8_t* rows, int count) override { sink_.Write(rows, count); }
        RowSource& ReadBack() override { return source_; }

    private:
        MemoryStore& store_;
        Picture picture_;
        PictureRowSink sink_;
        PictureRowSource source_;
    };
};

Streamed Stream(const Picture& in, std::span<const Step> steps, int bandRows, RowStore* store = nullptr) {
    Picture out(in.width(), in.height());
    PictureRowSource source(in);
    PictureRowSink sink(out);
    const int sweeps = StreamSteps(source, steps, sink, StreamSettings{bandRows, store});
    return {out, sweeps};
}

std::string FirstDifference(const Picture& expected, const Picture& got) {
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (expected.at(x, y) != got.at(x, y))
                return "(" + std::to_string(x) + "," + std::to_string(y) + "): in memory " +
                       std::to_string(expected.at(x, y)) + ", streamed " + std::to_string(got.at(x, y));
    return {};
}

struct Case {
    int width, height, bandRows;
};
// The smallest picture, odd sizes with one-row and seven-row bands (more
// rows of context than of band), 320 x 200 with bands from the width, and
// bands of 40 rows that two threads share in parts of 16.
constexpr Case kCases[] = {{16, 16, 1}, {37, 41, 1}, {53, 29, 7}, {320, 200, 5}, {320, 200, 0}, {320, 200, 40}};

class StreamRowTest : public ::testing::TestWithParam<unsigned> {
protected:
    void TearDown() override {
        SetThreadCount(0);
        SetBanding(DefaultBanding());
    }
};

TEST_P(StreamRowTest, BandsGiveTheBytesOfThePictureInMemory) {
    const Step steps[] = {{GetParam(), 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", bands of " +
                     std::to_string(c.bandRows));
        const Picture in = Noise(c.width, c.height, GetParam() * 131u + c.width);
        const Picture expected = InMemory(in, steps);
        SetThreadCount(1);
        EXPECT_EQ(FirstDifference(expected, Stream(in, steps, c.bandRows).picture), "");
        // Windows shared among two threads in 16-row bands as well.
        SetThreadCount(2);
        SetBanding(Banding{0, 16});
        EXPECT_EQ(FirstDifference(expected, Stream(in, steps, c.bandRows).picture), "");
        SetThreadCount(0);
        SetBanding(DefaultBanding());
    }
}

std::vector<unsigned> AllRows() {
    std::vector<unsigned> rows;
    for (const FilterRow& row : FilterRows()) rows.push_back(row.index);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, StreamRowTest, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                             std::string name;
                             for (char c : std::string(CatalogueRow(info.param).listName))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

unsigned Index(const char* name) { return *FilterIndexFromText(name); }

struct Script {
    const char* name;
    std::vector<Step> steps;
    int sweeps;  // over the source
    // With a store: sweeps over the source, and the inputs of whole-picture
    // passes kept (those after local passes).
    int storedSweeps, kept;
};

TEST(StreamScripts, MixedScriptsGiveTheBytesOfThePictureInMemory) {
    const unsigned blur = Index("Blur"), gauss = Index("Gaußfilter"), kes = Index("KesAlg"),
                   thres = Index("Threshold"), kontrast = Index("Kontrast++"), lighten = Index("Lighten"),
                   laplace = Index("Laplace"), hurst = Index("Hurst Operator"), region = Index("RegionGrow");
    const Script scripts[] = {
        {"local only", {{blur, 1}, {gauss, 2}, {laplace, 1}}, 1, 1, 0},
        // Level tables alone are applied again rather than kept.
        {"whole picture first", {{kes, 1}, {blur, 1}}, 2, 2, 0},
        {"whole picture last", {{blur, 1}, {gauss, 1}, {kes, 1}}, 2, 1, 1},
        // Pointwise passes carry the counts: one sweep settles them all.
        {"whole-picture run", {{gauss, 1}, {kes, 3}, {lighten, 2}, {kontrast, 1}, {thres, 1}}, 2, 1, 1},
        // The third sweep reads the rows the second kept, and keeps its own.
        {"mixed", {{kes, 1}, {blur, 2}, {kontrast, 1}, {hurst, 1}, {region, 1}, {kes, 2}, {laplace, 1}}, 4, 2, 2},
        {"RegionGrow alone", {{region, 3}}, 1, 1, 0},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        const Picture in = Noise(97, 83, 7);
        const Picture expected = InMemory(in, script.steps);
        for (int bandRows : {1, 6, 0}) {
            SCOPED_TRACE("bands of " + std::to_string(bandRows));
            const Streamed got = Stream(in, script.steps, bandRows);
            EXPECT_EQ(FirstDifference(expected, got.picture), "");
            EXPECT_EQ(got.sweeps, script.sweeps);
            MemoryStore store;
            const Streamed stored = Stream(in, script.steps, bandRows, &store);
            EXPECT_EQ(FirstDifference(expected, stored.picture), "");
            EXPECT_EQ(stored.sweeps, script.storedSweeps);
            EXPECT_EQ(store.made, script.kept);
            // Rows read through are given up before the next ones are kept.
            EXPECT_LE(store.mostAlive, 2);
            EXPECT_EQ(store.alive, 0);
        }
    }
}

}  // namespace
}  // namespace ravix

namespace ravix {
namespace {

// Rows of a picture that fail from row `failAt` on.
class FailingSource : public PictureRowSource {
public:
    FailingSource(const Picture& p, int failAt) : PictureRowSource(p), failAt_(failAt) {}
    void Restart() override {
        PictureRowSource::Restart();
        next_ = 0;
    }
    void Read(std::uint8_t* rows, int count) override {
        if (next_ + count > failAt_) throw std::runtime_error("cut short");
        PictureRowSource::Read(rows, count);
        next_ += count;
    }

private:
    int failAt_, next_ = 0;
};

// Read ahead, the rows come in order in any counts, again from the top
// after Restart; a failure reaches the reader, and a stream over it gives
// the bytes of the stream over the rows themselves.
TEST(ReadAhead, GivesTheSourcesRowsAndFailures) {
    const Picture in = Noise(5000, 900, 3);  // several bands of read-ahead
    FailingSource whole(in, in.height());
    ReadAheadSource ahead(whole);
    for (int sweep = 0; sweep < 2; ++sweep) {
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(in.width()) * 311);
        for (int y = 0; y < in.height(); y += 311) {
            const int n = std::min(311, in.height() - y);
            ahead.Read(rows.data(), n);
            ASSERT_TRUE(std::equal(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n) * in.width(), in.row(y)))
                << "sweep " << sweep << ", row " << y;
        }
        ahead.Restart();
    }
    FailingSource failing(in, 700);
    ReadAheadSource failingAhead(failing);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(in.width()) * in.height());
    EXPECT_THROW(failingAhead.Read(rows.data(), in.height()), std::runtime_error);

    const Step steps[] = {{Index("Blur"), 2}, {Index("Gaußfilter"), 1}, {Index("KesAlg"), 1}};
    Picture out(in.width(), in.height());
    PictureRowSink sink(out);
    ReadAheadSource again(whole);
    whole.Restart();
    StreamSteps(again, steps, sink);
    EXPECT_EQ(FirstDifference(InMemory(in, steps), out), "");
}

}  // namespace
}  // namespace ravix
