// TIFF and PNG pictures streamed by ravix-cli run: the rows a file gives are
// those of the whole-picture reader, the results those of the run in memory,
// a TIFF written row by row holds the pixels of the in-memory writer's, and
// a broken input or a full disk leaves no output and no temporary file.
// Every fixture is made here, by libtiff and libpng.
#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/files/picture_format_error.h"
#include "core/files/picture_formats.h"
#include "core/files/row_files.h"
#include "support/cli_process.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A gradient with noise, sample c of pixel (x, y), over the full range of
// `bits`.
unsigned Sample(int x, int y, int c, int bits) {
    // Position and channel alone decide the noise, so a sample has the same value whichever writer
    // asks for it and in whatever order. The products are unsigned and may wrap.
    unsigned h = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u ^ static_cast<unsigned>(c) * 83492791u;
    // Folds higher bits into the low ones, since the masks below keep only the low 5 or 10 bits.
    h ^= h >> 13;
    // Sample(1, 2, 1, 8) has ramp 5 + 6 + 90 = 101, and its noise brings it to between 101 and
    // 132. The step of 90 per channel keeps swapped channels from passing unnoticed.
    const unsigned ramp = static_cast<unsigned>(x * 5 + y * 3 + c * 90);
    // The mask wraps values past the top back to the dark end: an 8-bit ramp of 500 without noise
    // becomes 244. The factor 251 spreads the ramp over the 16-bit range, where the noise may
    // reach 1023.
    return bits == 16 ? (ramp * 251 + (h & 0x3FF)) & 0xFFFF : (ramp + (h & 31)) & 0xFF;
}

struct TiffShape {
    int width, height;
    int spp = 1, bps = 8;
    int photometric = PHOTOMETRIC_MINISBLACK;
    int tileWidth = 0, tileHeight = 0;  // 0: strips
    int rowsPerStrip = 8;
    int compression = COMPRESSION_ADOBE_DEFLATE;
    const char* mode = "w";  // "w8" BigTIFF, "wb" big-endian
    int orientation = ORIENTATION_TOPLEFT;
    int alpha = EXTRASAMPLE_UNASSALPHA;  // the kind of the samples beyond the colour
};

// Rows of samples, native order (libtiff swaps them as the file wants).
std::vector<std::uint8_t> TiffRow(const TiffShape& s, int y, int from, int count) {
    const int bytes = s.bps / 8;
    // The zeros remain as padding where a tile reaches past the right edge. At width 211, a tile
    // 64 wide that starts at column 192 holds 19 real pixels and 45 zero ones.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(count) * s.spp * bytes, 0);
    for (int i = 0; i < count && from + i < s.width; ++i)
        for (int c = 0; c < s.spp; ++c) {
            // Rows below the picture are padding as well: at height 157, a tile 32 high that
            // starts at row 128 ends with three rows of zeros.
            const unsigned v = y < s.height ? Sample(from + i, y, c, s.bps) : 0;
            // Byte offset with the samples of a pixel side by side: in 16-bit RGBA, sample 1 of
            // pixel 2 starts at (2 * 4 + 1) * 2 = 18.
            const std::size_t at = (static_cast<std::size_t>(i) * s.spp + c) * bytes;
            if (bytes == 2) {
                const auto v16 = static_cast<std::uint16_t>(v);
                std::memcpy(&row[at], &v16, 2);
            } else {
                row[at] = static_cast<std::uint8_t>(v);
            }
        }
    return row;
}

