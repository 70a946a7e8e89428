// What ravix-cli prints about the files it is given, whatever their names:
// control characters escaped, every line of a message with the program's
// prefix, warnings and refusals before any work is done.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::CliOptions;
using test::CliProcess;
using test::TempDir;

const std::string kSamples = RAVIX_SAMPLES_DIR;

// A name is shown with its control characters escaped as `ls -b` shows
// them, in info's table, in messages and in batch's lines.
TEST(CliMessages, NamesAreEscaped) {
    TempDir dir;
    const Bytes picture = TempDir::Read(kSamples + "/PORTRAIT.VGA");
    struct Case {
        std::string name, shown;
    };
    const Case cases[] = {
        {"tab\there.VGA", "tab\\there.VGA"},
        {"line\nbreak.VGA", "line\\nbreak.VGA"},
        {"\033[31mred.VGA", "\\033[31mred.VGA"},
        {"bell\a\b\v\f\r.VGA", "bell\\a\\b\\v\\f\\r.VGA"},
        {"del\177.VGA", "del\\177.VGA"},
        {"back\\slash.VGA", "back\\\\slash.VGA"},
        {"Gau\xc3\x9f.VGA", "Gau\xc3\x9f.VGA"},   // UTF-8 stays
        {"csi\xc2\x9b.VGA", "csi\\302\\233.VGA"},  // a C1 control
        {"stray\xff.VGA", "stray\\377.VGA"},       // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        fs::remove_all(dir.Path("in"));
        fs::create_directory(dir.Path("in"));
        const std::string in = dir.Write("in/" + c.name, picture);
        CliProcess p;
        ASSERT_EQ(test::RunCli(p, {"info", in}), 0) << p.Stderr();
        EXPECT_EQ(p.Stdout(), dir.Path("in/" + c.shown) + "\traw\t320\t200\t3\t230\t132.44\n");

        EXPECT_EQ(test::RunCli(p, {"run", dir.Path("none" + c.name), "-o", dir.Path("o.raw")}), 1);
        EXPECT_EQ(p.Stderr(), "ravix-cli run: " + dir.Path("none" + c.shown) + ": the file does not exist\n");

        EXPECT_EQ(test::RunCli(p, {"batch", dir.Path("in"), "-o", dir.Path("out"), "--verbose"}), 0) << p.Stderr();
        EXPECT_TRUE(p.Stderr().starts_with("ok " + dir.Path("in/" + c.shown) + "\nbatch: 1 done")) << p.Stderr();
        fs::remove_all(dir.Path("out"));
    }
}

// Every line of a message carries the prefix, also when info reports
// several files.
TEST(CliMessages, EveryLineIsPrefixed) {
    TempDir dir;
    const std::string good = dir.Write("good.VGA", TempDir::Read(kSamples + "/PORTRAIT.VGA"));
    const std::string small = dir.Write("small.raw", "123");
    const std::string missing = dir.Path("missing.VGA");
    CliProcess p;
    EXPECT_EQ(test::RunCli(p, {"info", missing, good, small}), 1);
    EXPECT_EQ(p.Stderr(), "ravix-cli info: " + missing + ": the file does not exist\n" +  //
                              "ravix-cli info: " + small +
                              ": the file is too small: a raw picture holds at least 64000 bytes (320 x 200)\n");
    EXPECT_TRUE(p.Stdout().starts_with(good + "\traw\t320\t200\t")) << p.Stdout();
}

