// --region on the command line: run, batch, histogram and info give the
// core's bytes and numbers for the rectangle, in memory and streamed; a
// region that is empty or not inside the picture is a usage error naming
// the region and the picture's size.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/region.h"
#include "support/cli_process.h"
#include "support/row_pictures.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

using test::CliOptions;
using test::CliProcess;
using test::TempDir;

constexpr int kW = 321, kH = 199;

class CliRegion : public ::testing::Test {
protected:
    void SetUp() override {
        picture_ = test::Make(test::Kind::Random, {kW, kH}, 33);
        const std::string header = "P5\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n";
        input_ = dir_.Write("in.pgm", header + std::string(picture_.begin(), picture_.end()));
    }

    std::string Bytes(const std::string& path) const {
        const test::Bytes b = TempDir::Read(path);
        return {b.begin(), b.end()};
    }
    std::string Bytes(const Picture& p) const { return {p.begin(), p.end()}; }

    TempDir dir_;
    Picture picture_;
    std::string input_;
};

// Blur x 3, a script step of KesAlg, Hurst Operator: local and whole-picture
// passes over regions inside, at the right edge and of one row, the picture
// held in memory and streamed in bands (a memory budget of 1K).
TEST_F(CliRegion, RunAndBatchWriteTheCoresBytes) {
    const std::string script = dir_.Write("s.OMS", std::string("\x02\x00\x08\x00\x26\x00", 6));
    const std::vector<Step> steps = {{0, 3}, {8, 1}, {38, 1}};
    for (const Region& r : {Region{40, 30, 100, 60}, Region{280, 20, 41, 150}, Region{0, 198, 321, 1}}) {
        SCOPED_TRACE(RegionText(r));
        Picture expected = picture_;
        PassBuffers buffers;
        RunStepsInRegion(expected, r, steps, buffers);
        const std::string region = std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
                                   "," + std::to_string(r.height);
        for (const char* memory : {"1G", "1K"}) {
            SCOPED_TRACE(std::string("--memory ") + memory);
            const std::vector<std::string> stepArgs = {"--filter", "Blur", "--times",  "3",   "--script",
                                                       script,     "--region", region, "--memory", memory};
            CliProcess run;
            std::vector<std::string> args = {"run", input_, "-o", dir_.Path("out.raw")};
            args.insert(args.end(), stepArgs.begin(), stepArgs.end());
            ASSERT_EQ(test::RunCli(run, args), 0) << run.Stderr();
            EXPECT_EQ(Bytes(dir_.Path("out.raw")), Bytes(expected));

            CliProcess batch;
            args = {"batch", input_, "-o", dir_.Path(std::string("batch") + memory), "--format", "raw", "--quiet"};
            args.insert(args.end(), stepArgs.begin(), stepArgs.end());
            ASSERT_EQ(test::RunCli(batch, args), 0) << batch.Stderr();
            EXPECT_EQ(Bytes(dir_.Path(std::string("batch") + memory + "/in.raw")), Bytes(expected));
        }
    }
}

// Every filter of the row table, by its list name, one pass over a region
// that touches no edge and one that touches the right and bottom edges, and
// three passes for a local and a whole-picture filter of each reach.
TEST_F(CliRegion, EveryFilterWritesTheCoresBytes) {
    const Region regions[] = {{40, 30, 100, 60}, {250, 140, 71, 59}};
    for (const FilterRow& row : FilterRows()) {
        const std::vector<int> times =
            row.index == 0 || row.index == 8 || row.index == 27 || row.index == 33 ? std::vector<int>{1, 3}
                                                                                : std::vector<int>{1};
        for (const Region& r : regions)
            for (int n : times) {
                SCOPED_TRACE(std::string(row.listName) + " x " + std::to_string(n) + " in " + RegionText(r));
                Picture expected = picture_;
                PassBuffers buffers;
                const Step step{row.index, n};
                RunStepsInRegion(expected, r, {&step, 1}, buffers);
                const std::string region = std::to_string(r.x) + "," + std::to_string(r.y) + "," +
                                           std::to_string(r.width) + "," + std::to_string(r.height);
                CliProcess run;
                ASSERT_EQ(test::RunCli(run, {"run", input_, "-o", dir_.Path("out.raw"), "--filter", row.listName,
                                             "--times", std::to_string(n), "--region", region}),
                          0)
                    << run.Stderr();
                EXPECT_EQ(Bytes(dir_.Path("out.raw")), Bytes(expected));
            }
    }
}