void WriteTiff(const std::string& path, const TiffShape& s) {
    TIFF* t = TIFFOpen(path.c_str(), s.mode);
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bps);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(t, TIFFTAG_ORIENTATION, s.orientation);
    const int base = s.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    const std::vector<std::uint16_t> extra(static_cast<std::size_t>(std::max(0, s.spp - base)), s.alpha);
    if (s.spp > base) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, s.spp - base, extra.data());
    std::vector<std::uint16_t> map(256);
    if (s.photometric == PHOTOMETRIC_PALETTE) {
        for (int i = 0; i < 256; ++i) map[i] = static_cast<std::uint16_t>((255 - i) * 257);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    if (s.tileWidth > 0) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, s.tileWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, s.tileHeight);
        for (int top = 0; top < s.height; top += s.tileHeight)
            for (int left = 0; left < s.width; left += s.tileWidth) {
                std::vector<std::uint8_t> tile;
                for (int r = 0; r < s.tileHeight; ++r) {
                    const std::vector<std::uint8_t> row = TiffRow(s, top + r, left, s.tileWidth);
                    tile.insert(tile.end(), row.begin(), row.end());
                }
                ASSERT_GE(TIFFWriteEncodedTile(t, TIFFComputeTile(t, left, top, 0, 0), tile.data(),
                                               static_cast<tmsize_t>(tile.size())),
                          0);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
        for (int y = 0; y < s.height; ++y) {
            std::vector<std::uint8_t> row = TiffRow(s, y, 0, s.width);
            ASSERT_GE(TIFFWriteScanline(t, row.data(), y, 0), 0);
        }
    }
    TIFFClose(t);
}

// Filled by position like TiffShape, so the order of the fields matters to the cases.
struct PngShape {
    int width, height;
    int colourType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
};

void WritePng(const std::string& path, const PngShape& s) {
    // A palette pixel is one index byte, so it counts as one channel, just as grey does.
    const int channels = s.colourType == PNG_COLOR_TYPE_RGB ? 3 : s.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    const int bytes = s.bitDepth / 8;
    // The whole picture is laid out first because png_write_image takes pointers to all rows,
    // which lets it make the several passes of an interlaced file itself.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(s.width) * s.height * channels * bytes);
    std::vector<png_bytep> rows(static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        // Points into pixels, which therefore must not be resized before the image is written.
        rows[y] = pixels.data() + static_cast<std::size_t>(y) * s.width * channels * bytes;
        for (int x = 0; x < s.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = Sample(x, y, c, s.bitDepth);
                png_bytep p = rows[y] + (static_cast<std::size_t>(x) * channels + c) * bytes;
                if (bytes == 2) {
                    // PNG stores 16-bit samples with the high byte first, so 0x1234 becomes 0x12,
                    // 0x34 on any host.
                    p[0] = static_cast<std::uint8_t>(v >> 8);
                    p[1] = static_cast<std::uint8_t>(v);
                } else {
                    p[0] = static_cast<std::uint8_t>(v);
                }
            }
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Red and green add up to 255, so they differ in every entry and none is grey: index 100 is
    // (100, 155, 50). The level a reader makes of it depends on how it weighs the colours.
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[i] = png_color{static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i / 2)};
    png_init_io(png, f);
    png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colourType, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 256);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

