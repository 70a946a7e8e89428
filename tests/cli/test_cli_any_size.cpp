// ravix-cli on pictures of any size and kind: run keeps the size and gives
// the catalogue's bytes; info, histogram and profile print what the core computes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_process.h"
#include "support/temp_dir.h"
#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/workbench/line_tool.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/workbench/workspace.h"

namespace ravix {
namespace {

// Google Test builds a fresh fixture for each test, so no test sees another's directory or
// process. Members are destroyed in reverse order of declaration, so process goes before dir.
class CliAnySize : public ::testing::Test {
protected:
    test::TempDir dir;

    std::string Path(const std::string& name) const { return dir.Path(name); }

    int Run(const std::vector<std::string>& args) {
        // Replaces the process of the previous call, so Stdout() and Stderr() speak for the latest
        // Run only. Check its output before calling Run again.
        process = std::make_unique<test::CliProcess>();
        process->Start(args);
        return process->Wait();
    }

    void Save(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // flushed before a later Run opens the file. Binary mode keeps newline bytes untranslated.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
    }

    std::unique_ptr<test::CliProcess> process;
};

// A 333 x 217 picture with every level and some structure.
Picture Sample() {
    Picture p(333, 217);
    // The & 255 wraps the sum into a byte: at (100, 100) it is 700 + 1300 + 10000 = 12000, stored
    // as 224.
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) & 255);
    return p;
}

Picture Load(const std::string& path) {
    PictureLoad load = ReadPictureFile(path);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    // After a failed load the helper still returns whatever picture it holds.
    EXPECT_EQ(load.outcome, LoadOutcome::Loaded) << load.message;
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(load.picture);
}

TEST_F(CliAnySize, RunKeepsTheSizeAndGivesTheCatalogueBytes) {
    Picture expected = Sample();
    Save("in.png", EncodePicture(expected, PictureKind::Png));
    ASSERT_EQ(Run({"run", Path("in.png"), "-o", Path("out.png"), "--filter", "Gaußfilter", "--times", "2", "--filter",
                   "Hurst Operator"}),
              0)
        << process->Stderr();
    Picture input;
    FilterScratch scratch;
    // Row 23 appears twice because --times 2 repeats the filter named just before it; row 38 then
    // runs once. Each pass works on the result left in expected by the one before, so the order
    // matters.
    for (unsigned index : {23u, 23u, 38u}) RunPass(CatalogueRow(index), expected, input, scratch);
    EXPECT_TRUE(Load(Path("out.png")) == expected);
}

TEST_F(CliAnySize, ThreadCountNeverChangesTheBytes) {
    // Large enough to run in bands (2^20 pixels).
    Picture expected(1100, 960);
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) expected.at(x, y) = static_cast<std::uint8_t>((x * x + 3 * y) & 255);
    Save("big.pgm", EncodePicture(expected, PictureKind::Pgm));
    Picture input;
    FilterScratch scratch;
    // The reference is computed once in this process, and each thread setting below is compared
    // with it.
    for (unsigned index : {33u, 8u}) RunPass(CatalogueRow(index), expected, input, scratch);
    for (const char* threads : {"1", "2", "0"}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(Run({"--threads", threads, "run", Path("big.pgm"), "-o", Path("out.pgm"), "--filter", "Marr-Hildreth",
                       "--filter", "KesAlg"}),
                  0)
            << process->Stderr();
        EXPECT_TRUE(Load(Path("out.pgm")) == expected);
    }
    // A negative count is refused with exit code 2, unlike the 1 expected for an unreadable
    // picture.
    EXPECT_EQ(Run({"--threads", "-1", "list"}), 2);
}

TEST_F(CliAnySize, ColourPictureRunsAsGrey) {
    // Two colour pixels per level pair: the grey rule is (299 R + 587 G + 114 B + 500) div 1000.
    std::vector<std::uint8_t> rgb(3 * 40 * 20);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 50;
    }
    Save("colour.png", EncodeRgbPng(40, 20, rgb.data()));
    // With no --filter the run only converts, so the output shows the grey rule alone.
    ASSERT_EQ(Run({"run", Path("colour.png"), "-o", Path("grey.raw")}), 0) << process->Stderr();
    std::ifstream f(Path("grey.raw"), std::ios::binary);
    // The extra parentheses round the first argument stop this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The raw file is 40 x 20 bytes, one per pixel with no header.
    ASSERT_EQ(bytes.size(), 800u);
    // (59800 + 58700 + 5700 + 500) div 1000 = 124
    for (char b : bytes) ASSERT_EQ(static_cast<unsigned char>(b), 124);
}

