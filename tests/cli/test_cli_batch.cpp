// ravix-cli batch on folders of pictures: the built binary as a user runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

#include <vips/vips.h>

#include "support/cli_process.h"
#include "support/file_permissions.h"
#include "support/held_lock.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliProcess;

Bytes Pgm(int width, int height, int seed) {
    const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes b(header.begin(), header.end());
    for (int i = 0; i < width * height; ++i) b.push_back(static_cast<std::uint8_t>((i * seed) ^ (i / width * 7)));
    return b;
}

Bytes Vga(int seed) {
    Bytes b(64000);
    for (int i = 0; i < 64000; ++i) b[i] = static_cast<std::uint8_t>((i % 320) ^ (i / 320 * seed));
    return b;
}

class CliBatch : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    void Write(const std::string& name, const Bytes& bytes) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        dir_.Write(name, bytes);
    }
    Bytes Read(const std::string& name) const { return test::TempDir::Read(Path(name)); }

    int Cli(const std::vector<std::string>& args, const test::CliOptions& options = {}) {
        process_ = std::make_unique<CliProcess>();
        return test::RunCli(*process_, args, options);
    }
    std::string Stderr() const { return process_->Stderr(); }

    // A folder "in": a raw dump, a PNG of another size (made by `run`), a
    // PGM, and a file that is not a picture.
    void MakeMixedFolder() {
        Write("in/a.VGA", Vga(3));
        Write("src.pgm", Pgm(40, 30, 5));
        ASSERT_EQ(Cli({"run", Path("src.pgm"), "-o", Path("in/b.png")}), 0) << Stderr();
        Write("in/c.pgm", Pgm(64, 48, 11));
        Write("in/notes.txt", Bytes{'h', 'i'});
    }

    // What `run` writes for the input under the output's name.
    Bytes RunResult(const std::string& input, const std::string& outputName, const std::vector<std::string>& steps) {
        const std::string out = Path("expected/" + outputName);
        fs::create_directories(fs::path(out).parent_path());
        std::vector<std::string> args = {"run", input, "-o", out};
        args.insert(args.end(), steps.begin(), steps.end());
        EXPECT_EQ(Cli(args), 0) << Stderr();
        return test::TempDir::Read(out);
    }

    // Every file under the folder, relative to it.
    std::set<std::string> Files(const std::string& folder) const {
        std::set<std::string> names;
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
    const std::vector<std::string> steps = {"--filter", "Darken", "--times", "2", "--script", Path("s.OMS"),
                                            "--filter", "1"};
    for (const char* jobs : {"1", "3"}) {
        const std::string out = std::string("out") + jobs;
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "-j", jobs};
        args.insert(args.end(), steps.begin(), steps.end());
        ASSERT_EQ(Cli(args), 0) << Stderr();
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
    const std::map<std::string, std::string> sources = {{"a", "in/a.VGA"}, {"c", "in/c.PPM"}, {"sub/deep/b", "in/sub/deep/b.pgm"}};
    for (const Case& c : cases) {
        const std::string out = std::string("out-") + c.format + (c.recursive ? "-r" : "");
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "--format", c.format, "--filter", "0"};
        if (c.recursive) args.push_back("--recursive");
        ASSERT_EQ(Cli(args), 0) << Stderr();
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
    const std::string summary = R"(batch: 2 done, 0 skipped, 1 failed in [0-9]+\.[0-9] s \([0-9]+\.[0-9] pictures/s\)\n)";
    struct Case {
        const char* flag;
        std::string stderrPattern;
    };
    const Case cases[] = {
        {nullptr, summary + bad},
        {"--quiet", bad},
        {"--verbose", "ok " + Path("in/a.VGA") + "\n" + bad + "ok " + Path("in/c.pgm") + "\n" + summary + bad},
    };
    for (const Case& c : cases) {
        fs::remove_all(Path("out"));
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out"), "-j", "1", "--filter", "Blur"};
        if (c.flag) args.push_back(c.flag);
        EXPECT_EQ(Cli(args), 1) << Stderr();
        EXPECT_TRUE(std::regex_match(Stderr(), std::regex(c.stderrPattern))) << Stderr();
        EXPECT_EQ(process_->Stdout(), "");
        EXPECT_EQ(Files("out"), (std::set<std::string>{"a.VGA", "c.pgm"}));
    }
}

