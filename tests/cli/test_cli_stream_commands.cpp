// batch, info, histogram and profile stream a PGM that does not fit the
// memory budget: the same files and lines as in memory, and pictures beyond
// the in-memory limits are worked on instead of refused.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

Bytes PgmHeader(long long w, long long h, int maxval) {
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    return Bytes(header.begin(), header.end());
}

// Noise over a slope, so every level and every filter has work.
Bytes Pgm(int w, int h, int maxval, unsigned seed) {
    Bytes b = PgmHeader(w, h, maxval);
    std::mt19937 rng(seed);
    for (long long i = 0; i < static_cast<long long>(w) * h; ++i) {
        const int v = static_cast<int>((i % w + 2 * (i / w)) / 3 + rng() % 60) % (maxval + 1);
        if (maxval > 255) b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v & 255));
    }
    return b;
}

// Columns of 10 and 20 in turn (the first 10): wider than any picture in
// memory may be, with levels known without the program.
Bytes Stripes(int w, int h) {
    Bytes b = PgmHeader(w, h, 255);
    for (long long i = 0; i < static_cast<long long>(w) * h; ++i) b.push_back(i % w % 2 ? 20 : 10);
    return b;
}

class CliStreamCommands : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    void Write(const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        dir_.Write(name, bytes);
    }
    Bytes Read(const std::string& name) const { return test::TempDir::Read(Path(name)); }

    // The exit status; "" as the budget leaves RAVIX_MEMORY unset.
    int Cli(const std::vector<std::string>& args, const std::string& budget = "") {
        process_ = std::make_unique<test::CliProcess>();
        test::CliOptions options;
        if (!budget.empty()) options.env = {{"RAVIX_MEMORY", budget}};
        return test::RunCli(*process_, args, options);
    }
    std::string Stdout() const { return process_->Stdout(); }
    std::string Stderr() const { return process_->Stderr(); }

    std::map<std::string, Bytes> Files(const std::string& folder) const {
        std::map<std::string, Bytes> files;
        for (const auto& e : fs::recursive_directory_iterator(Path(folder)))
            if (e.is_regular_file()) files[e.path().lexically_relative(Path(folder)).string()] = test::TempDir::Read(e.path());
        return files;
    }

    test::TempDir dir_;
    std::unique_ptr<test::CliProcess> process_;
};

// Every picture of a batch streamed (PGM in; PGM and raw out), by --memory
// and by RAVIX_MEMORY, side by side or not: the files of the batch in memory.
TEST_F(CliStreamCommands, BatchWithASmallBudgetWritesTheFilesOfTheInMemoryBatch) {
    Write("in/a.pgm", Pgm(211, 157, 255, 5));
    Write("in/b.pgm", Pgm(97, 120, 1000, 6));
    Write("in/sub/c.pgm", Pgm(64, 48, 65535, 7));
    Bytes vga(64000);  // a raw dump: never streamed, in memory whatever the budget
    for (int i = 0; i < 64000; ++i) vga[i] = static_cast<std::uint8_t>(i % 320 ^ i / 320 * 3);
    Write("in/d.VGA", vga);
    const std::vector<std::string> steps = {"--filter", "KesAlg", "--filter", "Blur", "--filter",
                                            "Threshold", "--filter", "Laplace", "--recursive"};
    for (const char* format : {"same", "raw"}) {
        SCOPED_TRACE(format);
        auto batch = [&](const std::string& out, std::vector<std::string> more, const std::string& budget) {
            std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "--format", format};
            args.insert(args.end(), steps.begin(), steps.end());
            args.insert(args.end(), more.begin(), more.end());
            EXPECT_EQ(Cli(args, budget), 0) << Stderr();
            EXPECT_NE(Stderr().find("4 done, 0 skipped, 0 failed"), std::string::npos) << Stderr();
            return Files(out);
        };
        const auto inMemory = batch(std::string("mem-") + format, {}, "");
        ASSERT_EQ(inMemory.size(), 4u);
        EXPECT_EQ(batch(std::string("opt-") + format, {"--memory", "1K", "-j", "3"}, ""), inMemory);
        EXPECT_EQ(batch(std::string("env-") + format, {"-j", "1"}, "2K"), inMemory);
    }
}

