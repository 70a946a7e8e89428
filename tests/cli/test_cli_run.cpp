// ravix-cli run, driven as a user drives it: the built binary on files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/test_util.h"
#include "core/engine/catalogue.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Each test works in its own folder on a made-up picture. Run starts the real program, and
// Expected applies the same filters inside the test process, so the two results can be compared
// byte for byte.
class CliRun : public ::testing::Test {
protected:
    void SetUp() override {
        input_.resize(kPixels);
        // Column and row are mixed so that neighbouring pixels differ and a filter has something
        // to change. Pixel 325 is column 5 of row 1 and gets 5 ^ 3 = 6; values above 255 keep
        // their low 8 bits.
        for (int i = 0; i < kPixels; ++i) input_[i] = static_cast<std::uint8_t>((i % kWidth) ^ (i / kWidth * 3));
        Write("in.VGA", input_);
    }

    std::string Path(const std::string& name) const { return dir_.Path(name); }
    void Write(const std::string& name, const Bytes& bytes) const { dir_.Write(name, bytes); }
    Bytes Read(const std::string& name) const { return test::TempDir::Read(Path(name)); }

    // Runs `ravix-cli run` with the arguments (each quoted for the shell)
    // and returns its exit status; stderr lands in err.txt.
    int Run(const std::vector<std::string>& args) const {
        // Single quotes let names with spaces or "&" reach the program whole. An argument that
        // itself contains a single quote would break the command.
        std::string cmd = std::string("'") + RAVIX_CLI_PATH + "' run";
        for (const std::string& a : args) cmd += " '" + a + "'";
        cmd += " 2> '" + Path("err.txt") + "'";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Gives the text of the latest run only, since each run overwrites err.txt.
    std::string Stderr() const {
        Bytes b = Read("err.txt");
        return {b.begin(), b.end()};
    }

    // What the passes give in this process, one step list after another.
    Bytes Expected(const std::vector<std::vector<unsigned>>& passes) const {
        // Starts from a fresh workspace on every call and runs the indices strictly in order,
        // because filters do not generally commute. The inner lists only make the calls readable:
        // {{1}, {1}} and {{1, 1}} give the same passes.
        auto ws = test::MakeWorkspace();
        std::copy(input_.begin(), input_.end(), ws->CurrentPicture.begin());
        for (const auto& steps : passes)
            for (unsigned index : steps) DispatchFilter(*ws, index);
        return Bytes(ws->CurrentPicture.begin(), ws->CurrentPicture.end());
    }

    test::TempDir dir_;
    Bytes input_;
};

// Other tools parse `list`: rows that only the tree's "More filters" shows
// keep "-" in the category and tree text columns.
TEST_F(CliRun, ListKeepsItsColumns) {
    // Columns are separated by tabs, so each expected row pins both the texts and their order.
    const std::string cmd = std::string("'") + RAVIX_CLI_PATH + "' list > '" + Path("list.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const Bytes b = Read("list.txt");
    const std::string text(b.begin(), b.end());
    for (const char* line : {"0\tBlur\tSmoothing\tNormal Blur\n", "2\tHextract\t-\t-\n", "37\tRegionGrow\t-\t-\n",
                             "38\tHurst Operator\t-\t-\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("More filters"), std::string::npos);
}

TEST_F(CliRun, FiltersByIndexAndNameInOrder) {
    // --times belongs to the filter just before it: index 1 runs twice, Hex&Vex once, Gaußfilter
    // three times and Hurst Operator once, seven passes in all.
    ASSERT_EQ(Run({Path("in.VGA"), "-o", Path("out.raw"), "--filter", "1", "--times", "2", "--filter", "Hex&Vex",
                   "--filter", "Gaußfilter", "--times", "3", "--filter", "Hurst Operator"}),
              0)
        << Stderr();
    EXPECT_EQ(Read("out.raw"), Expected({{1}, {1}, {4}, {23}, {23}, {23}, {38}}));
}

TEST_F(CliRun, ScriptsRunEachStepOnce) {
    // Numbers of two bytes, low byte first: the count 3, then the filter indices 0, 37 and 5.
    Write("s.OMS", {3, 0, 0, 0, 37, 0, 5, 0});  // Blur, RegionGrow, Lighten
    ASSERT_EQ(Run({Path("in.VGA"), "-o", Path("out.raw"), "--filter", "Darken", "--script", Path("s.OMS"),
                   "--script", Path("s.OMS")}),
              0)
        << Stderr();
    // Filters and scripts share one order, the one on the command line. Darken is index 6 and
    // comes first, and a script named twice runs twice.
    EXPECT_EQ(Read("out.raw"), Expected({{6}, {0, 37, 5}, {0, 37, 5}}));
}

TEST_F(CliRun, PgmAndPngOutput) {
    ASSERT_EQ(Run({Path("in.VGA"), "-o", Path("out.pgm")}), 0) << Stderr();
    const std::string header = "P5\n320 200\n255\n";
    Bytes want(header.begin(), header.end());
    // With no filter given the pixels must pass through unchanged, so the file is the header
    // followed by the input.
    want.insert(want.end(), input_.begin(), input_.end());
    EXPECT_EQ(Read("out.pgm"), want);

    // The suffix in capitals must still choose PNG; the eight bytes compared below are the
    // signature every PNG file starts with.
    ASSERT_EQ(Run({Path("in.VGA"), "-o", Path("out.PNG")}), 0) << Stderr();
    const Bytes png = Read("out.PNG");
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
}

TEST_F(CliRun, LoaderRulesApply) {
    // 14 + 320 * 240 = 76814 bytes, the smallest size accepted for this suffix. Pixels begin at
    // offset 14 and are multiplied by 4 in a single byte: 63 becomes 252, while 64 would be 256
    // and wraps to 0.
    Bytes ppm(76814, 0);
    ppm[14] = 63;
    ppm[15] = 64;
    Write("in.ppm", ppm);
    ASSERT_EQ(Run({Path("in.ppm"), "-o", Path("out.raw")}), 0) << Stderr();
    const Bytes out = Read("out.raw");
    // Only 64000 of the 76800 pixels in the file reach the output.
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kPixels));
    EXPECT_EQ(out[0], 252);
    EXPECT_EQ(out[1], 0);
}

// Every refusal: non-zero status, a message naming the problem, no file.
TEST_F(CliRun, RefusalsWriteNothing) {
    Write("short.VGA", Bytes(63999, 1));
    Write("bad.OMS", {1, 0, 39, 0});
    Write("long.PPM", Bytes(70000, 1));
    const std::string out = Path("out.raw");
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{Path("in.VGA"), "-o", out, "--filter", "Nonsense"}, "Nonsense"},
        {{Path("in.VGA"), "-o", out, "--filter", "39"}, "39"},
        {{Path("in.VGA"), "-o", out, "--filter", "Normal Blur"}, "Normal Blur"},
        {{Path("in.VGA"), "-o", out, "--filter", "0", "--times", "0"}, "--times"},
        {{Path("in.VGA"), "-o", out, "--filter", "0", "--times", "1001"}, "--times"},
        {{Path("in.VGA"), "-o", out, "--filter", "0", "--times", "2x"}, "--times"},
        {{Path("in.VGA"), "-o", out, "--times", "2"}, "--times"},
        {{Path("in.VGA"), "-o", out, "--filter"}, "--filter"},
        {{Path("in.VGA")}, "-o"},
        {{"-o", out}, "INPUT"},
        {{Path("missing.VGA"), "-o", out}, "missing.VGA: the file does not exist"},
        {{dir_.path(), "-o", out}, ": it is a folder, not a picture file"},
        {{Path("short.VGA"), "-o", out}, "a raw picture holds at least 64000 bytes (320 x 200)"},
        {{Path("long.PPM"), "-o", out}, "a PPM picture holds at least 76814 bytes (14 + 320 x 240)"},
        {{Path("in.VGA"), "-o", out, "--script", Path("bad.OMS")}, "bad.OMS: filter 39 is not in the catalogue"},
        {{Path("in.VGA"), "-o", out, "--script", Path("none.OMS")}, "none.OMS: the file does not exist"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(message);
        EXPECT_NE(Run(args), 0);
        EXPECT_NE(Stderr().find(message), std::string::npos) << Stderr();
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
}  // namespace ravix
