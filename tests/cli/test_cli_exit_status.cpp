// ravix-cli's exit statuses and where its messages go: 0 success (help and
// version on standard output), 1 runtime failure, 2 usage error with the
// command's usage line; standard output that cannot be written is a failure.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_dir.h"
#include "core/version.h"

namespace ravix {
namespace {

using test::CliOptions;
using test::CliProcess;
using test::TempDir;

const std::string kSamples = RAVIX_SAMPLES_DIR;
const std::string kRunUsage =
    "usage: ravix-cli run INPUT -o OUTPUT [--filter F [--times N]]... [--script FILE.OMS]... [--region X,Y,W,H] "
    "[--memory SIZE]\n";
const std::string kRenderUsage =
    "usage: ravix-cli render INPUT [--palette PAL] --display OUT --graph OUT [--line X1 Y1 X2 Y2]\n";

TEST(CliExitStatus, Table) {
    TempDir dir;
    const std::string in = dir.Write("in.VGA", TempDir::Read(kSamples + "/PORTRAIT.VGA"));
    const std::string pal = kSamples + "/GRAY2.PAL";
    const std::string out = dir.Path("out.raw"), d = dir.Path("d.raw"), g = dir.Path("g.raw");
    const std::string missing = dir.Path("missing.VGA");
    const std::vector<std::string> render = {"render", in, "--palette", pal, "--display", d, "--graph", g};
    auto Render = [&](std::vector<std::string> more) {
        std::vector<std::string> a = render;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };

    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string inStderr;  // a part of standard error
        std::string usage;     // the usage line expected with a usage error
    };
    const Case cases[] = {
        // Usage errors: 2, with the command's usage.
        {{}, 2, "A subcommand is required", "usage:\n  ravix-cli list\n"},
        {{"nonsense"}, 2, "unknown command 'nonsense'", "usage:\n  ravix-cli list\n"},
        {{"list", "extra"}, 2, "extra", "usage: ravix-cli list\n"},
        {{"run", in}, 2, "-o is required", kRunUsage},
        {{"run", "-o", out}, 2, "INPUT is required", kRunUsage},
        {{"run", in, "-o", ""}, 2, "-o: empty path", kRunUsage},
        {{"run", "", "-o", out}, 2, "INPUT: empty path", kRunUsage},
        {{"run", in, "-o", out, "-o", out}, 2, "-o", kRunUsage},
        {{"run", in, "-o", out, "--times", "2"}, 2, "--times must follow a --filter (once)", kRunUsage},
        {{"run", in, "-o", out, "--script", "s.OMS", "--times", "2"}, 2, "--times must follow", kRunUsage},
        {{"run", in, "-o", out, "--filter", "1", "--times", "2", "--times", "2"}, 2, "--times must follow",
         kRunUsage},
        {{"run", in, "-o", out, "--filter", "Nonsense"}, 2, "unknown filter 'Nonsense'", kRunUsage},
        {{"run", in, "-o", out, "--script", ""}, 2, "--script: empty path", kRunUsage},
        {{"run", in, "-o", out, "--bogus"}, 2, "--bogus", kRunUsage},
        {{"render", in, "--palette", pal, "--display", d}, 2, "--graph is required", kRenderUsage},
        {Render({"--display", d}), 2, "--display", kRenderUsage},
        {Render({"--graph", g}), 2, "--graph", kRenderUsage},
        {Render({"--palette", pal}), 2, "--palette", kRenderUsage},
        {Render({"--line", "1", "2", "3", "4", "--line", "1", "2", "3", "4"}), 2, "--line", kRenderUsage},
        {Render({"--line", "1", "2", "32768", "4"}), 2, "bad coordinate '32768'", kRenderUsage},
        {{"render", in, "--palette", pal, "--display", "", "--graph", g}, 2, "--display: empty path", kRenderUsage},
        // Runtime failures: 1, no usage.
        {{"run", missing, "-o", out}, 1, "ravix-cli run: " + missing + ": the file does not exist", ""},
        {{"run", in, "-o", out, "--script", dir.Path("none.OMS")}, 1, "none.OMS: the file does not exist", ""},
        {{"render", missing, "--palette", pal, "--display", d, "--graph", g}, 1,
         "ravix-cli render: " + missing + ": the file does not exist", ""},
        {{"render", in, "--palette", dir.Path("none.PAL"), "--display", d, "--graph", g}, 1,
         "none.PAL: the file does not exist", ""},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) label += " '" + a + "'";
        SCOPED_TRACE(label);
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, c.args), c.exit);
        const std::string err = p.Stderr();
        EXPECT_NE(err.find(c.inStderr), std::string::npos) << err;
        if (c.usage.empty()) {
            EXPECT_EQ(err.find("usage"), std::string::npos) << err;
        } else {
            EXPECT_NE(err.find("\n" + c.usage), std::string::npos) << err;
        }
        EXPECT_EQ(err.find('\r'), std::string::npos);
        EXPECT_EQ(p.Stdout(), "");
        EXPECT_FALSE(std::ifstream(out) || std::ifstream(d) || std::ifstream(g));
    }
}