TEST_F(CliBatch, SkipExistingFillsOnlyTheMissing) {
    Write("in/a.VGA", Vga(1));
    Write("in/c.pgm", Pgm(20, 24, 9));
    const std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out"), "--filter", "Blur", "--skip-existing"};
    Write("out/a.VGA", Bytes{1, 2, 3});
    Write("out/.ravix-1-0.tmp", Bytes{4});  // left by a killed run: not an output
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(Path("out/a.VGA"), old);
    ASSERT_EQ(Cli(args), 0) << Stderr();
    EXPECT_NE(Stderr().find("batch: 1 done, 1 skipped, 0 failed in "), std::string::npos) << Stderr();
    EXPECT_EQ(Read("out/a.VGA"), (Bytes{1, 2, 3}));
    EXPECT_EQ(fs::last_write_time(Path("out/a.VGA")), old);
    EXPECT_EQ(Read("out/c.pgm"), RunResult(Path("in/c.pgm"), "c.pgm", {"--filter", "Blur"}));
}

// Refused before anything runs: an output that is an input, two inputs
// for one output.
TEST_F(CliBatch, ClashesAreRefusedWithNothingWritten) {
    Write("in/b.VGA", Vga(2));
    ASSERT_EQ(Cli({"run", Path("in/b.VGA"), "-o", Path("in/a.png")}), 0) << Stderr();
    Write("in/a.pgm", Pgm(16, 16, 1));
    const Bytes png = Read("in/a.png");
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
        EXPECT_EQ(Cli(args), 1);
        EXPECT_NE(Stderr().find("ravix-cli batch: " + c.message), std::string::npos) << Stderr();
        EXPECT_EQ(Files("in"), (std::set<std::string>{"a.png", "a.pgm", "b.VGA"}));
        EXPECT_EQ(Read("in/a.png"), png);
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

// Every clash is named before the batch stops, in the pictures' order: each
// pair (or more) of pictures for one output, and each output that would
// replace an input; then how many there are.
TEST_F(CliBatch, EveryClashIsNamed) {
    for (const char* name : {"a", "b"}) {
        Write(std::string("in/") + name + ".pgm", Pgm(16, 16, 1));
        ASSERT_EQ(Cli({"run", Path(std::string("in/") + name + ".pgm"), "-o", Path(std::string("in/") + name + ".gif")}), 0)
            << Stderr();
        ASSERT_EQ(Cli({"run", Path(std::string("in/") + name + ".pgm"), "-o", Path(std::string("in/") + name + ".png")}), 0)
            << Stderr();
    }
    Write("in/c.VGA", Vga(2));
    const std::set<std::string> inputs = Files("in");
    const std::string prefix = "ravix-cli batch: ";
    auto both = [&](const std::string& out, const char* a, const char* b) {
        return prefix + Path(out) + ": both " + Path(a) + " and " + Path(b) + " would be written there\n";
    };
    auto replaces = [&](const std::string& out, const char* in) {
        return prefix + Path(out) + ": the output would replace the input " + Path(in) + "\n";
    };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"gif and png land on one png", {"-o", Path("out")},
         both("out/a.png", "in/a.gif", "in/a.png") + both("out/b.png", "in/b.gif", "in/b.png") + prefix +
             "2 clashes; nothing was written\n"},
        {"three on one", {"-o", Path("out"), "--format", "png"},
         prefix + Path("out/a.png") + ": " + Path("in/a.gif") + ", " + Path("in/a.pgm") + " and " + Path("in/a.png") +
             " would all be written there\n" + prefix + Path("out/b.png") + ": " + Path("in/b.gif") + ", " +
             Path("in/b.pgm") + " and " + Path("in/b.png") + " would all be written there\n" + prefix +
             "2 clashes; nothing was written\n"},
        {"outputs over inputs", {"-o", Path("in"), "--format", "pgm"},
         prefix + Path("in/a.pgm") + ": " + Path("in/a.gif") + ", " + Path("in/a.pgm") + " and " + Path("in/a.png") +
             " would all be written there\n" + replaces("in/a.pgm", "in/a.pgm") + prefix + Path("in/b.pgm") + ": " +
             Path("in/b.gif") + ", " + Path("in/b.pgm") + " and " + Path("in/b.png") + " would all be written there\n" +
             replaces("in/b.pgm", "in/b.pgm") + prefix + "4 clashes; nothing was written\n"},
        {"one clash, one line", {Path("in/c.VGA"), "-o", Path("in")},
         prefix + Path("in/c.VGA") + ": the output would replace the input " + Path("in/c.VGA") +
             "; nothing was written\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"batch", "--filter", "Blur"};
        if (c.args.front() == "-o") args.push_back(Path("in"));
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(Cli(args), 1);
        EXPECT_EQ(Stderr(), c.message);
        EXPECT_EQ(Files("in"), inputs);
        EXPECT_FALSE(fs::exists(Path("out")));
    }
}