class CliStreamFormats : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_.Path(name); }
    Bytes Read(const std::string& name) const { return test::TempDir::Read(Path(name)); }

    // Takes the arguments by value so that the subcommand can be put in front. The process object
    // is a member, which lets Stderr() report on the run just made.
    int Run(std::vector<std::string> args, const test::CliOptions& options = {}) {
        args.insert(args.begin(), "run");
        return test::RunCli(cli_, args, options);
    }
    std::string Stderr() const { return cli_.Stderr(); }
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> names;
        // rfind with position 0 tests for a prefix: a name that has ".ravix-" further in does not
        // count. Subfolders are not searched.
        for (const auto& e : fs::directory_iterator(dir_.Path("")))
            if (e.path().filename().string().rfind(".ravix-", 0) == 0) names.push_back(e.path().filename());
        return names;
    }
    // The rows OpenRowFile gives, in bands of 5 with a second sweep begun
    // halfway through the first, are the picture the whole-picture reader
    // makes.
    void ExpectRowsOfTheWholePicture(const std::string& input) {
        const Picture whole = ReadLibraryPicture(input);
        std::unique_ptr<RowSource> rows = OpenRowFile(input);
        ASSERT_EQ(rows->width(), whole.width());
        ASSERT_EQ(rows->height(), whole.height());
        // Copied for its size, then cleared, so that a row the source fails to deliver does not
        // match by accident.
        Bytes got(whole.begin(), whole.end());
        std::fill(got.begin(), got.end(), 0);
        rows->Read(got.data(), 5);
        // Goes on from row 5 to the middle with a band of another size: 157 / 2 - 5 = 73 rows. The
        // picture has to be at least 10 rows high, or the count turns negative.
        rows->Read(got.data() + 5 * whole.width(), whole.height() / 2 - 5);
        // Begins again with rows still unread. If the source stayed where it was, the next band
        // would hold rows from the middle and the comparison below would fail.
        rows->Restart();
        for (int y = 0; y < whole.height(); y += 5) {
            // The last band may be shorter: at height 157 it starts at row 155 and has 2 rows.
            const int n = std::min(5, whole.height() - y);
            rows->Read(got.data() + static_cast<std::size_t>(y) * whole.width(), n);
        }
        EXPECT_TRUE(got == Bytes(whole.begin(), whole.end())) << "rows differ from the whole picture";
    }
    // And a run streamed through steps that sweep several times makes the
    // bytes of the run in memory.
    void ExpectStreamedAsInMemory(const std::string& input) {
        ExpectRowsOfTheWholePicture(input);
        const std::vector<std::string> steps = {"--filter", "KesAlg", "--filter", "Blur", "--filter", "Gaußfilter",
                                                "--filter", "Kontrast++", "--filter", "Laplace"};
        std::vector<std::string> memory = {input, "-o", Path("mem.pgm")};
        // Same input and steps as the run above, apart from the budget: 1K is far below the 211 *
        // 157 = 33127 samples of the fixtures.
        std::vector<std::string> streamed = {input, "-o", Path("str.pgm"), "--memory", "1K"};
        memory.insert(memory.end(), steps.begin(), steps.end());
        streamed.insert(streamed.end(), steps.begin(), steps.end());
        ASSERT_EQ(Run(memory), 0) << Stderr();
        ASSERT_EQ(Run(streamed), 0) << Stderr();
        EXPECT_EQ(Read("str.pgm"), Read("mem.pgm"));
        EXPECT_TRUE(Temporaries().empty());
    }

    test::TempDir dir_;
    test::CliProcess cli_;
};