// The counts and levels of the region, the picture held in memory and
// streamed in bands (RAVIX_MEMORY below the picture's needs).
TEST_F(CliRegion, HistogramAndInfoMeasureTheRegion) {
    const Region r{17, 150, 300, 49};
    const std::array<std::int32_t, 256> counts = HistogramCountsIn(picture_, r);
    std::string histogram;
    for (int v = 0; v < 256; ++v) histogram += std::to_string(v) + "\t" + std::to_string(counts[v]) + "\n";
    int lo = 255, hi = 0;
    long long sum = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            lo = std::min<int>(lo, picture_.at(x, y)), hi = std::max<int>(hi, picture_.at(x, y));
            sum += picture_.at(x, y);
        }
    const long long n = static_cast<long long>(r.width) * r.height, hundredths = (sum * 200 + n) / (2 * n);
    char mean[32];
    std::snprintf(mean, sizeof mean, "%lld.%02lld", hundredths / 100, hundredths % 100);
    const std::string info = input_ + "\tpgm\t321\t199\t" + std::to_string(lo) + "\t" + std::to_string(hi) + "\t" +
                             mean + "\n";
    // The region's statistics are those of a picture of its pixels alone.
    std::string crop = "P5\n" + std::to_string(r.width) + " " + std::to_string(r.height) + "\n255\n";
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) crop += static_cast<char>(picture_.at(x, y));
    const std::string cropPath = dir_.Write("crop.pgm", crop);
    CliProcess cropStats;
    ASSERT_EQ(test::RunCli(cropStats, {"info", "--stats", cropPath}), 0) << cropStats.Stderr();
    const std::string cropLine = cropStats.Stdout();
    const std::string statsTail = cropLine.substr(cropLine.find("\t300\t49\t") + 8);
    for (const char* memory : {"", "1K"}) {
        SCOPED_TRACE(std::string("RAVIX_MEMORY=") + memory);
        CliOptions options;
        if (*memory) options.env = {{"RAVIX_MEMORY", memory}};
        CliProcess s;
        ASSERT_EQ(test::RunCli(s, {"info", "--stats", input_, "--region", "17,150,300,49"}, options), 0) << s.Stderr();
        EXPECT_EQ(s.Stdout(), input_ + "\tpgm\t321\t199\t" + statsTail);
        CliProcess h;
        ASSERT_EQ(test::RunCli(h, {"histogram", input_, "--region", "17,150,300,49"}, options), 0) << h.Stderr();
        EXPECT_EQ(h.Stdout(), histogram);
        CliProcess i;
        ASSERT_EQ(test::RunCli(i, {"info", input_, "--region", "17,150,300,49"}, options), 0) << i.Stderr();
        EXPECT_EQ(i.Stdout(), info);
    }
}

TEST_F(CliRegion, BadRegionsAreUsageErrors) {
    const std::string out = dir_.Path("out.raw");
    // Wider than a picture in memory may be: streamed whatever the budget.
    const std::string wide = dir_.Write("wide.pgm", "P5\n40000 16\n255\n" + std::string(40000 * 16, '\x40'));
    const std::string outside = ": the region 300,180 40x40 reaches outside the picture, which is 321 x 199: it must "
                                "lie within x 0..320, y 0..198\n";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string message;  // the whole first line of standard error
    };
    const Case cases[] = {
        {{"run", input_, "-o", out, "--filter", "Blur", "--region", "300,180,40,40"}, 2,
         "ravix-cli run: --region: " + input_ + outside},
        {{"run", input_, "-o", out, "--region", "400,0,5,5"}, 2,
         "ravix-cli run: --region: " + input_ + ": the region 400,0 5x5 lies outside the picture, which is 321 x 199\n"},
        {{"run", input_, "-o", out, "--region", "-1,0,5,5"}, 2,
         "ravix-cli run: --region: " + input_ +
             ": the region -1,0 5x5 reaches outside the picture, which is 321 x 199: it must lie within x 0..320, y "
             "0..198\n"},
        {{"run", input_, "-o", out, "--region", "5,5,0,3"}, 2,
         "ravix-cli run: --region: the region 5,5 0x3 is empty: its width and height must be at least 1\n"},
        {{"run", input_, "-o", out, "--region", "5,5,3"}, 2,
         "ravix-cli run: --region: '5,5,3' is not X,Y,W,H (four whole numbers, e.g. 120,80,400,300)\n"},
        {{"histogram", input_, "--region", "300,180,40,40"}, 2, "ravix-cli histogram: --region: " + input_ + outside},
        {{"info", input_, "--region", "300,180,40,40"}, 2, "ravix-cli info: --region: " + input_ + outside},
        // Each picture of a batch has its own size: one it does not fit fails, the others go on.
        {{"batch", input_, "-o", dir_.Path("b"), "--quiet", "--region", "300,180,40,40"}, 1,
         "failed " + input_ + ": the region 300,180 40x40 reaches outside the picture, which is 321 x 199: it must "
                              "lie within x 0..320, y 0..198\n"},
        // Streamed, the size comes from the header.
        {{"run", input_, "-o", out, "--memory", "1K", "--filter", "Blur", "--region", "300,180,40,40"}, 2,
         "ravix-cli run: --region: " + input_ + outside},
        {{"batch", input_, "-o", dir_.Path("b"), "--quiet", "--memory", "1K", "--format", "raw", "--region",
          "300,180,40,40"},
         1,
         "failed " + input_ + ": the region 300,180 40x40 reaches outside the picture, which is 321 x 199: it must "
                              "lie within x 0..320, y 0..198\n"},
        // A region whose crop cannot be held in memory.
        {{"run", wide, "-o", out, "--filter", "Blur", "--region", "1,0,39999,16"}, 1,
         "ravix-cli run: " + wide +
             ": the region 1,0 39999x16 and the filters' reach around it (40000 x 16) are too large to hold in "
             "memory: picture size 40000 x 16 is not supported: width and height must be 16 to 32768 pixels\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, c.args), c.exit);
        const std::string err = p.Stderr();
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message) << err;
        if (c.exit == 2) {
            EXPECT_NE(err.find("usage: ravix-cli " + c.args[0]), std::string::npos) << err;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace ravix
