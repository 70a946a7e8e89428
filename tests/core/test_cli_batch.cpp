// ravix-cli batch on folders of pictures: the built binary as a user runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/cli_process.h"
#include "core/temp_dir.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliProcess;

// Builds a binary PGM in memory: the text header, then one byte per pixel. i / width * 7 divides
// first, so it is the row index times 7, and the cast keeps the low byte. With width 40 and seed
// 5, pixel 41 lies in row 1 and becomes 205 ^ 7 = 202.
Bytes Pgm(int width, int height, int seed) {
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes b(header.begin(), header.end());
    for (int i = 0; i < width * height; ++i) b.push_back(static_cast<std::uint8_t>((i * seed) ^ (i / width * 7)));
    return b;
}

// A headerless 320 x 200 picture holding column ^ (row * seed). Only the low byte is kept, so
// columns 256..319 repeat the levels of columns 0..63 in the same row.
Bytes Vga(int seed) {
    Bytes b(64000);
    for (int i = 0; i < 64000; ++i) b[i] = static_cast<std::uint8_t>((i % 320) ^ (i / 320 * seed));
    return b;
}

// Each test works in its own temporary folder, and every name passed to the helpers is relative to
// it. Only the latest process is kept: Stderr() speaks of the last Cli call, including one made
// inside RunResult, and needs at least one such call before it.
class CliBatch : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    void Write(const std::string& name, const Bytes& bytes) const {
        // Names such as in/sub/deep/b.pgm need their folders before the file can be written.
        fs::create_directories(fs::path(Path(name)).parent_path());
        dir_.Write(name, bytes);
    }
    Bytes Read(const std::string& name) const { return test::TempDir::Read(Path(name)); }

    int Cli(const std::vector<std::string>& args) {
        // A new process object replaces the old one, so the output of the previous run is gone
        // from here on.
        process_ = std::make_unique<CliProcess>();
        return test::RunCli(*process_, args);
    }
    std::string Stderr() const { return process_->Stderr(); }

    // A folder "in": a raw dump, a PNG of another size (made by `run`), a
    // PGM, and a file that is not a picture.
    void MakeMixedFolder() {
        Write("in/a.VGA", Vga(3));
        Write("src.pgm", Pgm(40, 30, 5));
        // The source PGM lies beside "in", not inside it, so a batch over "in" sees only the PNG
        // made from it.
        ASSERT_EQ(Cli({"run", Path("src.pgm"), "-o", Path("in/b.png")}), 0) << Stderr();
        Write("in/c.pgm", Pgm(64, 48, 11));
        Write("in/notes.txt", Bytes{'h', 'i'});
    }

    // What `run` writes for the input under the output's name.
    Bytes RunResult(const std::string& input, const std::string& outputName, const std::vector<std::string>& steps) {
        // The expected files get a folder of their own, so they never show up when a test lists
        // the batch's output folder.
        const std::string out = Path("expected/" + outputName);
        fs::create_directories(fs::path(out).parent_path());
        std::vector<std::string> args = {"run", input, "-o", out};
        args.insert(args.end(), steps.begin(), steps.end());
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_EQ(Cli(args), 0) << Stderr();
        return test::TempDir::Read(out);
    }

    // Every file under the folder, relative to it.
    std::set<std::string> Files(const std::string& folder) const {
        std::set<std::string> names;
        // A folder that was never created counts as empty; the directory iterator would throw on
        // it.
        if (!fs::exists(Path(folder))) return names;
        for (const auto& e : fs::recursive_directory_iterator(Path(folder)))
            if (e.is_regular_file()) names.insert(e.path().lexically_relative(Path(folder)).string());
        return names;
    }

    test::TempDir dir_;
    std::unique_ptr<CliProcess> process_;
};

TEST_F(CliBatch, OutputsEqualRunAtAnyThreadCount) {
    MakeMixedFolder();
    Write("s.OMS", {3, 0, 0, 0, 23, 0, 38, 0});  // Blur, Gaußfilter, Hurst Operator
    // The same step list goes to `batch` and to `run`, mixing a filter by name with a repeat
    // count, a script and a filter by number, so a step dropped or reordered by one of the two can
    // show up as different bytes.
    const std::vector<std::string> steps = {"--filter", "Darken", "--times", "2", "--script", Path("s.OMS"),
                                            "--filter", "1"};
    for (const char* jobs : {"1", "3"}) {
        const std::string out = std::string("out") + jobs;
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "-j", jobs};
        args.insert(args.end(), steps.begin(), steps.end());
        ASSERT_EQ(Cli(args), 0) << Stderr();
        // notes.txt has no output, yet the status above is 0: a file that is not a picture by its
        // name is passed over, not counted as a failure.
        EXPECT_EQ(Files(out), (std::set<std::string>{"a.VGA", "b.png", "c.pgm"}));
        for (const char* name : {"a.VGA", "b.png", "c.pgm"})
            EXPECT_EQ(Read(out + "/" + name), RunResult(Path(std::string("in/") + name), name, steps))
                << jobs << " " << name;
    }
}