TEST_F(CliAnySize, InfoHistogramAndProfile) {
    Picture p(20, 16);
    p.fill(9);
    p.at(3, 2) = 0;
    p.at(4, 2) = 250;
    Save("p.pgm", EncodePicture(p, PictureKind::Pgm));
    // The exact mean lies halfway between two printable values, and the expected text rounds it up
    // to 9.73. Level 0 does count here, as the minimum and in the mean's 320 pixels.
    ASSERT_EQ(Run({"info", Path("p.pgm")}), 0) << process->Stderr();
    // mean (318 * 9 + 250) / 320 = 9.725
    EXPECT_EQ(process->Stdout(), Path("p.pgm") + "\tpgm\t20\t16\t0\t250\t9.73\n");

    ASSERT_EQ(Run({"histogram", Path("p.pgm"), "--csv"}), 0) << process->Stderr();
    std::istringstream lines(process->Stdout());
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // One header and 256 levels, so level L is in rows[L + 1].
    ASSERT_EQ(rows.size(), 257u);
    EXPECT_EQ(rows[0], "level,count");
    EXPECT_EQ(rows[1], "0,0");  // level 0 is never counted
    EXPECT_EQ(rows[10], "9,318");
    EXPECT_EQ(rows[251], "250,1");

    ASSERT_EQ(Run({"profile", Path("p.pgm"), "2", "2", "6", "2"}), 0) << process->Stderr();
    // The run samples after each step: (3,2) (4,2) (5,2) (6,2).
    EXPECT_EQ(process->Stdout(), "3\t2\t0\n4\t2\t250\n5\t2\t9\n6\t2\t9\n");
    std::string expected;
    // The literal text above fixes the format and the order; this loop also ties the output to the
    // core's own samples.
    for (const RunSample& s : BrightnessRunSamples(p, 2, 2, 6, 2))
        expected += std::to_string(s.x) + "\t" + std::to_string(s.y) + "\t" + std::to_string(s.level) + "\n";
    EXPECT_EQ(process->Stdout(), expected);
}

TEST_F(CliAnySize, InfoReportsEveryBadFileAndGoesOn) {
    // Left unfilled: the zeros expected from info rely on a new picture starting at level 0.
    Picture p(16, 16);
    Save("good.png", EncodePicture(p, PictureKind::Png));
    Save("bad.png", {'n', 'o', 't'});
    // The bad file comes first, so the good file's row proves that info went on. The exit code
    // still reports the failure.
    EXPECT_EQ(Run({"info", Path("bad.png"), Path("good.png")}), 1);
    EXPECT_EQ(process->Stdout(), Path("good.png") + "\tpng\t16\t16\t0\t0\t0.00\n");
    EXPECT_NE(process->Stderr().find(Path("bad.png") + ": "), std::string::npos) << process->Stderr();
}

TEST_F(CliAnySize, RenderFramesFollowTheSizeAndLineNeedsTheWindowSize) {
    Save("p.png", EncodePicture(Sample(), PictureKind::Png));
    ASSERT_EQ(Run({"render", Path("p.png"), "--palette", RAVIX_SAMPLES_DIR "/GRAY2.PAL", "--display", Path("d.raw"),
                   "--graph", Path("g.raw")}),
              0)
        << process->Stderr();
    std::ifstream f(Path("d.raw"), std::ios::binary | std::ios::ate);
    // Opening at the end makes tellg() the file size, here 2 * 333 * 257 = 171162. A file that
    // failed to open would give -1 and fail the check.
    EXPECT_EQ(static_cast<long long>(f.tellg()), 2LL * 333 * (217 + 40));  // W x (H + 40), two bytes a pixel
    // The 333 x 217 picture is refused once --line is given. New output names are used because
    // d.raw already exists from the first render and would spoil the check that nothing was
    // written.
    EXPECT_EQ(Run({"render", Path("p.png"), "--palette", RAVIX_SAMPLES_DIR "/GRAY2.PAL", "--display", Path("d2.raw"),
                   "--graph", Path("g2.raw"), "--line", "1", "1", "5", "5"}),
              1);
    EXPECT_NE(process->Stderr().find("320 x 200"), std::string::npos) << process->Stderr();
    EXPECT_FALSE(std::ifstream(Path("d2.raw")).good());
}

}  // namespace
}  // namespace ravix
