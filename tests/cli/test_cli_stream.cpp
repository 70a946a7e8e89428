// ravix-cli run streams a PGM through the steps in bands when the picture
// does not fit its memory budget: the same bytes as in memory, and on a
// broken input no output and no temporary file left.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/region.h"
#include "core/engine/steps.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/files/picture_kinds.h"
#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Pgm(int w, int h, int maxval, int rowsThere, unsigned seed) {
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
    Bytes b(header.begin(), header.end());
    std::mt19937 rng(seed);
    for (long long i = 0; i < static_cast<long long>(w) * rowsThere; ++i) {
        const int v = static_cast<int>((i % w + 2 * (i / w)) / 3 + rng() % 40) % (maxval + 1);
        if (maxval > 255) b.push_back(static_cast<std::uint8_t>(v >> 8));
        b.push_back(static_cast<std::uint8_t>(v & 255));
    }
    return b;
}

class CliStream : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    Bytes Read(const std::string& name) const { return test::TempDir::Read(Path(name)); }

    int Run(const std::vector<std::string>& args, const std::string& env = "") const {
        std::string cmd = env + " '" + std::string(RAVIX_CLI_PATH) + "' run";
        for (const std::string& a : args) cmd += " '" + a + "'";
        cmd += " 2> '" + Path("err.txt") + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Stderr() const {
        const Bytes b = Read("err.txt");
        return {b.begin(), b.end()};
    }
    // Names in the folder that look like temporary files.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path("")))
            if (e.path().filename().string().rfind(".ravix-", 0) == 0) names.push_back(e.path().filename());
        return names;
    }

    test::TempDir dir_;
};