// Every failure to read or write a file is one English line: the file, then
// the reason, whatever the kind of file.
TEST(CliMessages, FailuresAreOneEnglishLine) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // for the locked files' case, run as nobody
    const std::string in = dir.Write("in.raw", std::string(64000, '\x40'));
    const std::string pal = dir.Write("g.PAL", std::string(768, '\x10'));
    const std::string out = dir.Path("out.png");
    const std::string folder = dir.Path("folder");
    std::filesystem::create_directory(folder);
    dir.Write("cut.OMS", Bytes{3, 0, 1, 0});
    dir.Write("cut.PAL", std::string(100, '\x10'));
    dir.Write("short.raw", std::string(100, '\x10'));
    dir.Write("short.PPM", std::string(100, '\x10'));
    dir.Write("cut.pgm", std::string("P5\n16 16\n255\n") + std::string(100, '\x10'));
    for (const char* name : {"locked.raw", "locked.png", "locked.OMS"}) ::chmod(dir.Write(name, "xy").c_str(), 0);
    ASSERT_EQ(::symlink("/proc/self/mem", dir.Path("mem.LOG").c_str()), 0);  // reading it fails with EIO
    const std::string notFound = ": the file does not exist\n";
    auto run = [&](const std::string& input) { return std::vector<std::string>{"run", input, "-o", out}; };
    auto script = [&](const std::string& s) { return std::vector<std::string>{"run", in, "-o", out, "--script", s}; };
    auto palette = [&](const std::string& p) {
        return std::vector<std::string>{"render", in, "--palette", p, "--display", dir.Path("d.raw"), "--graph",
                                        dir.Path("g.raw")};
    };
    struct Case {
        std::vector<std::string> args;
        std::string message;
        bool asNobody = false;
    };
    const Case cases[] = {
        {run(dir.Path("none.pgm")), "ravix-cli run: " + dir.Path("none.pgm") + notFound},
        {run(dir.Path("none.raw")), "ravix-cli run: " + dir.Path("none.raw") + notFound},
        {run(dir.Path("none.png")), "ravix-cli run: " + dir.Path("none.png") + notFound},
        {run(dir.Path("none.tif")), "ravix-cli run: " + dir.Path("none.tif") + notFound},
        {run(dir.Path("none.LOG")), "ravix-cli run: " + dir.Path("none.LOG") + notFound},
        {script(dir.Path("none.OMS")), "ravix-cli run: " + dir.Path("none.OMS") + notFound},
        {palette(dir.Path("none.PAL")), "ravix-cli render: " + dir.Path("none.PAL") + notFound},
        {{"batch", dir.Path("none.png"), "-o", dir.Path("o"), "--quiet"}, "failed " + dir.Path("none.png") + notFound},
        {run(dir.Path("locked.raw")),
         "ravix-cli run: " + dir.Path("locked.raw") + ": the file may not be read (permission denied)\n", true},
        {run(dir.Path("locked.png")),
         "ravix-cli run: " + dir.Path("locked.png") + ": the file may not be read (permission denied)\n", true},
        {script(dir.Path("locked.OMS")),
         "ravix-cli run: " + dir.Path("locked.OMS") + ": the file may not be read (permission denied)\n", true},
        {run(folder), "ravix-cli run: " + folder + ": it is a folder, not a picture file\n"},
        {script(folder), "ravix-cli run: " + folder + ": it is a folder, not a script file\n"},
        {palette(folder), "ravix-cli render: " + folder + ": it is a folder, not a palette file\n"},
        {run("/dev/null"), "ravix-cli run: /dev/null: it is a device, not a picture file\n"},
        {script(dir.Path("cut.OMS")), "ravix-cli run: " + dir.Path("cut.OMS") + ": the file is cut short\n"},
        {palette(dir.Path("cut.PAL")), "ravix-cli render: " + dir.Path("cut.PAL") + ": the file is cut short\n"},
        {run(dir.Path("cut.pgm")),
         "ravix-cli run: " + dir.Path("cut.pgm") + ": the PGM data is cut short: 100 of 256 sample bytes are there\n"},
        {run(dir.Path("short.raw")),
         "ravix-cli run: " + dir.Path("short.raw") +
             ": the file is too small: a raw picture holds at least 64000 bytes (320 x 200)\n"},
        {run(dir.Path("short.PPM")),
         "ravix-cli run: " + dir.Path("short.PPM") +
             ": the file is too small: a PPM picture holds at least 76814 bytes (14 + 320 x 240)\n"},
        {run(dir.Path("mem.LOG")),
         "ravix-cli run: " + dir.Path("mem.LOG") + ": the file cannot be read (Input/output error)\n"},
        {{"run", in, "-o", "/dev/full"}, "ravix-cli run: /dev/full: cannot write: No space left on device\n"},
        {{"run", in, "-o", dir.Path("none/out.png")},
         "ravix-cli run: " + dir.Path("none/out.png") + ": cannot write: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliOptions options;
        options.asNobody = c.asNobody;
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, c.args, options), 1);
        EXPECT_EQ(p.Stderr(), c.message);
    }
    // The palette cases fail by their palette: a sound one renders.
    CliProcess p;
    EXPECT_EQ(test::RunCli(p, palette(pal)), 0) << p.Stderr();
}

