// What the workbench's saves and exports write: the CSV texts, the graph's
// colours, and a replacement that never leaves a broken file behind.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "core/files/io_error.h"
#include "core/workbench/save_file.h"

namespace ravix {
namespace {

using test::Bytes;
using test::TempDir;

// Binary mode keeps each byte as it is on disk, with no line-end translation. A file that can't be
// opened reads as an empty string, not as an error.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SaveFile, HistogramCsvHasHeaderAndEveryLevel) {
    std::int32_t counts[256] = {};
    counts[1] = 7;
    // Nine digits, 2^28, so the count must be written in full, without grouping or an exponent.
    counts[255] = 268435456;
    const std::string csv = HistogramCsv(counts);
    // The header takes 12 characters and four rows of 4 make up the 28. Level 0 has a row although
    // its count is zero.
    EXPECT_EQ(csv.substr(0, 28), "level,count\n0,0\n1,7\n2,0\n3,0\n");
    EXPECT_EQ(csv.substr(csv.size() - 20), "254,0\n255,268435456\n");
    // One header and 256 levels, and the last row ends in a newline too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 257);
}

TEST(SaveFile, BrightnessRunCsvListsThePointsInPictureCoordinates) {
    Picture p(16, 16);
    p.at(3, 2) = 200;
    p.at(4, 2) = 9;
    // The run goes from (2,2) to (4,2), yet the samples begin at (3,2): the start point is not
    // listed.
    const std::vector<RunSample> samples = BrightnessRunSamples(p, 2, 2, 4, 2);
    EXPECT_EQ(BrightnessRunCsv(samples), "x,y,level\n3,2,200\n4,2,9\n");
    EXPECT_EQ(BrightnessRunCsv({}), "x,y,level\n");
}

TEST(SaveFile, GraphColoursWidenFiveBitChannels) {
    PictureView view;
    // 31 must widen to 255 and 16 to 132, that is 16 * 8 + 16 / 4: the top bits fill the low ones,
    // so full brightness stays full.
    view.GraphFrame[0] = PackRgb555(31, 0, 16);
    view.GraphFrame[1] = kGraphBackground;  // 14,14,14
    view.GraphFrame[kGraphWidth * kGraphHeight - 1] = kBarColour;  // 2,4,6
    const std::vector<std::uint8_t> rgb = GraphFrameRgb(view);
    ASSERT_EQ(rgb.size(), std::size_t{kGraphWidth} * kGraphHeight * 3);
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 6), (Bytes{255, 0, 132, 115, 115, 115}));
    EXPECT_EQ(Bytes(rgb.end() - 3, rgb.end()), (Bytes{16, 33, 49}));
}

TEST(SaveFile, ReplacesTheOldFileWhole) {
    TempDir dir;
    // Longer than the new contents, so writing over it without replacing it would leave a tail.
    const std::string path = dir.Write("out.bin", std::string("old contents"));
    WriteFileAtomically(path, {1, 2, 3});
    EXPECT_EQ(Slurp(path), std::string("\x01\x02\x03", 3));
    // Only the target is left in the folder: no temporary file stays.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(SaveFile, FailureLeavesNothingBehind) {
    TempDir dir;
    // A plain file stands where the path needs a folder, so the write cannot succeed.
    const std::string notAFolder = dir.Write("plain", std::string("x"));
    try {
        WriteFileAtomically(notAFolder + "/out.png", {1});
        FAIL() << "no error";
    } catch (const IoError&) {
    }
    EXPECT_EQ(Slurp(notAFolder), "x");
    EXPECT_THROW(WriteFileAtomically(dir.Path("missing/out.png"), {1}), IoError);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("missing")));
}

TEST(SaveFile, FullDiskIsReported) {
    try {
        // On Linux each write to this device fails with "no space left", which gives the error
        // without filling a disk.
        WriteFileAtomically("/dev/full", {1, 2, 3});
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.kind(), IoKind::DiskFull);
    }
}

}  // namespace
}  // namespace ravix