// Whole-picture steps first, between and last, so the stream takes several
// sweeps; PGM and raw outputs; 8-bit and 16-bit samples.
TEST_F(CliStream, SmallBudgetStreamsTheBytesOfTheInMemoryRun) {
    const std::vector<std::string> steps = {"--filter", "KesAlg", "--filter", "Blur", "--filter", "Gaußfilter",
                                            "--times", "2", "--filter", "Threshold", "--filter", "Hurst Operator",
                                            "--filter", "Kontrast++", "--filter", "Laplace"};
    for (int maxval : {255, 1000}) {
        SCOPED_TRACE("maxval " + std::to_string(maxval));
        dir_.Write("in.pgm", Pgm(211, 157, maxval, 157, 5));
        for (const char* out : {"out.pgm", "out.raw"}) {
            std::vector<std::string> memory = {Path("in.pgm"), "-o", Path(std::string("mem-") + out)};
            std::vector<std::string> streamed = {Path("in.pgm"), "-o", Path(std::string("str-") + out), "--memory", "1K"};
            memory.insert(memory.end(), steps.begin(), steps.end());
            streamed.insert(streamed.end(), steps.begin(), steps.end());
            ASSERT_EQ(Run(memory), 0) << Stderr();
            ASSERT_EQ(Run(streamed), 0) << Stderr();
            EXPECT_EQ(Read(std::string("str-") + out), Read(std::string("mem-") + out)) << out;
        }
    }
    // The budget from the environment.
    ASSERT_EQ(Run({Path("in.pgm"), "-o", Path("env.raw"), "--filter", "KesAlg"}, "RAVIX_MEMORY=2K"), 0) << Stderr();
    ASSERT_EQ(Run({Path("in.pgm"), "-o", Path("mem.raw"), "--filter", "KesAlg"}), 0) << Stderr();
    EXPECT_EQ(Read("env.raw"), Read("mem.raw"));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(CliStream, BadStreamsLeaveTheOutputAsItWas) {
    struct Case {
        const char* name;
        Bytes input;
        const char* budget;
        std::string message;
    };
    const Case cases[] = {
        {"a strip cut short", Pgm(97, 83, 255, 40, 3), "1K",
         "in.pgm: the PGM data is cut short: 3880 of 8051 sample bytes are there"},
        // Beyond any picture in memory, so streamed whatever the budget.
        {"no data for a large picture", Pgm(40000, 40000, 255, 0, 3), "64G",
         "in.pgm: the PGM data is cut short: 0 of 1600000000 sample bytes are there"},
        {"a size beyond the streamed limits", Pgm(2000000, 16, 255, 0, 3), "1K",
         "in.pgm: picture size 2000000 x 16 is not supported: width and height must be 16 to 1048576 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write("in.pgm", c.input);
        dir_.Write("out.pgm", Bytes{'o', 'l', 'd'});
        EXPECT_EQ(Run({Path("in.pgm"), "-o", Path("out.pgm"), "--memory", c.budget, "--filter", "Blur", "--filter",
                       "KesAlg"}),
                  1);
        EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
        EXPECT_EQ(Read("out.pgm"), (Bytes{'o', 'l', 'd'}));
        EXPECT_TRUE(Temporaries().empty());
    }
}

// A full disk stops the stream with the system's reason.
TEST_F(CliStream, FullDiskStopsTheStream) {
    dir_.Write("in.pgm", Pgm(97, 83, 255, 83, 3));
    EXPECT_EQ(Run({Path("in.pgm"), "-o", "/dev/full", "--memory", "1K", "--filter", "Blur"}), 1);
    EXPECT_NE(Stderr().find("ravix-cli run: /dev/full: cannot write: No space left on device"), std::string::npos)
        << Stderr();
}

// A signal in the middle of a stream removes the temporary output.
TEST_F(CliStream, SignalLeavesNoTemporaryFile) {
    dir_.Write("in.pgm", Pgm(4000, 1000, 255, 1000, 3));
    const std::string out = Path("out.pgm");
    std::vector<std::string> args = {RAVIX_CLI_PATH, "--threads", "1", "run", Path("in.pgm"), "-o", out,
                                     "--memory", "1K", "--filter", "MyKantenFinder", "--times", "50"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    // The temporary output exists while the rows are written.
    for (int wait = 0; wait < 2000 && Temporaries().empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(Temporaries().empty()) << "the stream wrote no temporary file";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_FALSE(fs::exists(out));
}

// The rows a later sweep would compute again are kept in temporary files
// beside the output. A file size limit refuses a write part way: in the
// first sweep (the kept rows, as large as the picture: the message names
// their folder) or in the last (the output, a header larger, after the rows
// were kept); either way the old output stays and no temporary file is left.
TEST_F(CliStream, FileSizeLimitLeavesNoKeptRows) {
    const int w = 211, h = 157;
    dir_.Write("in.pgm", Pgm(w, h, 255, h, 5));
    const std::pair<rlim_t, std::string> cases[] = {
        {w * h / 2,
         "ravix-cli run: " + dir_.path() + ": cannot write the rows kept for a later sweep of out.pgm: File too large\n"},
        {w * h + 5, "ravix-cli run: " + Path("out.pgm") + ": cannot write: File too large\n"},
    };
    for (const auto& [limit, message] : cases) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        dir_.Write("out.pgm", Bytes{'o', 'l', 'd'});
        test::CliProcess cli;
        test::CliOptions options;
        options.fileSizeLimit = limit;
        EXPECT_EQ(test::RunCli(cli, {"run", Path("in.pgm"), "-o", Path("out.pgm"), "--memory", "1K", "--filter", "Blur",
                                     "--filter", "KesAlg", "--filter", "Laplace", "--filter", "Threshold"},
                               options),
                  1);
        EXPECT_EQ(cli.Stderr(), message);
        EXPECT_EQ(Read("out.pgm"), (Bytes{'o', 'l', 'd'}));
        EXPECT_TRUE(Temporaries().empty());
    }
    // batch says the same of its picture.
    test::CliProcess cli;
    test::CliOptions options;
    options.fileSizeLimit = w * h / 2;
    EXPECT_EQ(test::RunCli(cli, {"batch", Path("in.pgm"), "-o", Path("outs"), "--memory", "1K", "--quiet", "--filter",
                                 "Blur", "--filter", "KesAlg"},
                           options),
              1);
    EXPECT_EQ(cli.Stderr(),
              "failed " + Path("outs") + ": cannot write the rows kept for a later sweep of in.pgm: File too large\n");
    EXPECT_FALSE(fs::exists(Path("outs/in.pgm")));
}

// Under a file size limit, with SIGXFSZ at its default action as a shell
// leaves it, a write past the limit fails that picture ("File too large",
// exit 1) instead of ending the program without a word; a batch carries on
// with its other pictures.
TEST_F(CliStream, FileSizeLimitFailsThePictureNotTheProgram) {
    fs::create_directories(Path("in"));
    dir_.Write("in/big.pgm", Pgm(300, 200, 255, 200, 1));
    dir_.Write("in/small.pgm", Pgm(40, 30, 255, 30, 2));
    dir_.Write("in/tiny.pgm", Pgm(30, 20, 255, 20, 3));
    const rlim_t limit = 20000;  // below the big picture, above the others
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;           // the failure's line, within standard error
        std::vector<const char*> made;  // outputs that are there afterwards
    };
    const std::string big = Path("out/big.pgm");
    const Case cases[] = {
        {"run", {"run", Path("in/big.pgm"), "-o", big}, "ravix-cli run: " + big + ": cannot write: File too large\n", {}},
        {"run streamed", {"run", Path("in/big.pgm"), "-o", big, "--memory", "1K", "--filter", "Blur"},
         "ravix-cli run: " + big + ": cannot write: File too large\n", {}},
        {"batch", {"batch", Path("in"), "-o", Path("out"), "-j", "1", "--filter", "Blur"},
         "failed " + big + ": cannot write: File too large\n", {"small.pgm", "tiny.pgm"}},
        {"batch streamed", {"batch", Path("in"), "-o", Path("out"), "-j", "1", "--memory", "1K", "--filter", "Blur"},
         "failed " + big + ": cannot write: File too large\n", {"small.pgm", "tiny.pgm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out"));
        test::CliProcess cli;
        test::CliOptions options;
        options.fileSizeLimit = limit;
        options.defaultSigxfsz = true;
        EXPECT_EQ(test::RunCli(cli, c.args, options), 1) << cli.Stderr();
        EXPECT_NE(cli.Stderr().find(c.message), std::string::npos) << cli.Stderr();
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(Path("out"))) made.push_back(e.path().filename());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(made, std::vector<std::string>(c.made.begin(), c.made.end()));
    }
}

// A TIFF streamed in bands completes its header at the end, which a FIFO
// cannot take: refused before its first byte, rather than sending the whole
// picture down the pipe and failing then.
TEST_F(CliStream, StreamedTiffIntoAFifoIsRefusedBeforeWriting) {
    dir_.Write("in.pgm", Pgm(1000, 1000, 255, 1000, 4));
    const std::string fifo = Path("out.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Our own writer keeps the reader from seeing the end before ravix-cli opens it.
    UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    UniqueFd keeper(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader && keeper);
    ASSERT_EQ(::fcntl(reader.get(), F_SETFL, 0), 0);
    std::size_t received = 0;
    std::thread drain([&] {
        char buf[65536];
        for (ssize_t n; (n = ::read(reader.get(), buf, sizeof buf)) != 0;)
            if (n > 0) received += static_cast<std::size_t>(n);
            else if (errno != EINTR) break;
    });
    test::CliProcess cli;
    const int status = test::RunCli(cli, {"run", Path("in.pgm"), "-o", fifo, "--memory", "1M", "--filter", "Blur"});
    keeper.close();
    drain.join();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(cli.Stderr(), "ravix-cli run: " + fifo +
                                ": cannot write: a TIFF streamed in bands needs a file it can seek in, not a pipe or "
                                "terminal\n");
    EXPECT_EQ(received, 0u);
}

// A signal in the second sweep, which reads the rows the first kept and
// keeps its own, removes every temporary file.
TEST_F(CliStream, SignalInALaterSweepLeavesNoTemporaryFile) {
    dir_.Write("in.pgm", Pgm(4000, 1000, 255, 1000, 3));
    const std::string out = Path("out.pgm");
    test::CliProcess cli;
    cli.Start({"--threads", "1", "run", Path("in.pgm"), "-o", out, "--memory", "1K", "--filter", "MyKantenFinder",
               "--times", "2", "--filter", "KesAlg", "--filter", "MyKantenFinder", "--times", "50", "--filter",
               "Threshold"});
    // The output's temporary file and both sweeps' kept rows.
    for (int wait = 0; wait < 4000 && Temporaries().size() < 3; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Temporaries().size(), 3u) << "the second sweep kept no rows";
    cli.Signal(SIGTERM);
    EXPECT_EQ(cli.Wait(), 128 + SIGTERM);
    EXPECT_TRUE(Temporaries().empty());
    EXPECT_FALSE(fs::exists(out));
}

// Without a budget the picture is streamed whenever the kinds allow it and
// the steps have no whole-picture filter, with a region only when it is the
// whole picture; else it is held in memory, which the test build's pass log
// shows (one byte a pass, written in memory only). Either way the bytes are
// those of the steps over the picture in memory.
TEST_F(CliStream, RunsStreamByDefaultWhereTheStepsAllow) {
    const int w = 211, h = 157;
    dir_.Write("in.pgm", Pgm(w, h, 255, h, 5));
    ASSERT_EQ(Run({Path("in.pgm"), "-o", Path("in.tif")}), 0) << Stderr();
    const unsigned blur = *FilterIndexFromText("Blur"), kes = *FilterIndexFromText("KesAlg");
    struct Case {
        const char* name;
        std::vector<std::string> args;  // after run IN -o OUT
        std::vector<Step> steps;
        std::optional<Region> region;
        std::size_t passesInMemory;  // 0: streamed
    };
    const Case cases[] = {
        {"local filters", {"--filter", "Blur", "--times", "2"}, {{blur, 2}}, {}, 0},
        {"a whole-picture filter", {"--filter", "KesAlg", "--filter", "Blur"}, {{kes, 1}, {blur, 1}}, {}, 2},
        {"the same beyond the budget", {"--filter", "KesAlg", "--filter", "Blur", "--memory", "1K"}, {{kes, 1}, {blur, 1}}, {}, 0},
        {"a region", {"--filter", "Blur", "--region", "10,20,50,40"}, {{blur, 1}}, Region{10, 20, 50, 40}, 1},
        {"the whole picture as the region", {"--filter", "Blur", "--region", "0,0,211,157"}, {{blur, 1}}, {}, 0},
    };
    const PictureOrMessage input = ReadPictureForUser(Path("in.pgm"));
    ASSERT_TRUE(input.picture) << input.message;
    ASSERT_EQ(Run({Path("in.pgm"), "-o", Path("in.png")}), 0) << Stderr();
    for (const char* in : {"in.pgm", "in.tif", "in.png"})
        for (const char* out : {"out.pgm", "out.tif", "out.png"})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + ": " + in + " to " + out);
                fs::remove(Path("passes"));
                std::vector<std::string> args = {"run", Path(in), "-o", Path(out)};
                args.insert(args.end(), c.args.begin(), c.args.end());
                test::CliProcess cli;
                test::CliOptions options;
                options.seams = true;
                options.env = {{kPassLogVariable, Path("passes")}};
                ASSERT_EQ(test::RunCli(cli, args, options), 0) << cli.Stderr();
                EXPECT_EQ(fs::exists(Path("passes")) ? Read("passes").size() : 0u, c.passesInMemory);
                Picture expected = *input.picture;
                PassBuffers buffers;
                if (c.region)
                    RunStepsInRegion(expected, *c.region, c.steps, buffers);
                else
                    RunSteps(expected, c.steps, buffers);
                const PictureOrMessage got = ReadPictureForUser(Path(out));
                ASSERT_TRUE(got.picture) << got.message;
                EXPECT_TRUE(*got.picture == expected);
                // A PNG streamed is the file written from memory.
                if (std::string(out) != "out.tif") EXPECT_EQ(Read(out), EncodePicture(expected, OutputKindOf(Path(out))));
            }
    // An output that is not written by rows holds the picture.
    fs::remove(Path("passes"));
    test::CliProcess cli;
    test::CliOptions options;
    options.seams = true;
    options.env = {{kPassLogVariable, Path("passes")}};
    ASSERT_EQ(test::RunCli(cli, {"run", Path("in.pgm"), "-o", Path("out.webp"), "--filter", "Blur"}, options), 0);
    EXPECT_EQ(Read("passes").size(), 1u);
    // batch makes the same choice for each picture.
    fs::create_directories(Path("pictures"));
    fs::copy_file(Path("in.pgm"), Path("pictures/a.pgm"));
    for (const auto& [filter, passes] : {std::pair{"Blur", 0u}, std::pair{"KesAlg", 1u}}) {
        SCOPED_TRACE(filter);
        fs::remove(Path("passes"));
        test::CliProcess batch;
        ASSERT_EQ(test::RunCli(batch, {"batch", Path("pictures"), "-o", Path("outs"), "--quiet", "--filter", filter}, options), 0)
            << batch.Stderr();
        EXPECT_EQ(fs::exists(Path("passes")) ? Read("passes").size() : 0u, passes);
    }
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(CliStream, MemoryTakesOnlySizes) {
    dir_.Write("in.pgm", Pgm(16, 16, 255, 16, 1));
    for (const char* bad : {"", "12Q", "-5", "1.5G", "G"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run({Path("in.pgm"), "-o", Path("out.raw"), "--memory", bad}), 2) << Stderr();
    }
    for (const char* good : {"0", "512", "64K", "3MiB", "2g", "1TB"}) {
        SCOPED_TRACE(good);
        EXPECT_EQ(Run({Path("in.pgm"), "-o", Path("out.raw"), "--memory", good, "--filter", "Blur"}), 0) << Stderr();
    }
}

}  // namespace
}  // namespace ravix