TEST_F(CliStreamFormats, TiffStreamsAsInMemory) {
    struct Case {
        const char* name;
        TiffShape shape;
    };
    // Fields left out keep the defaults of TiffShape, so the first case is grey, 8-bit and
    // deflated in strips of 8 rows. A strip height equal to the picture's, as in the second, gives
    // a single strip.
    const Case cases[] = {
        {"strips, 8-bit grey", {211, 157}},
        {"one uncompressed strip", {211, 157, 1, 8, PHOTOMETRIC_MINISBLACK, 0, 0, 157, COMPRESSION_NONE}},
        {"tiles, 8-bit grey", {211, 157, 1, 8, PHOTOMETRIC_MINISBLACK, 64, 32}},
        {"BigTIFF tiles", {211, 157, 1, 8, PHOTOMETRIC_MINISBLACK, 32, 16, 0, COMPRESSION_ADOBE_DEFLATE, "w8"}},
        {"16-bit grey", {211, 157, 1, 16}},
        {"16-bit grey, big-endian", {211, 157, 1, 16, PHOTOMETRIC_MINISBLACK, 0, 0, 8, COMPRESSION_NONE, "wb"}},
        {"grey and alpha", {211, 157, 2, 8}},
        {"8-bit RGB", {211, 157, 3, 8, PHOTOMETRIC_RGB}},
        {"16-bit RGBA tiles", {211, 157, 4, 16, PHOTOMETRIC_RGB, 48, 48}},
        // Read whole, as they fit in memory.
        {"palette", {211, 157, 1, 8, PHOTOMETRIC_PALETTE}},
        {"white is zero", {211, 157, 1, 8, PHOTOMETRIC_MINISWHITE}},
        {"turned a quarter", {211, 157, 1, 8, PHOTOMETRIC_MINISBLACK, 0, 0, 8, COMPRESSION_ADOBE_DEFLATE, "w",
                              ORIENTATION_RIGHTTOP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the file of the one before.
        WriteTiff(Path("in.tif"), c.shape);
        ExpectStreamedAsInMemory(Path("in.tif"));
    }
}

// A compressed strip larger than 64 MiB is decoded a row at a time, and
// read again from its start for a second sweep.
TEST_F(CliStreamFormats, TiffStripTooLargeToHoldIsReadByRows) {
    // 8200 * 8200 = 67240000 bytes lie just above 64 MiB, which is 67108864. With 8200 rows per
    // strip they form one strip, and the default compression applies.
    WriteTiff(Path("in.tif"), {8200, 8200, 1, 8, PHOTOMETRIC_MINISBLACK, 0, 0, 8200});
    ExpectRowsOfTheWholePicture(Path("in.tif"));
}

TEST_F(CliStreamFormats, PngStreamsAsInMemory) {
    struct Case {
        const char* name;
        PngShape shape;
    };
    const Case cases[] = {
        {"8-bit grey", {211, 157}},
        {"16-bit grey", {211, 157, PNG_COLOR_TYPE_GRAY, 16}},
        {"16-bit RGB", {211, 157, PNG_COLOR_TYPE_RGB, 16}},
        {"palette", {211, 157, PNG_COLOR_TYPE_PALETTE, 8}},
        // Read whole, as it fits in memory.
        {"interlaced", {211, 157, PNG_COLOR_TYPE_GRAY, 8, PNG_INTERLACE_ADAM7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As with the TIFF cases, the one input file is rewritten for each shape.
        WritePng(Path("in.png"), c.shape);
        ExpectStreamedAsInMemory(Path("in.png"));
    }
}

// Alpha is no part of the grey picture, associated (premultiplied) or not:
// the stored samples are the colour, through the grey rule, in memory and
// streamed alike.
TEST_F(CliStreamFormats, TiffAlphaIsIgnoredOnEveryPath) {
    struct Case {
        const char* name;
        TiffShape shape;
    };
    const Case cases[] = {
        {"grey and alpha", {61, 47, 2, 8}},
        {"16-bit grey and alpha", {61, 47, 2, 16}},
        {"RGBA", {61, 47, 4, 8, PHOTOMETRIC_RGB}},
        {"16-bit RGBA", {61, 47, 4, 16, PHOTOMETRIC_RGB}},
    };
    for (const Case& c : cases)
        for (int alpha : {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_ASSOCALPHA}) {
            SCOPED_TRACE(std::string(c.name) + (alpha == EXTRASAMPLE_ASSOCALPHA ? ", associated" : ", unassociated"));
            TiffShape shape = c.shape;
            shape.alpha = alpha;
            WriteTiff(Path("in.tif"), shape);
            auto level = [&](int x, int y, int band) {
                const unsigned v = Sample(x, y, band, shape.bps);
                return shape.bps == 16 ? (v * 255 + 32767) / 65535 : v;
            };
            Bytes expected;
            for (int y = 0; y < shape.height; ++y)
                for (int x = 0; x < shape.width; ++x)
                    expected.push_back(static_cast<std::uint8_t>(
                        shape.spp < 3 ? level(x, y, 0)
                                      : (299 * level(x, y, 0) + 587 * level(x, y, 1) + 114 * level(x, y, 2) + 500) / 1000));
            const Picture whole = ReadLibraryPicture(Path("in.tif"));
            EXPECT_TRUE(Bytes(whole.begin(), whole.end()) == expected);
            ExpectRowsOfTheWholePicture(Path("in.tif"));
            std::string histogram[2];
            for (int streamed = 0; streamed < 2; ++streamed) {
                test::CliOptions options;
                if (streamed) options.env = {{"RAVIX_MEMORY", "1K"}};
                ASSERT_EQ(test::RunCli(cli_, {"histogram", Path("in.tif")}, options), 0) << Stderr();
                histogram[streamed] = cli_.Stdout();
            }
            EXPECT_EQ(histogram[1], histogram[0]);
        }
}

// A PNG with a side beyond libpng's own limit (1 000 000) but within the
// streamed limits: beyond the in-memory limits, it streams.
TEST_F(CliStreamFormats, PngOfAMillionRowsStreams) {
    const int width = 16, height = 1048576;
    Bytes pgm;
    {
        FILE* f = std::fopen(Path("tall.png").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const std::string header = "P5\n16 1048576\n255\n";
        pgm.assign(header.begin(), header.end());
        std::vector<std::uint8_t> row(width);
        for (int y = 0; y < height; ++y) {
            // 4096 rows of each level, levels 0 to 255 in turn.
            std::fill(row.begin(), row.end(), static_cast<std::uint8_t>(y >> 12));
            png_write_row(png, row.data());
            pgm.insert(pgm.end(), row.begin(), row.end());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    ASSERT_EQ(test::RunCli(cli_, {"info", Path("tall.png")}), 0) << Stderr();
    EXPECT_EQ(cli_.Stdout(), Path("tall.png") + "\tpng\t16\t1048576\t-\t-\t-\n");
    ASSERT_EQ(test::RunCli(cli_, {"histogram", Path("tall.png"), "--csv"}), 0) << Stderr();
    std::string counts = "level,count\n0,0\n";
    for (int level = 1; level < 256; ++level) counts += std::to_string(level) + ",65536\n";
    EXPECT_EQ(cli_.Stdout(), counts);
    ASSERT_EQ(Run({Path("tall.png"), "-o", Path("tall.pgm")}), 0) << Stderr();
    EXPECT_TRUE(Read("tall.pgm") == pgm);
}

// The TIFF written row by row holds the pixels of the in-memory writer's,
// laid out the same way.
TEST_F(CliStreamFormats, TiffWrittenAsRowsHasThePixelsOfTheInMemoryWriter) {
    // The input is tiled while strips are expected of both outputs, so the layout checked below
    // cannot have been carried over from the input.
    WriteTiff(Path("in.tif"), {300, 290, 1, 8, PHOTOMETRIC_MINISBLACK, 64, 64});
    ASSERT_EQ(Run({Path("in.tif"), "-o", Path("mem.tif"), "--filter", "Blur", "--filter", "KesAlg"}), 0) << Stderr();
    ASSERT_EQ(Run({Path("in.tif"), "-o", Path("str.tif"), "--filter", "Blur", "--filter", "KesAlg", "--memory", "1K"}), 0)
        << Stderr();
    // Compared as decoded pixels, not as file bytes: the two files may differ in how they are put
    // together and still hold the same picture.
    const Picture memory = ReadLibraryPicture(Path("mem.tif"));
    const Picture streamed = ReadLibraryPicture(Path("str.tif"));
    ASSERT_EQ(streamed.width(), 300);
    ASSERT_EQ(streamed.height(), 290);
    EXPECT_TRUE(Bytes(streamed.begin(), streamed.end()) == Bytes(memory.begin(), memory.end()));
    for (const char* name : {"mem.tif", "str.tif"}) {
        SCOPED_TRACE(name);
        TIFF* t = TIFFOpen(Path(name).c_str(), "r");
        ASSERT_NE(t, nullptr);
        // TIFFGetField leaves a variable alone when the tag is absent, so the zeros make a missing
        // tag fail the checks. The widths must fit the tags, because the pointers pass through
        // variable arguments unchecked.
        std::uint16_t compression = 0, predictor = 0;
        std::uint32_t rows = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(t, TIFFTAG_PREDICTOR, &predictor);
        TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &rows);
        EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
        EXPECT_EQ(predictor, PREDICTOR_HORIZONTAL);
        EXPECT_EQ(rows, 128u);
        // 290 rows in strips of 128 make 128 + 128 + 34, hence three.
        EXPECT_EQ(TIFFNumberOfStrips(t), 3u);
        TIFFClose(t);
    }
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(CliStreamFormats, BadStreamsLeaveTheOutputAsItWas) {
    // A header of 2000000 x 16 with one token strip.
    {
        TIFF* t = TIFFOpen(Path("wide.tif").c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 2000000);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        std::uint8_t raw[8] = {};
        TIFFWriteRawStrip(t, 0, raw, sizeof raw);
        TIFFClose(t);
    }
    // Uncompressed strips of 8 rows, the sixth of them cut to half.
    {
        const TiffShape s{97, 83, 1, 8, PHOTOMETRIC_MINISBLACK, 0, 0, 8, COMPRESSION_NONE};
        TIFF* t = TIFFOpen(Path("cut.tif").c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.height);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
        for (int strip = 0; strip * 8 < s.height; ++strip) {
            std::vector<std::uint8_t> data;
            for (int y = strip * 8; y < std::min(s.height, strip * 8 + 8); ++y) {
                const std::vector<std::uint8_t> row = TiffRow(s, y, 0, s.width);
                data.insert(data.end(), row.begin(), row.end());
            }
            if (strip == 5) data.resize(data.size() / 2);
            TIFFWriteRawStrip(t, strip, data.data(), static_cast<tmsize_t>(data.size()));
        }
        TIFFClose(t);
    }
    // A PNG ending halfway through its pixel data.
    WritePng(Path("whole.png"), {97, 83});
    Bytes png = Read("whole.png");
    png.resize(png.size() / 2);
    dir_.Write("cut.png", png);

    // An interlaced PNG's header of 40000 x 40000, and a PNG's header of
    // 2000000 x 16 (beyond libpng's own limit too), each with a token of
    // pixel data.
    for (auto [name, width, height, interlace] : {std::tuple{"big.png", 40000, 40000, PNG_INTERLACE_ADAM7},
                                                  std::tuple{"wide.png", 2000000, 16, PNG_INTERLACE_NONE}}) {
        FILE* f = std::fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
        png_init_io(png, f);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        const png_byte token[4] = {};
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), token, sizeof token);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    struct Case {
        const char* input;
        const char* output;
        std::string message;
    };
    const Case cases[] = {
        {"big.png", "out.pgm", "big.png: picture size 40000 x 40000 is not supported: width and height must be 16 to "
                               "32768 pixels; an interlaced PNG is read whole, not row by row"},
        {"wide.tif", "out.pgm", "wide.tif: picture size 2000000 x 16 is not supported: width and height must be 16 to "
                                "1048576 pixels"},
        {"wide.png", "out.pgm", "wide.png: picture size 2000000 x 16 is not supported: width and height must be 16 to "
                                "1048576 pixels"},
        {"cut.tif", "out.pgm", "cut.tif: the TIFF data is damaged or cut short"},
        {"cut.tif", "out.tif", "cut.tif: the TIFF data is damaged or cut short"},
        {"cut.png", "out.tif", "cut.png: the PNG data is damaged or cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " to " + c.output);
        dir_.Write(c.output, Bytes{'o', 'l', 'd'});
        EXPECT_EQ(Run({Path(c.input), "-o", Path(c.output), "--memory", "1K", "--filter", "Blur", "--filter", "KesAlg"}), 1);
        EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
        EXPECT_EQ(Read(c.output), (Bytes{'o', 'l', 'd'}));
        EXPECT_TRUE(Temporaries().empty());
    }
    // The cut strip is damage to the reader of whole pictures too.
    EXPECT_THROW(ReadLibraryPicture(Path("cut.tif")), PictureFormatError);
}

// A full disk stops the stream with the system's reason: a device that is
// full from the first byte, and a file that may not grow past 20 000 bytes
// (a disk filling in the middle of the rows).
TEST_F(CliStreamFormats, FullDiskStopsATiffStream) {
    WriteTiff(Path("in.tif"), {297, 283});
    EXPECT_EQ(Run({Path("in.tif"), "-o", "/dev/full", "--memory", "1K", "--filter", "Blur"}), 1);
    EXPECT_NE(Stderr().find("ravix-cli run: /dev/full: cannot write: No space left on device"), std::string::npos)
        << Stderr();
    dir_.Write("out.tif", Bytes{'o', 'l', 'd'});
    test::CliOptions limited;
    // Passed with this one run only. The picture has 297 * 283 = 84051 samples, and in.tif is
    // already written by the test itself.
    limited.fileSizeLimit = 20000;
    EXPECT_EQ(Run({Path("in.tif"), "-o", Path("out.tif"), "--memory", "1K", "--filter", "Blur"}, limited), 1);
    EXPECT_NE(Stderr().find("out.tif: cannot write: File too large"), std::string::npos) << Stderr();
    EXPECT_EQ(Read("out.tif"), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(Temporaries().empty());
}

// Kinds only ever decoded whole say, when a picture is larger than one held
// in memory, which kinds would have streamed it; other refusals keep their
// words.
TEST_F(CliStreamFormats, WholeOnlyKindsNameTheStreamedOnes) {
    const Bytes small = EncodePicture(Picture(64, 64), PictureKind::Jpeg);
    // Makes a JPEG that claims any size by patching the header of a small real one. The pixel data
    // still belongs to 64 x 64, so this serves only pictures refused for their size.
    auto jpegOf = [&small](int width, int height) {
        Bytes b = small;
        // Starts after the two bytes of the start marker; the bound keeps b[i + 8], the last byte
        // patched, inside the data.
        for (std::size_t i = 2; i + 9 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
                // JPEG stores both sizes high byte first, height before width: a width of 40000 is
                // 0x9C40 and goes in as 0x9C, 0x40.
                b[i + 5] = static_cast<std::uint8_t>(height >> 8);
                b[i + 6] = static_cast<std::uint8_t>(height);
                b[i + 7] = static_cast<std::uint8_t>(width >> 8);
                b[i + 8] = static_cast<std::uint8_t>(width);
                return b;
            }
        // Reports the failure without leaving the lambda, which still has to return bytes.
        ADD_FAILURE() << "no SOF0 marker";
        return b;
    };
    // GIF stores its sizes low byte first, width before height: 65535 x 20 becomes FF FF 14 00. No
    // pixel data follows, so the size alone must bring the refusal.
    auto gifOf = [](int width, int height) {
        Bytes b = {'G', 'I', 'F', '8', '9', 'a', static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                   static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8), 0x80, 0, 0,
                   0, 0, 0, 255, 255, 255, ';'};
        return b;
    };
    // Expected only where a picture is too large. The 8 x 20 case goes without it, as a picture
    // that is too small would not be accepted in another format either.
    const std::string tail = " pictures are read whole; larger pictures stream as TIFF, PNG or PGM";
    struct Case {
        PictureKind kind;
        Bytes bytes;
        std::string message;
    };
    // 30000 x 30000 passes the limit on each side but has 900000000 pixels, so it reaches the
    // separate limit on the total; 40000 x 100 has few pixels and fails on its width.
    const Case cases[] = {
        {PictureKind::Jpeg, jpegOf(40000, 100),
         "picture size 40000 x 100 is not supported: width and height must be 16 to 32768 pixels; JPEG" + tail},
        {PictureKind::Jpeg, jpegOf(30000, 30000),
         "picture size 30000 x 30000 is not supported: at most 268435456 pixels in all; JPEG" + tail},
        {PictureKind::Gif, gifOf(65535, 20),
         "picture size 65535 x 20 is not supported: width and height must be 16 to 32768 pixels; GIF" + tail},
        {PictureKind::Gif, gifOf(8, 20),
         "picture size 8 x 20 is not supported: width and height must be 16 to 32768 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Caught by hand rather than with EXPECT_THROW so that the whole message can be compared;
        // an exception of another type still fails the test.
        try {
            DecodeLibraryPicture(c.bytes.data(), c.bytes.size(), c.kind);
            ADD_FAILURE() << "not refused";
        } catch (const PictureFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // And so does run, which cannot stream them.
    dir_.Write("big.jpg", jpegOf(40000, 100));
    EXPECT_EQ(Run({Path("big.jpg"), "-o", Path("out.pgm"), "--memory", "1K"}), 1);
    // Looks for the ending only, since the command line puts its own words and the path in front.
    EXPECT_NE(Stderr().find("JPEG" + tail), std::string::npos) << Stderr();
}

}  // namespace
}  // namespace ravix