// A picture wider than any in memory is streamed by batch as by run; a bad
// one fails alone, named with its reason.
TEST_F(CliStreamCommands, BatchStreamsPicturesBeyondTheInMemoryLimits) {
    Write("in/wide.pgm", Stripes(40000, 16));
    Bytes cut = PgmHeader(97, 83, 255);
    cut.resize(cut.size() + 97 * 40, 7);
    Write("in/cut.pgm", cut);
    ASSERT_EQ(Cli({"run", Path("in/wide.pgm"), "-o", Path("run.pgm"), "--filter", "Blur", "--filter", "KesAlg"}), 0)
        << Stderr();
    EXPECT_EQ(Cli({"batch", Path("in"), "-o", Path("out"), "--filter", "Blur", "--filter", "KesAlg"}, "1K"), 1);
    EXPECT_NE(Stderr().find("1 done, 0 skipped, 1 failed"), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find("failed " + Path("in/cut.pgm") +
                            ": the PGM data is cut short: 3880 of 8051 sample bytes are there"),
              std::string::npos)
        << Stderr();
    EXPECT_EQ(Read("out/wide.pgm"), Read("run.pgm"));
    EXPECT_FALSE(fs::exists(Path("out/cut.pgm")));
}

// A first SIGTERM while a batch streams a picture: the picture is dropped
// at its next rows, no temporary file stays, the summary says so.
// Also in the second sweep, which reads the rows the first kept beside the
// output and keeps its own.
TEST_F(CliStreamCommands, SignalStopsAStreamedBatchPicture) {
    struct Case {
        std::vector<std::string> steps;
        std::size_t temporaries;  // the output's, and the rows kept
    };
    const Case cases[] = {
        {{"--filter", "MyKantenFinder", "--times", "50"}, 1},
        {{"--filter", "MyKantenFinder", "--times", "2", "--filter", "KesAlg", "--filter", "MyKantenFinder", "--times",
          "50", "--filter", "Threshold"},
         3},
    };
    Write("in/a.pgm", Pgm(4000, 1000, 255, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temporaries);
        test::CliProcess p;
        std::vector<std::string> args = {"--threads", "1", "batch", Path("in"), "-o", Path("out"), "--memory", "1K"};
        args.insert(args.end(), c.steps.begin(), c.steps.end());
        p.Start(args);
        auto temporaries = [&] {
            std::vector<std::string> names;
            if (fs::exists(Path("out")))
                for (const auto& e : fs::directory_iterator(Path("out"))) names.push_back(e.path().filename());
            return names;
        };
        for (int wait = 0; wait < 4000 && temporaries().size() < c.temporaries; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(temporaries().size(), c.temporaries) << "the stream wrote no temporary file";
        for (const std::string& name : temporaries()) ASSERT_EQ(name.rfind(".ravix-", 0), 0u) << name;
        ASSERT_TRUE(p.SignalAndAwaitDelivery(SIGTERM));
        EXPECT_EQ(p.Wait(), 128 + SIGTERM) << p.Stderr();
        EXPECT_TRUE(temporaries().empty());
        EXPECT_NE(p.Stderr().find("batch: interrupted after 0 of 1: 0 done, 0 skipped, 0 failed in "),
                  std::string::npos)
            << p.Stderr();
    }
}

// histogram and profile print the same lines streamed as in memory, 8-bit
// and 16-bit, tab-separated and CSV; info the same size and kind, from the
// header alone.
TEST_F(CliStreamCommands, MeasuresWithASmallBudgetPrintTheLinesOfTheInMemoryOnes) {
    Write("a.pgm", Pgm(211, 157, 255, 5));
    Write("b.pgm", Pgm(97, 120, 1000, 6));
    ASSERT_EQ(Cli({"info", Path("a.pgm"), Path("b.pgm")}, "1K"), 0) << Stderr();
    EXPECT_EQ(Stdout(), Path("a.pgm") + "\tpgm\t211\t157\t-\t-\t-\n" + Path("b.pgm") + "\tpgm\t97\t120\t-\t-\t-\n");
    const std::vector<std::vector<std::string>> commands = {
        {"histogram", Path("a.pgm")},
        {"histogram", Path("b.pgm"), "--csv"},
        {"profile", Path("a.pgm"), "0", "0", "210", "156"},   // corner to corner
        {"profile", Path("a.pgm"), "200", "150", "3", "9"},   // upwards, right to left
        {"profile", Path("a.pgm"), "5", "156", "180", "0"},   // upwards, steep
        {"profile", Path("b.pgm"), "-500", "-40", "900", "300", "--csv"},  // far-off ends
        {"profile", Path("b.pgm"), "40", "0", "40", "119"},  // one column
        {"profile", Path("b.pgm"), "0", "60", "96", "60"},   // one row
        {"profile", Path("b.pgm"), "30", "30", "30", "30"},  // length 0
    };
    for (const auto& args : commands) {
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        ASSERT_EQ(Cli(args), 0) << Stderr();
        const std::string inMemory = Stdout();
        ASSERT_EQ(Cli(args, "1K"), 0) << Stderr();
        EXPECT_EQ(Stdout(), inMemory);
        EXPECT_EQ(Stderr(), "");
    }
}

// Wider than any picture in memory: measured instead of refused.
TEST_F(CliStreamCommands, MeasuresTakePicturesBeyondTheInMemoryLimits) {
    Write("wide.pgm", Stripes(1048576, 16));
    ASSERT_EQ(Cli({"info", Path("wide.pgm")}), 0) << Stderr();
    EXPECT_EQ(Stdout(), Path("wide.pgm") + "\tpgm\t1048576\t16\t-\t-\t-\n");
    // Half tens, half twenties: the lower middle and the lower of two modes.
    ASSERT_EQ(Cli({"info", "--stats", Path("wide.pgm")}), 0) << Stderr();
    EXPECT_EQ(Stdout(), Path("wide.pgm") + "\tpgm\t1048576\t16\t10\t20\t15.00\t16777216\t5.00\t10\t10\n");
    ASSERT_EQ(Cli({"histogram", Path("wide.pgm"), "--csv"}), 0) << Stderr();
    std::string counts = "level,count\n";
    for (int level = 0; level < 256; ++level)
        counts += std::to_string(level) + "," + (level == 10 || level == 20 ? "8388608" : "0") + "\n";
    EXPECT_EQ(Stdout(), counts);
    // A line whose samples lie far apart along the rows, read upwards.
    ASSERT_EQ(Cli({"profile", Path("wide.pgm"), "1048575", "15", "1048560", "0"}), 0) << Stderr();
    std::string samples;
    for (int i = 1; i <= 15; ++i)
        samples += std::to_string(1048575 - i) + "\t" + std::to_string(15 - i) + "\t" + (i % 2 ? "10" : "20") + "\n";
    EXPECT_EQ(Stdout(), samples);
}

// A header of a size no picture in memory may have, with no data, is not
// refused for its size: info reports it from the header; and a small picture
// streamed for a small budget: the missing rows are reported as the stream
// meets them, nothing printed.
TEST_F(CliStreamCommands, MeasuresReportMissingRowsAsTheStreamMeetsThem) {
    Write("big.pgm", PgmHeader(40000, 40000, 255));
    Bytes cut = PgmHeader(97, 83, 255);
    cut.resize(cut.size() + 97 * 40, 7);
    Write("cut.pgm", cut);
    struct Case {
        const char* name;
        const char* budget;
        std::string message;
    };
    const Case cases[] = {
        {"big.pgm", "", "the PGM data is cut short: 0 of 1600000000 sample bytes are there"},
        {"cut.pgm", "1K", "the PGM data is cut short: 3880 of 8051 sample bytes are there"},
    };
    ASSERT_EQ(Cli({"info", Path("big.pgm")}), 0) << Stderr();
    EXPECT_EQ(Stdout(), Path("big.pgm") + "\tpgm\t40000\t40000\t-\t-\t-\n");
    for (const Case& c : cases) {
        const std::vector<std::vector<std::string>> commands = {
            {"histogram", Path(c.name)},
            {"profile", Path(c.name), "0", "0", "5", "5"},
            {"info", Path(c.name), "--stats"},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(args[0] + " " + c.name);
            EXPECT_EQ(Cli(args, c.budget), 1);
            EXPECT_EQ(Stderr(), "ravix-cli " + args[0] + ": " + Path(c.name) + ": " + c.message + "\n");
            EXPECT_EQ(Stdout(), "");
        }
    }
}

// info --stats: pixels, standard deviation, median and mode after info's
// columns. Hand-worked lines: every level once (the lower middle, the
// lowest mode), and a mean of exactly 9.725 rounded up.
TEST_F(CliStreamCommands, InfoStatsAddsPixelsDeviationMedianAndMode) {
    Bytes all = PgmHeader(16, 16, 255);
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<std::uint8_t>(v));
    Write("all.pgm", all);
    Bytes few = PgmHeader(20, 16, 255);
    for (int i = 0; i < 320; ++i) few.push_back(i == 5 ? 0 : i == 6 ? 250 : 9);
    Write("few.pgm", few);
    const std::string lines = Path("all.pgm") + "\tpgm\t16\t16\t0\t255\t127.50\t256\t73.90\t127\t0\n" +
                              Path("few.pgm") + "\tpgm\t20\t16\t0\t250\t9.73\t320\t13.46\t9\t9\n";
    for (const char* budget : {"", "1K"}) {
        SCOPED_TRACE(budget);
        ASSERT_EQ(Cli({"info", "--stats", Path("all.pgm"), Path("few.pgm")}, budget), 0) << Stderr();
        EXPECT_EQ(Stdout(), lines);
    }
    // Without --stats, info's columns as ever.
    ASSERT_EQ(Cli({"info", Path("all.pgm"), Path("few.pgm")}), 0) << Stderr();
    EXPECT_EQ(Stdout(), Path("all.pgm") + "\tpgm\t16\t16\t0\t255\t127.50\n" + Path("few.pgm") +
                            "\tpgm\t20\t16\t0\t250\t9.73\n");
}

