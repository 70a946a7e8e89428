#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/workbench/workspace.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = RAVIX_SAMPLES_DIR;
// Five bits a channel with red on top: 0x7C00 is red 31 with green and blue 0, and 0x7FFF has all
// three at 31.
constexpr Rgb555 kRed = 0x7C00;
constexpr Rgb555 kWhite = 0x7FFF;

// A file that cannot be opened gives an empty vector and no error, so callers check sizes before
// they index.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Puts each pixel together low byte first: the bytes 00 7C become 0x7C00. An odd last byte would
// be dropped by the division.
std::vector<Rgb555> ReadFrame(const fs::path& path) {
    const std::vector<std::uint8_t> b = ReadBytes(path);
    std::vector<Rgb555> out(b.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<Rgb555>(b[2 * i] | (b[2 * i + 1] << 8));
    return out;
}

// The colour of each grey level, straight from the palette file's 6-bit triples.
std::vector<Rgb555> PaletteColours() {
    const std::vector<std::uint8_t> pal = ReadBytes(kSamples + "/GRAY2.PAL");
    std::vector<Rgb555> lut(256);
    // Halving takes a 6-bit value to 5 bits, so 63 becomes 31 and 32 becomes 16. The file must
    // hold at least 256 * 3 = 768 bytes, which is not checked here.
    for (int i = 0; i < 256; ++i) lut[i] = PackRgb555(pal[3 * i] >> 1, pal[3 * i + 1] >> 1, pal[3 * i + 2] >> 1);
    return lut;
}

class CliRender : public ::testing::Test {
protected:
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, which is why TearDown has to empty it.
    fs::path dir = fs::temp_directory_path() / ("ravix_cli_render_" + std::to_string(::getpid()));
    std::string picture = kSamples + "/PORTRAIT.VGA";
    std::string stderrText;

    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // Runs `ravix-cli render ARGS` inside the temporary directory; returns the exit status.
    int Render(const std::string& args) {
        // The change of directory makes plain names such as d.raw land in the temporary folder,
        // and a palette left out is looked for there too. ARGS goes to the shell as it is, so
        // callers quote paths themselves.
        const std::string cmd = "cd '" + dir.string() + "' && '" RAVIX_CLI_PATH "' render " + args + " 2>stderr.txt";
        const int rc = std::system(cmd.c_str());
        const std::vector<std::uint8_t> err = ReadBytes(dir / "stderr.txt");
        stderrText.assign(err.begin(), err.end());
        // Removed after reading, so that the folder holds only what the command wrote.
        fs::remove(dir / "stderr.txt");
        // A shell that did not exit normally gives -1, which no exit status can equal, so it never
        // passes for success.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
    // Begins with a space so that it can be appended directly to the quoted picture.
    std::string Palette() const { return " --palette '" + kSamples + "/GRAY2.PAL'"; }
    Rgb555 At(const std::vector<Rgb555>& frame, int x, int y) const { return frame[y * kDisplayWidth + x]; }
};

TEST_F(CliRender, RawFramesShowPictureAndHistogram) {
    ASSERT_EQ(Render("'" + picture + "'" + Palette() + " --display d.raw --graph g.raw"), 0) << stderrText;
    // The sizes are asserted first because At and the loops below index without a bounds check.
    ASSERT_EQ(fs::file_size(dir / "d.raw"), 153600u);
    ASSERT_EQ(fs::file_size(dir / "g.raw"), 102400u);
    const std::vector<std::uint8_t> pic = ReadBytes(picture);
    const std::vector<Rgb555> lut = PaletteColours(), display = ReadFrame(dir / "d.raw"), graph = ReadFrame(dir / "g.raw");
    // The picture has 200 rows and the display 240: the first 200 show the picture through the
    // palette, the other 40 must be black.
    for (int y = 0; y < kDisplayHeight; ++y)
        for (int x = 0; x < kDisplayWidth; ++x)
            ASSERT_EQ(At(display, x, y), y < kHeight ? lut[pic[y * kWidth + x]] : 0) << x << "," << y;
    // The histogram: a baseline pixel exactly for the levels above 0 that occur.
    std::vector<bool> occurs(256, false);
    // Level 0 is left out on purpose: it gets no bar even when the picture contains it.
    for (std::uint8_t v : pic) occurs[v] = v != 0;
    for (int level = 0; level < 256; ++level)
        EXPECT_EQ(graph[199 * kGraphWidth + level], occurs[level] ? kBarColour : kGraphBackground) << level;
}

TEST_F(CliRender, LineIsDrawnAndPlotted) {
    ASSERT_EQ(Render("'" + picture + "'" + Palette() + " --display d.raw --graph g.raw --line 10 20 100 20"), 0)
        << stderrText;
    // The end cross wins over the line: columns 95 to 99 belong to the line but must be white. The
    // line's own red begins at its start point, column 10.
    const std::vector<Rgb555> display = ReadFrame(dir / "d.raw"), graph = ReadFrame(dir / "g.raw");
    for (int x = 5; x <= 9; ++x) EXPECT_EQ(At(display, x, 20), kWhite) << x;  // start cross left of the line
    for (int x = 10; x <= 94; ++x) EXPECT_EQ(At(display, x, 20), kRed) << x;
    for (int x = 95; x <= 104; ++x) EXPECT_EQ(At(display, x, 20), kWhite) << x;  // end cross
    // 90 samples spread over columns 0..254; column 255 and row 0 keep the background.
    for (int col = 0; col < kGraphWidth; ++col) {
        EXPECT_EQ(graph[199 * kGraphWidth + col], col < 255 ? kBarColour : kGraphBackground) << col;
        EXPECT_EQ(graph[col], kGraphBackground) << col;
    }
}

TEST_F(CliRender, NegativeCoordinatesParse) {
    // The end point lies outside the picture, and "-162" begins like an option. It has to be taken
    // as a coordinate of --line.
    ASSERT_EQ(Render("'" + picture + "'" + Palette() + " --display d.raw --graph g.raw --line 10 20 -162 300"), 0)
        << stderrText;
    // 280 steps of (-172/280, 1): the second point is (9.39, 21).
    EXPECT_EQ(At(ReadFrame(dir / "d.raw"), 9, 21), kRed);
}

TEST_F(CliRender, PngHoldsExpandedChannels) {
    // The second name ends in capitals, so the suffix must choose the format whatever its case.
    ASSERT_EQ(Render("'" + picture + "'" + Palette() + " --display d.png --graph g.PNG --line 0 0 100 0"), 0)
        << stderrText;
    const std::vector<std::uint8_t> png = ReadBytes(dir / "d.png");
    // Guards the fixed offsets used below.
    ASSERT_GT(png.size(), 49u + 3 * 320);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // PNG numbers are stored high byte first. The 8 bytes of signature, 4 of chunk length and 4 of
    // chunk type put the width at 16, the height at 20 and the colour type at 25.
    EXPECT_EQ((png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19], 320);  // IHDR width
    EXPECT_EQ((png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23], 240);  // height
    EXPECT_EQ(png[25], 2);                                                        // RGB
    // Row 0 as the picture library decodes it.
    ASSERT_EQ(VIPS_INIT("core_tests"), 0);
    // libvips reads from the given buffer without copying it, so png must stay alive and unchanged
    // while the image is in use.
    VipsImage* image = nullptr;
    ASSERT_EQ(vips_pngload_buffer(const_cast<std::uint8_t*>(png.data()), png.size(), &image, nullptr), 0);
    std::size_t bytes = 0;
    // Decodes the whole picture into a new block that no longer depends on the image. The image
    // can therefore be released at once, while the block is the caller's to free with g_free.
    void* rows = vips_image_write_to_memory(image, &bytes);
    g_object_unref(image);
    ASSERT_EQ(bytes, 3u * 320 * 240);
    const std::vector<std::uint8_t> row0(static_cast<std::uint8_t*>(rows), static_cast<std::uint8_t*>(rows) + 3 * 320);
    g_free(rows);
    auto pixel = [&](int x) { return std::vector<int>(row0.begin() + 3 * x, row0.begin() + 3 * x + 3); };
    EXPECT_EQ(pixel(0), (std::vector<int>{255, 0, 0}));  // the red line, 31 expanded to 255
    // Column 200 is well past the line's end at 100, so the palette colour of the picture shows
    // there.
    const Rgb555 p = PaletteColours()[ReadBytes(picture)[200]];
    // Repeats the top bits in the low ones so that the full range is reached: 31 gives 248 | 7 =
    // 255, 16 gives 128 | 4 = 132, and 0 stays 0.
    auto expand = [](int c) { return (c << 3) | (c >> 2); };
    EXPECT_EQ(pixel(200), (std::vector<int>{expand((p >> 10) & 31), expand((p >> 5) & 31), expand(p & 31)}));
    EXPECT_EQ(ReadBytes(dir / "g.PNG")[25], 2);
}

TEST_F(CliRender, FailuresWriteNothing) {
    struct Case { std::string args, message; };
    const std::string outs = " --display d.raw --graph g.raw";
    for (const Case& c : {
             Case{"'" + picture + "'" + outs, "GRAY2.PAL: the file does not exist"},  // none in the working directory
             Case{"missing.vga" + Palette() + outs, "missing.vga: the file does not exist"},
             Case{"'" + picture + "'" + Palette() + " --display d.raw", "--graph"},
             Case{"'" + picture + "'" + Palette() + outs + " --line 1 2 3", "--line"},
             Case{"'" + picture + "'" + Palette() + outs + " --line 1 2 x 4", "x"},
             Case{"'" + picture + "'" + Palette() + " --display d.raw --graph no/such/dir/g.raw",
                  "no/such/dir/g.raw: cannot write: No such file or directory"},
         }) {
        SCOPED_TRACE(c.args);
        EXPECT_NE(Render(c.args), 0);
        EXPECT_NE(stderrText.find(c.message), std::string::npos) << stderrText;
        EXPECT_FALSE(fs::exists(dir / "d.raw"));
        EXPECT_FALSE(fs::exists(dir / "g.raw"));
    }
}

}  // namespace
}  // namespace ravix