TEST(CliExitStatus, HelpAndVersionOnStandardOutput) {
    // The last row has an unknown filter and no -o, each a status 2 in the table above; with
    // --help present the command must still succeed.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, "usage:\n  ravix-cli list\n"},
        {{"-h"}, "usage:\n  ravix-cli list\n"},
        {{"list", "--help"}, "usage: ravix-cli list\n"},
        {{"run", "--help"}, kRunUsage},
        {{"render", "--help"}, kRenderUsage},
        {{"run", "x", "--filter", "Nonsense", "--help"}, kRunUsage},
    };
    for (const auto& [args, usage] : cases) {
        SCOPED_TRACE(args[0] + " " + args.back());
        CliProcess p;
        EXPECT_EQ(test::RunCli(p, args), 0);
        EXPECT_NE(p.Stdout().find(usage), std::string::npos) << p.Stdout();
        EXPECT_EQ(p.Stderr(), "");
    }
    CliProcess p;
    EXPECT_EQ(test::RunCli(p, {"--version"}), 0);
    EXPECT_EQ(p.Stdout(), std::string("ravix-cli ") + kVersion + "\n");
    EXPECT_EQ(p.Stderr(), "");
}

TEST(CliExitStatus, ListOutput) {
    CliProcess p;
    ASSERT_EQ(test::RunCli(p, {"list"}), 0) << p.Stderr();
    std::istringstream lines(p.Stdout());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) ++count;
    // Adding or removing a line of the listing means changing this number.
    EXPECT_EQ(count, 39);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the first row must be filter 0 with its tab-separated fields.
    EXPECT_EQ(p.Stdout().rfind("0\tBlur\tSmoothing\tNormal Blur\n", 0), 0u) << p.Stdout();
}

// Standard output that never reached its file: exit 1 and the reason.
TEST(CliExitStatus, FullStandardOutputFails) {
    // The first element names its type because the loop deduces the list's element type from it;
    // the bare braces after it give nothing to deduce from.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"--help"}, {"run", "--help"}, {"--version"}}) {
        SCOPED_TRACE(args[0]);
        CliProcess p;
        CliOptions options;
        // Opening /dev/full succeeds and writing to it fails with "no space left". Output this
        // short can wait in a buffer, so the error may not appear before the flush.
        options.stdoutPath = "/dev/full";
        EXPECT_EQ(test::RunCli(p, args, options), 1);
        EXPECT_EQ(p.Stderr(), "ravix-cli: standard output: No space left on device\n");
    }
}

// A closed standard output is a failure like a full one; a reader that has
// gone (| head) ends the program by SIGPIPE without a word, as it ends cat.
TEST(CliExitStatus, ClosedStandardOutput) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, {"--help"}, {"describe", "Blur"}, {"--version"}}) {
        SCOPED_TRACE(args[0]);
        CliProcess closed;
        CliOptions options;
        options.stdoutClosed = true;
        EXPECT_EQ(test::RunCli(closed, args, options), 1);
        EXPECT_EQ(closed.Stderr(), "ravix-cli: standard output: Bad file descriptor\n");
        CliProcess gone;
        options = {};
        options.stdoutReaderGone = true;
        EXPECT_EQ(test::RunCli(gone, args, options), 128 + SIGPIPE);
        EXPECT_EQ(gone.Stderr(), "");
    }
}

// The manual's command-line synopsis, the first block of its page, is the
// help's: neither can drift.
TEST(CliExitStatus, ManualSynopsisMatchesHelp) {
    const std::string page = std::string(RAVIX_DOCS_DIR) + "/command-line.md";
    std::ifstream manual(page);
    ASSERT_TRUE(manual) << page;
    std::vector<std::string> documented;
    bool inBlock = false, blockDone = false;
    for (std::string line; std::getline(manual, line) && !blockDone;) {
        if (line.rfind("```", 0) == 0) {
            blockDone = inBlock;
            inBlock = !inBlock;
        } else if (inBlock && line.rfind("ravix-cli ", 0) == 0) {
            documented.push_back(line);
        }
    }
    ASSERT_FALSE(documented.empty()) << "no synopsis block in " << page;

    CliProcess p;
    ASSERT_EQ(test::RunCli(p, {"--help"}), 0);
    std::vector<std::string> helped;
    std::istringstream help(p.Stdout());
    for (std::string line; std::getline(help, line);)
        if (line.rfind("  ravix-cli ", 0) == 0) helped.push_back(line.substr(2));
    EXPECT_EQ(documented, helped) << p.Stdout();
}

}  // namespace
}  // namespace ravix
