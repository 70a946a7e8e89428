// What ravix-cli prints about the files it is given, whatever their names:
// control characters escaped, every line of a message with the program's
// prefix, warnings and refusals before any work is done.
#include <gtest/gtest.h>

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

// A RAVIX_THREADS that is not a count is warned about once, at start, for
// every command and picture.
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
    // The log itself works: a run that may write counts its passes.
    CliOptions options;
    options.seams = true;
    options.env = {{kPassLogVariable, dir.Path("passes")}};
    CliProcess p;
    ASSERT_EQ(test::RunCli(p, {"run", in, "-o", dir.Path("wide.png"), "--filter", "Blur", "--times", "3"}, options), 0)
        << p.Stderr();
    EXPECT_EQ(TempDir::Read(dir.Path("passes")).size(), 3u);
}

}  // namespace
}  // namespace ravix