// --recursive mirrors sub-folders; --format picks the kind by extension;
// `same` turns the kinds never written (PPM) into .raw.
TEST_F(CliBatch, RecursiveAndFormatNameTheOutputs) {
    Write("in/a.VGA", Vga(5));
    Write("in/sub/deep/b.pgm", Pgm(33, 17, 3));
    Bytes ppm(76814, 0);
    ppm[14] = 63;
    Write("in/c.PPM", ppm);
    struct Case {
        const char* format;
        bool recursive;
        std::set<std::string> outputs;
    };
    const Case cases[] = {
        {"same", false, {"a.VGA", "c.raw"}},
        {"same", true, {"a.VGA", "c.raw", "sub/deep/b.pgm"}},
        {"png", true, {"a.png", "c.png", "sub/deep/b.png"}},
        {"tif", false, {"a.tif", "c.tif"}},
        {"raw", true, {"a.raw", "c.raw", "sub/deep/b.raw"}},
    };
    // Maps an output path without its extension back to its input, since --format may change the
    // extension: sub/deep/b.png gives sub/deep/b, which came from in/sub/deep/b.pgm.
    const std::map<std::string, std::string> sources = {{"a", "in/a.VGA"}, {"c", "in/c.PPM"}, {"sub/deep/b", "in/sub/deep/b.pgm"}};
    for (const Case& c : cases) {
        // One output folder per case, for example out-same and out-same-r, so files from an
        // earlier case cannot blur the exact comparison of names.
        const std::string out = std::string("out-") + c.format + (c.recursive ? "-r" : "");
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "--format", c.format, "--filter", "0"};
        if (c.recursive) args.push_back("--recursive");
        ASSERT_EQ(Cli(args), 0) << Stderr();
        // Fatal on purpose: an unexpected name would make sources.at() below throw.
        ASSERT_EQ(Files(out), c.outputs) << out;
        for (const std::string& name : c.outputs) {
            const std::string stem = fs::path(name).replace_extension().string();
            EXPECT_EQ(Read(out + "/" + name), RunResult(Path(sources.at(stem)), name, {"--filter", "0"})) << out << " " << name;
        }
    }
}