TEST_F(CliBatch, UsageErrors) {
    Write("in/a.VGA", Vga(1));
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
    constexpr int kPictures = 200;
    Write("in/p000.VGA", Vga(9));
    for (int i = 1; i < kPictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "in/p%03d.VGA", i);
        fs::copy_file(Path("in/p000.VGA"), Path(name));
    }
    const std::vector<std::string> steps = {"--filter", "Hurst Operator", "--times", "20"};
    const Bytes expected = RunResult(Path("in/p000.VGA"), "p.VGA", steps);
    for (const auto& [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        const std::string out = "out" + std::to_string(sig);
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path(out), "-j", "2"};
        args.insert(args.end(), steps.begin(), steps.end());
        CliProcess p;
        p.Start(args);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto outputs = [&] {
            std::set<std::string> names = Files(out);
            std::erase_if(names, [](const std::string& n) { return n[0] == '.'; });
            return names;
        };
        while (outputs().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        p.Signal(sig);
        EXPECT_EQ(p.Wait(), status) << p.Stderr();
        const std::set<std::string> names = Files(out);
        ASSERT_FALSE(names.empty());
        EXPECT_LT(names.size(), static_cast<std::size_t>(kPictures));
        for (const std::string& name : names) {
            EXPECT_NE(name[0], '.') << name;  // a temporary file
            EXPECT_EQ(Read(out + "/" + name), expected) << name;
        }
        EXPECT_NE(p.Stderr().find("batch: interrupted after " + std::to_string(names.size()) + " of 200: " +
                                  std::to_string(names.size()) + " done, 0 skipped, 0 failed in "),
                  std::string::npos)
            << p.Stderr();
    }
}