// A RAVIX_THREADS that is not a count, or a RAVIX_CPU that is not a
// target, is warned about once, at start, for every command and picture.
TEST(CliMessages, BadThreadCountIsWarnedAboutAtStart) {
    TempDir dir;
    const std::string in = kSamples + "/PORTRAIT.VGA";
    CliOptions options;
    options.envName = "RAVIX_THREADS";
    options.envValue = "abc";
    const std::vector<std::string> commands[] = {
        {"info", in},
        {"run", in, "-o", dir.Path("o.raw"), "--filter", "Blur"},
        {"batch", in, "-o", dir.Path("out"), "--quiet"},
    };
    for (const auto& args : commands) {
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, args, options), 0) << p.Stderr();
        EXPECT_EQ(p.Stderr(), "RAVIX_THREADS=abc is not a thread count; using all cores\n") << args[0];
    }
    // The same for RAVIX_CPU, also where no filter runs.
    options.env = {{"RAVIX_CPU", "fastest"}};
    for (const auto& args : commands) {
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, args, options), 0) << p.Stderr();
        const std::string err = p.Stderr();
        EXPECT_TRUE(err.starts_with("RAVIX_THREADS=abc is not a thread count; using all cores\n"
                                    "RAVIX_CPU=fastest is not one of baseline, avx2, avx512, native; using "))
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    }
}

// An output the picture does not fit (WebP over 16383 pixels a side) is
// refused before a single pass runs.
TEST(CliMessages, WebpTooLargeIsRefusedBeforeThePasses) {
    TempDir dir;
    const std::string header = "P5\n16384 16\n255\n";
    Bytes pgm(header.begin(), header.end());
    pgm.resize(pgm.size() + 16384 * 16, 77);
    const std::string in = dir.Write("wide.pgm", pgm);
    const std::string refusal = ": a WebP picture is at most 16383 x 16383 pixels; this one is 16384 x 16\n";
    struct Case {
        std::vector<std::string> args;
        std::string stderrEnd;
    };
    const Case cases[] = {
        {{"run", in, "-o", dir.Path("wide.webp"), "--filter", "Blur", "--times", "3"},
         "ravix-cli run: " + dir.Path("wide.webp") + refusal},
        {{"batch", in, "-o", dir.Path("out"), "--format", "webp", "--filter", "Blur", "--times", "3"},
         "failed " + dir.Path("out/wide.webp") + refusal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string log = dir.Path("passes-" + c.args[0]);
        CliOptions options;
        options.seams = true;
        options.env = {{kPassLogVariable, log}};
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, c.args, options), 1);
        EXPECT_TRUE(p.Stderr().ends_with(c.stderrEnd)) << p.Stderr();
        EXPECT_FALSE(fs::exists(log)) << TempDir::Read(log).size() << " passes ran";
        EXPECT_FALSE(fs::exists(dir.Path("wide.webp")));
        EXPECT_FALSE(fs::exists(dir.Path("out/wide.webp")));
    }
    // The log itself works: a run that may write counts its passes (in
    // memory: a JPEG is not written by rows, where a PNG would be streamed).
    CliOptions options;
    options.seams = true;
    options.env = {{kPassLogVariable, dir.Path("passes")}};
    CliProcess p;
    ASSERT_EQ(test::RunCli(p, {"run", in, "-o", dir.Path("wide.jpg"), "--filter", "Blur", "--times", "3"}, options), 0)
        << p.Stderr();
    EXPECT_EQ(TempDir::Read(dir.Path("passes")).size(), 3u);
}

}  // namespace
}  // namespace ravix