// A bad picture is listed; the others are written; the messages follow
// --quiet and --verbose (standard error is not a terminal here).
TEST_F(CliBatch, FailuresAndMessages) {
    Write("in/a.VGA", Vga(7));
    Write("in/b.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
    Write("in/c.pgm", Pgm(20, 20, 3));
    const std::string bad = "failed " + Path("in/b.png") + ": [^\n]+\n";
    // In the raw string the final \n is a regex escape, while `bad` holds a real newline; both
    // match one line end. The time and the rate vary from run to run, so only their shape is
    // fixed.
    const std::string summary = R"(batch: 2 done, 0 skipped, 1 failed in [0-9]+\.[0-9] s \([0-9]+\.[0-9] pictures/s\)\n)";
    struct Case {
        const char* flag;
        std::string stderrPattern;
    };
    // Without a flag the summary comes first and the failure after it. --quiet leaves only the
    // failure. --verbose reports each picture as it is handled and then repeats the failure after
    // the summary.
    const Case cases[] = {
        {nullptr, summary + bad},
        {"--quiet", bad},
        {"--verbose", "ok " + Path("in/a.VGA") + "\n" + bad + "ok " + Path("in/c.pgm") + "\n" + summary + bad},
    };
    for (const Case& c : cases) {
        fs::remove_all(Path("out"));
        // A single job keeps the --verbose lines in the order a, b, c that the pattern expects.
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out"), "-j", "1", "--filter", "Blur"};
        if (c.flag) args.push_back(c.flag);
        // One failed picture is enough for status 1, although the other two are written.
        EXPECT_EQ(Cli(args), 1) << Stderr();
        // regex_match must cover the whole text, so any extra line on standard error fails the
        // case.
        EXPECT_TRUE(std::regex_match(Stderr(), std::regex(c.stderrPattern))) << Stderr();
        EXPECT_EQ(process_->Stdout(), "");
        EXPECT_EQ(Files("out"), (std::set<std::string>{"a.VGA", "c.pgm"}));
    }
}

TEST_F(CliBatch, SkipExistingFillsOnlyTheMissing) {
    Write("in/a.VGA", Vga(1));
    Write("in/c.pgm", Pgm(20, 24, 9));
    const std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out"), "--filter", "Blur", "--skip-existing"};
    // Three bytes that no filter run would produce, together with a time one day back, reveal any
    // rewrite of the existing output by content or by timestamp.
    Write("out/a.VGA", Bytes{1, 2, 3});
    Write("out/.ravix-1-0.tmp", Bytes{4});  // left by a killed run: not an output
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(Path("out/a.VGA"), old);
    ASSERT_EQ(Cli(args), 0) << Stderr();
    // Read before RunResult below, which starts another process and replaces this text.
    EXPECT_NE(Stderr().find("batch: 1 done, 1 skipped, 0 failed in "), std::string::npos) << Stderr();
    EXPECT_EQ(Read("out/a.VGA"), (Bytes{1, 2, 3}));
    EXPECT_EQ(fs::last_write_time(Path("out/a.VGA")), old);
    EXPECT_EQ(Read("out/c.pgm"), RunResult(Path("in/c.pgm"), "c.pgm", {"--filter", "Blur"}));
}

// Refused before anything runs: an output that is an input, two inputs
// for one output.
TEST_F(CliBatch, ClashesAreRefusedWithNothingWritten) {
    Write("in/b.VGA", Vga(2));
    // Leaves a.png in the folder beside the a.pgm written next: two inputs that differ only in
    // extension, which collide once --format png gives both the same name.
    ASSERT_EQ(Cli({"run", Path("in/b.VGA"), "-o", Path("in/a.png")}), 0) << Stderr();
    Write("in/a.pgm", Pgm(16, 16, 1));
    const Bytes png = Read("in/a.png");
    // A second path to the same folder: the clash has to be found although the output path is
    // spelled differently from the input path.
    fs::create_directory_symlink(Path("in"), Path("link"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{Path("in"), "-o", Path("in")}, Path("in/a.pgm") + ": the output would replace the input " + Path("in/a.pgm")},
        {{Path("in"), "-o", Path("link")}, Path("link/a.pgm") + ": the output would replace the input " + Path("in/a.pgm")},
        {{Path("in"), "-o", Path("out"), "--format", "png"},
         Path("out/a.png") + ": both " + Path("in/a.pgm") + " and " + Path("in/a.png") + " would be written there"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"batch", "--filter", "Blur"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A clash ends with status 1, unlike the status 2 of a malformed command line in
        // UsageErrors.
        EXPECT_EQ(Cli(args), 1);
        EXPECT_NE(Stderr().find("ravix-cli batch: " + c.message), std::string::npos) << Stderr();
        EXPECT_EQ(Files("in"), (std::set<std::string>{"a.png", "a.pgm", "b.VGA"}));
        EXPECT_EQ(Read("in/a.png"), png);
        // Not even the output folder is created before the refusal.
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

TEST_F(CliBatch, UsageErrors) {
    Write("in/a.VGA", Vga(1));
    // A job count of zero, an unknown format, two flags that exclude each other, a repeat count
    // with no filter before it, and an unknown filter name.
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
             {"-j", "0"}, {"--format", "jpg"}, {"--quiet", "--verbose"}, {"--times", "2"}, {"--filter", "Nope"}}) {
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out")};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(Cli(args), 2) << extra[0];
        EXPECT_NE(Stderr().find("usage: ravix-cli batch INPUT... -o OUTDIR"), std::string::npos) << Stderr();
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

// A signal stops the batch between pictures: the status tells which, every
// output there is complete, and no temporary file is left.
TEST_F(CliBatch, SignalsStopCleanly) {
    // Enough pictures, with twenty passes each, that the batch should still be busy when the
    // signal arrives; the check that fewer than 200 outputs exist depends on it.
    constexpr int kPictures = 200;
    Write("in/p000.VGA", Vga(9));
    for (int i = 1; i < kPictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/p%03d.VGA", i);
        fs::copy_file(Path("in/p000.VGA"), Path(name));
    }
    const std::vector<std::string> steps = {"--filter", "Hurst Operator", "--times", "20"};
    // All inputs are copies of p000.VGA, so this one result is the right content for every output.
    const Bytes expected = RunResult(Path("in/p000.VGA"), "p.VGA", steps);
    // The status is 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15 and gives
    // 143.
    for (const auto& [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        const std::string out = "out" + std::to_string(sig);
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "-j", "2"};
        args.insert(args.end(), steps.begin(), steps.end());
        // Started directly and not through Cli, which returns only with the exit status; here the
        // test must act while the batch runs.
        CliProcess p;
        p.Start(args);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Names that begin with a dot are temporary files, so the wait below ends only when a
        // finished output exists.
        auto outputs = [&] {
            std::set<std::string> names = Files(out);
            std::erase_if(names, [](const std::string& n) { return n[0] == '.'; });
            return names;
        };
        // After 20 seconds without an output the signal is sent anyway, and the check for an empty
        // folder reports the failure instead of the loop hanging.
        while (outputs().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p.Signal(sig);
        EXPECT_EQ(p.Wait(), status) << p.Stderr();
        // Lists the folder unfiltered this time, so that a leftover temporary file is caught
        // below.
        const std::set<std::string> names = Files(out);
        ASSERT_FALSE(names.empty());
        EXPECT_LT(names.size(), static_cast<std::size_t>(kPictures));
        for (const std::string& name : names) {
            EXPECT_NE(name[0], '.') << name;  // a temporary file
            EXPECT_EQ(Read(out + "/" + name), expected) << name;
        }
        // The counts in the message must agree with the files on disk: with 12 outputs it reads
        // "interrupted after 12 of 200: 12 done".
        EXPECT_NE(p.Stderr().find("batch: interrupted after " + std::to_string(names.size()) + " of 200: " +
                                  std::to_string(names.size()) + " done, 0 skipped, 0 failed in "),
                  std::string::npos)
            << p.Stderr();
    }
}

}  // namespace
}  // namespace ravix