// A grey GIF made by the picture library: four levels in bands.
Bytes Gif(int width, int height) {
    Bytes grey(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(60 * (i % width * 4 / width));
    VipsImage* image = vips_image_new_from_memory_copy(grey.data(), grey.size(), width, height, 1, VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    std::size_t length = 0;
    const int rc = image ? vips_gifsave_buffer(image, &buffer, &length, nullptr) : -1;
    if (image) g_object_unref(image);
    Bytes gif;
    if (rc == 0) gif.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return gif;
}

// `same` writes a GIF, of any size, as PNG: a name that reads back as what
// it holds (a .raw of 64 x 48 would not read at all).
TEST_F(CliBatch, GifBecomesPng) {
    const Bytes gif = Gif(64, 48);
    ASSERT_FALSE(gif.empty());
    Write("in/g.gif", gif);
    Write("in/h.GIF", gif);
    ASSERT_EQ(Cli({"batch", Path("in"), "-o", Path("out"), "--filter", "Blur"}), 0) << Stderr();
    ASSERT_EQ(Files("out"), (std::set<std::string>{"g.png", "h.png"}));
    EXPECT_EQ(Read("out/g.png"), RunResult(Path("in/g.gif"), "g.png", {"--filter", "Blur"}));
    ASSERT_EQ(Cli({"info", Path("out/h.png")}), 0) << Stderr();
    EXPECT_TRUE(process_->Stdout().starts_with(Path("out/h.png") + "\tpng\t64\t48\t")) << process_->Stdout();
}

// A symbolic link loop, picture name or not, and a folder that cannot be
// read are listed as failures; the other pictures are done.
TEST_F(CliBatch, LinkLoopsAndUnreadableFoldersAreListed) {
    Write("in/a.VGA", Vga(4));
    Write("in/sub/b.VGA", Vga(6));
    Write("in/locked/c.VGA", Vga(8));
    fs::create_symlink("loop.png", Path("in/loop.png"));
    fs::create_symlink("knot", Path("in/tangle"));
    fs::create_symlink("tangle", Path("in/knot"));
    // Run as nobody when root; everything but the locked folder open to it.
    ::chmod(dir_.path().c_str(), 0777);
    for (const char* folder : {"in", "in/sub"}) ::chmod(Path(folder).c_str(), 0777);
    ::chmod(Path("in/locked").c_str(), 0);
    auto looped = [&](const char* name) { return "failed " + Path(name) + ": the path is a loop of symbolic links\n"; };
    const std::string knot = looped("in/knot"), loop = looped("in/loop.png"), tangle = looped("in/tangle");
    const std::string locked = "failed " + Path("in/locked") + ": cannot read the folder: Permission denied\n";
    struct Case {
        bool recursive;
        std::set<std::string> outputs;
        std::string failures;  // after the summary, in the order of the paths
    };
    const Case cases[] = {
        {false, {"a.VGA"}, knot + loop + tangle},
        {true, {"a.VGA", "sub/b.VGA"}, knot + locked + loop + tangle},
    };
    bool ran = false;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out"), "--filter", "Blur"};
        if (c.recursive) args.push_back("--recursive");
        fs::remove_all(Path("out"));
        test::CliOptions options;
        options.asNobody = true;
        // Not root: the folder's mode holds anyway; root: the program runs as nobody.
        const int status = Cli(args, options);
        ran = true;
        EXPECT_EQ(status, 1) << Stderr();
        EXPECT_EQ(Files("out"), c.outputs);
        const std::string counts = std::to_string(c.outputs.size()) + " done, 0 skipped, " +
                                   std::to_string(std::count(c.failures.begin(), c.failures.end(), '\n')) +
                                   " failed in ";
        EXPECT_NE(Stderr().find(counts), std::string::npos) << Stderr();
        EXPECT_TRUE(Stderr().ends_with(c.failures)) << Stderr();
    }
    ::chmod(Path("in/locked").c_str(), 0755);
    EXPECT_TRUE(ran);
}

// ---- Signals and temporary files (the test build, stopped before a rename).

class CliBatchStops : public CliBatch {
protected:
    // Three pictures; the first one's result.
    Bytes MakeThree() {
        for (const char* name : {"in/p0.VGA", "in/p1.VGA", "in/p2.VGA"}) Write(name, Vga(9));
        return RunResult(Path("in/p0.VGA"), "p0.VGA", {"--filter", "Blur"});
    }
    std::vector<std::string> BatchArgs(std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {"batch", Path("in"), "-o", Path("out"), "-j", "1", "--filter", "Blur"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

// A first SIGINT or SIGTERM lets the picture in hand finish; a second one
// (as `timeout` sends) ends the batch at once, without its temporary file
// and still with the summary.
TEST_F(CliBatchStops, SecondSignalEndsAtOnceAndCleanly) {
    const Bytes expected = MakeThree();
    struct Case {
        int first, second;  // second 0: the writer is let go instead
        int status;
        std::set<std::string> outputs;
    };
    const Case cases[] = {
        {SIGTERM, SIGTERM, 143, {}},
        {SIGINT, SIGINT, 130, {}},
        {SIGTERM, SIGINT, 143, {}},
        {SIGINT, 0, 130, {"p0.VGA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
        fs::remove_all(Path("out"));
        test::RenamePause pause;
        CliProcess p;
        p.Start(BatchArgs(), pause.Options());
        const std::string temp = pause.Await();
        ASSERT_FALSE(temp.empty()) << "the writer never paused";
        ASSERT_TRUE(fs::exists(temp));
        ASSERT_TRUE(p.SignalAndAwaitDelivery(c.first));
        if (c.second)
            p.Signal(c.second);
        else
            ASSERT_TRUE(pause.Release());
        EXPECT_EQ(p.Wait(), c.status) << p.Stderr();
        EXPECT_EQ(Files("out"), c.outputs);  // no temporary file among them
        for (const std::string& name : c.outputs) EXPECT_EQ(Read("out/" + name), expected);
        const std::string n = std::to_string(c.outputs.size());
        EXPECT_NE(p.Stderr().find("batch: interrupted after " + n + " of 3: " + n + " done, 0 skipped, 0 failed in "),
                  std::string::npos)
            << p.Stderr();
    }
}

// What a killed writer leaves is removed by the next batch into the folder
// (or the next run to the same target): temporary files that no writer holds
// locked, whatever their pid. Those a live writer holds stay, also when their
// pid is no process here (a writer in another pid namespace).
TEST_F(CliBatchStops, StaleTemporaryFilesAreRemoved) {
    const Bytes expected = MakeThree();
    const pid_t gone = test::GonePid();
    ASSERT_GT(gone, 0);
    const std::string live = ".ravix-" + std::to_string(gone) + "-7.tmp";
    const std::string unheld = ".ravix-" + std::to_string(::getpid()) + "-8.tmp";
    struct Case {
        std::vector<std::string> args;
        std::set<std::string> outputs;
    };
    const Case cases[] = {
        {BatchArgs({"--skip-existing"}), {"p0.VGA", "p1.VGA", "p2.VGA"}},
        {{"run", Path("in/p0.VGA"), "-o", Path("out/p0.VGA"), "--filter", "Blur"}, {"p0.VGA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out"));
        Write("out/" + live, Bytes{1});
        Write("out/" + unheld, Bytes{1});
        const UniqueFd hold = test::HoldLock(Path("out/" + live));
        ASSERT_TRUE(hold);
        test::RenamePause pause;
        CliProcess killed;
        killed.Start(c.args, pause.Options());
        const std::string temp = pause.Await();
        ASSERT_FALSE(temp.empty()) << "the writer never paused";
        killed.Kill();
        EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
        ASSERT_TRUE(fs::exists(temp));

        ASSERT_EQ(Cli(c.args), 0) << Stderr();
        std::set<std::string> want = c.outputs;
        want.insert(live);
        EXPECT_EQ(Files("out"), want);
        EXPECT_EQ(Read("out/p0.VGA"), expected);
    }
}

// batch makes its outputs durable once, before the summary: one syncfs
// instead of two fsync calls a picture. run flushes its file and folder.
TEST_F(CliBatch, BatchSyncsOnceRunFlushesEachFile) {
    Write("in/a.VGA", Vga(1));
    Write("in/sub/b.VGA", Vga(2));
    Write("in/sub/c.pgm", Pgm(20, 20, 3));
    test::CliOptions options;
    options.env = {{"LD_PRELOAD", RAVIX_SYNC_LOG_PRELOAD}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
    struct Case {
        std::vector<std::string> args;
        std::string stderrPattern;
    };
    const Case cases[] = {
        {{"batch", Path("in"), "-o", Path("out"), "--recursive", "--filter", "Blur"},
         R"(\[syncfs\]\nbatch: 3 done, 0 skipped, 0 failed in [^\n]*\n)"},
        {{"batch", Path("in"), "-o", Path("out2"), "--filter", "Blur", "--quiet"}, R"(\[syncfs\]\n)"},
        {{"run", Path("in/a.VGA"), "-o", Path("run.VGA"), "--filter", "Blur"}, R"(\[fsync\]\n\[fsync\]\n)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cli(c.args, options), 0) << Stderr();
        EXPECT_TRUE(std::regex_match(Stderr(), std::regex(c.stderrPattern))) << Stderr();
    }
    EXPECT_EQ(Read("out/sub/b.VGA"), RunResult(Path("in/sub/b.VGA"), "b.VGA", {"--filter", "Blur"}));
}

}  // namespace
}  // namespace ravix