// Streamed a band at a time under a 1 KiB budget: the line of the picture
// in memory, and the figures of a plain computation over the pixels.
TEST_F(CliStreamCommands, InfoStatsStreamedAreTheInMemoryAndThePlainFigures) {
    struct Case {
        const char* file;
        int w, h, maxval;
    };
    for (const Case& c : {Case{"odd.pgm", 333, 217, 255}, Case{"deep.pgm", 97, 120, 1000},
                          Case{"large.pgm", 2001, 1500, 255}}) {
        SCOPED_TRACE(c.file);
        const Bytes pgm = Pgm(c.w, c.h, c.maxval, 8);
        Write(c.file, pgm);
        ASSERT_EQ(Cli({"info", "--stats", Path(c.file)}), 0) << Stderr();
        const std::string inMemory = Stdout();
        ASSERT_EQ(Cli({"info", "--stats", Path(c.file)}, "1K"), 0) << Stderr();
        EXPECT_EQ(Stdout(), inMemory);
        if (c.maxval != 255) continue;

        std::vector<int> sorted(pgm.end() - static_cast<long>(c.w) * c.h, pgm.end());
        std::sort(sorted.begin(), sorted.end());
        long double sum = 0, squares = 0;
        for (int v : sorted) sum += v;
        const long double n = static_cast<long double>(sorted.size()), mean = sum / n;
        for (int v : sorted) squares += (v - mean) * (v - mean);
        std::map<int, long long> seen;
        for (int v : sorted) ++seen[v];
        int mode = sorted.front();
        for (auto [level, count] : seen)
            if (count > seen[mode]) mode = level;
        std::vector<std::string> f;
        std::istringstream line(inMemory.substr(0, inMemory.size() - 1));
        for (std::string field; std::getline(line, field, '\t');) f.push_back(field);
        ASSERT_EQ(f.size(), 11u) << inMemory;
        EXPECT_EQ(f[4], std::to_string(sorted.front()));
        EXPECT_EQ(f[5], std::to_string(sorted.back()));
        EXPECT_LE(std::fabs(std::stold(f[6]) - mean), 0.005L + 1e-9L);
        EXPECT_EQ(f[7], std::to_string(sorted.size()));
        EXPECT_LE(std::fabs(std::stold(f[8]) - std::sqrt(squares / n)), 0.005L + 1e-9L);
        EXPECT_EQ(f[9], std::to_string(sorted[(sorted.size() - 1) / 2]));
        EXPECT_EQ(f[10], std::to_string(mode));
    }
}

}  // namespace
}  // namespace ravix
