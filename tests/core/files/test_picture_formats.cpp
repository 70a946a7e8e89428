// The picture formats read and written through the picture library: kinds by
// name, exact grey levels, round trips, reproducible files, and files that
// must be refused without harm.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <png.h>
#include <tiffio.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_dir.h"
#include "core/files/loader.h"
#include "core/workbench/picture_load.h"
#include "core/files/picture_formats.h"
#include "core/files/row_files.h"

namespace ravix {
namespace {

using test::Bytes;
using test::TempDir;

// Each test gets a fresh fixture object and with it an empty folder of its own, so file names may
// repeat from test to test. The library is started before each test, which is harmless when it is
// already running.
class PictureFormats : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(VIPS_INIT("core_tests"), 0); }
    TempDir dir;
};

// A picture whose levels vary in both directions and cover the scale.
Picture Pattern(int w, int h) {
    // The product term breaks the regular slope, so neighbouring rows are not mere shifted copies
    // of each other. At (2, 3) the level is 74 + 33 + 6 = 113.
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 37 + y * 11 + (x * y) % 29) & 255);
    return p;
}

// Samples of any layout as a file of the library, by the saver's suffix
// (".png", ".tif[compression=none]", ...).
Bytes Encode(const void* samples, int w, int h, int bands, VipsBandFormat format, VipsInterpretation interpretation,
             const char* suffix, int orientation = 0) {
    // The library copies the samples, so callers may pass a temporary. The size must be given in
    // bytes: 16 x 16 pixels of three 16-bit samples are 1536.
    VipsImage* memory = vips_image_new_from_memory_copy(samples, static_cast<std::size_t>(w) * h * bands *
                                                                     vips_format_sizeof(format),
                                                        w, h, bands, format);
    VipsImage* image = nullptr;
    // The interpretation is set on a copy of the image, since memory alone does not tell CMYK from
    // RGB with alpha. The copy holds its own reference to the source, so `memory` can be released
    // at once.
    EXPECT_EQ(vips_copy(memory, &image, "interpretation", interpretation, nullptr), 0);
    g_object_unref(memory);
    // 0 stands for no orientation tag at all; real values run from 1 to 8.
    if (orientation) vips_image_set_int(image, VIPS_META_ORIENTATION, orientation);
    void* buffer = nullptr;
    std::size_t length = 0;
    EXPECT_EQ(vips_image_write_to_buffer(image, suffix, &buffer, &length, nullptr), 0) << vips_error_buffer();
    g_object_unref(image);
    // The buffer belongs to the library's allocator, so its bytes are copied out before g_free
    // releases it.
    Bytes out(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    return out;
}

// This is the checksum PNG uses, one bit at a time: it starts with all bits set and is inverted at
// the end. The tests need their own so that they can build chunks, or damage one and seal it
// again, without asking the code under test.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and goes out as 00 01 86
// A0.
void PutBe32(Bytes& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the body alone, while the checksum covers type and body, so `start` is taken
// after the length is written. An empty body gives a chunk of 12 bytes. The type must have at
// least four characters, as exactly four are copied.
void PngChunk(Bytes& out, const char* type, const Bytes& body) {
    PutBe32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

// The chunk types of a PNG, in order; beside the pixels only the pixel
// aspect (pHYs) may be there.
const std::vector<std::string> kPlainPng = {"IHDR", "pHYs", "IDAT", "IEND"};
std::vector<std::string> PngChunkTypes(const Bytes& png) {
    std::vector<std::string> types;
    // The walk starts behind the 8-byte signature. A chunk takes 12 bytes beside its data (length,
    // type and checksum), so the 13 bytes of IHDR lead from 8 to 33. It stops when no whole chunk
    // fits any more, which leaves out bytes after the end.
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::uint32_t length = (png[pos] << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        types.emplace_back(png.begin() + static_cast<long>(pos) + 4, png.begin() + static_cast<long>(pos) + 8);
        pos += 12 + length;
    }
    return types;
}

// An EXIF block holding `orientation`, as libvips writes it into a WebP,
// without the "Exif" header a JPEG puts before it (as a PNG's eXIf chunk
// holds it).
Bytes ExifBlock(int orientation) {
    const Picture p(16, 16);
    const Bytes webp = Encode(p.data(), 16, 16, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".webp[lossless]", orientation);
    Bytes exif;
    for (std::size_t pos = 12; pos + 8 <= webp.size();) {
        const std::size_t length = webp[pos + 4] | (webp[pos + 5] << 8) | (webp[pos + 6] << 16) | (webp[pos + 7] << 24);
        if (std::memcmp(&webp[pos], "EXIF", 4) == 0) exif.assign(webp.begin() + static_cast<long>(pos + 8), webp.begin() + static_cast<long>(pos + 8 + length));
        pos += 8 + length + (length & 1);
    }
    if (exif.size() > 6 && std::memcmp(exif.data(), "Exif\0\0", 6) == 0) exif.erase(exif.begin(), exif.begin() + 6);
    return exif;
}

// A PNG with `chunks` put in before its first chunk of `before` ("IDAT",
// or "IEND" for chunks after the pixels).
Bytes WithPngChunks(const Bytes& png, const char* before, const std::vector<std::pair<const char*, Bytes>>& chunks) {
    std::size_t at = 8;
    while (at + 12 <= png.size() && std::memcmp(&png[at + 4], before, 4) != 0)
        at += 12 + ((png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]);
    Bytes out(png.begin(), png.begin() + static_cast<long>(at));
    for (const auto& [type, body] : chunks) PngChunk(out, type, body);
    out.insert(out.end(), png.begin() + static_cast<long>(at), png.end());
    return out;
}

// The picture a file gives streamed: every row of OpenRowFile.
Picture StreamedPicture(const std::string& path) {
    std::unique_ptr<RowSource> rows = OpenRowFile(path);
    Picture p(rows->width(), rows->height());
    rows->Read(p.data(), p.height());
    return p;
}

// Where a GIF's one frame lies on its screen, and what else the file says.
struct GifLayout {
    int screenWidth = 0, screenHeight = 0;  // 0: the frame's size
    int left = 0, top = 0;
    int background = 0;    // index of the screen's background colour
    int transparent = -1;  // index marked transparent, -1 for none
    int tableSize = 256;   // entries of the global colour table: 2, 4, ... 256
};

// A GIF of one frame with a four-colour palette, written byte by byte: 9-bit
// LZW codes with a clear code before the table would grow, so every pixel
// is a literal code.
Bytes PaletteGif(int w, int h, const std::array<std::array<std::uint8_t, 3>, 4>& palette,
                 const std::vector<std::uint8_t>& indices, const GifLayout& layout = {}) {
    Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
    auto le16 = [&](int v) { g.push_back(static_cast<std::uint8_t>(v)), g.push_back(static_cast<std::uint8_t>(v >> 8)); };
    le16(layout.screenWidth ? layout.screenWidth : w);
    le16(layout.screenHeight ? layout.screenHeight : h);
    int tableBits = 1;
    while ((1 << tableBits) < layout.tableSize) ++tableBits;
    g.insert(g.end(), {static_cast<std::uint8_t>(0xF0 | (tableBits - 1)), static_cast<std::uint8_t>(layout.background), 0});
    for (int i = 0; i < layout.tableSize; ++i)
        for (int c = 0; c < 3; ++c) g.push_back(i < 4 ? palette[i][c] : 0);
    if (layout.transparent >= 0)  // graphic control extension
        g.insert(g.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<std::uint8_t>(layout.transparent), 0});
    g.push_back(0x2C);
    le16(layout.left), le16(layout.top), le16(w), le16(h);
    g.push_back(0);
    g.push_back(8);  // minimum code size
    Bytes codes;
    std::uint32_t bits = 0;
    int nbits = 0;
    auto emit = [&](int code) {
        bits |= static_cast<std::uint32_t>(code) << nbits;
        for (nbits += 9; nbits >= 8; nbits -= 8, bits >>= 8) codes.push_back(static_cast<std::uint8_t>(bits));
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 200 == 0) emit(256);
        emit(indices[i]);
    }
    emit(257);
    if (nbits > 0) codes.push_back(static_cast<std::uint8_t>(bits));
    for (std::size_t pos = 0; pos < codes.size(); pos += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - pos);
        g.push_back(static_cast<std::uint8_t>(n));
        g.insert(g.end(), codes.begin() + static_cast<long>(pos), codes.begin() + static_cast<long>(pos + n));
    }
    g.push_back(0);
    g.push_back(0x3B);
    return g;
}

TEST_F(PictureFormats, KindsByName) {
    struct Case {
        const char* name;
        PictureKind input, output;
    };
    // The ending after the last dot decides, in either case of letters, and a dot in a folder's
    // name does not count. "png" without a dot is a plain dump, while "XLOG" is a log by its last
    // three letters. GIF, PPM and LOG can be read but not written, so as outputs these names mean
    // raw samples.
    for (const Case& c : {
             Case{"a.png", PictureKind::Png, PictureKind::Png},
             Case{"a.PnG", PictureKind::Png, PictureKind::Png},
             Case{"a.jpg", PictureKind::Jpeg, PictureKind::Jpeg},
             Case{"a.JPEG", PictureKind::Jpeg, PictureKind::Jpeg},
             Case{"a.tif", PictureKind::Tiff, PictureKind::Tiff},
             Case{"a.b.TIFF", PictureKind::Tiff, PictureKind::Tiff},
             Case{"a.webp", PictureKind::WebP, PictureKind::WebP},
             Case{"a.gif", PictureKind::Gif, PictureKind::Raw},
             Case{"a.pgm", PictureKind::Pgm, PictureKind::Pgm},
             Case{"SCAN.ppm", PictureKind::Ppm, PictureKind::Raw},
             Case{"PICT.XLOG", PictureKind::Log, PictureKind::Raw},
             Case{"SCAN.LOG.BAK", PictureKind::Raw, PictureKind::Raw},
             Case{"png", PictureKind::Raw, PictureKind::Raw},
             Case{"dir.png/PICT.VGA", PictureKind::Raw, PictureKind::Raw},
             Case{"a.png.raw", PictureKind::Raw, PictureKind::Raw},
         }) {
        EXPECT_EQ(InputKindOf(c.name), c.input) << c.name;
        EXPECT_EQ(OutputKindOf(c.name), c.output) << c.name;
    }
    EXPECT_STREQ(KindName(PictureKind::Jpeg), "jpeg");
    EXPECT_STREQ(KindName(PictureKind::WebP), "webp");
    EXPECT_STREQ(KindName(PictureKind::Log), "log");
}

TEST_F(PictureFormats, RoundTripsAtOddSizes) {
    // `maxError` separates the exact kinds from JPEG, the one kind here that may change levels.
    struct Case {
        PictureKind kind;
        const char* name;
        int maxError;  // 0: exact
    };
    for (const Case& c : {Case{PictureKind::Png, "r.png", 0}, Case{PictureKind::Tiff, "r.tiff", 0},
                          Case{PictureKind::WebP, "r.webp", 0}, Case{PictureKind::Pgm, "r.pgm", 0},
                          Case{PictureKind::Jpeg, "r.jpg", 12}}) {
        // Both sizes are odd in width and height, so rows padded to an even length or to whole 8 x
        // 8 blocks would show as shifted or extra pixels.
        for (auto [w, h] : {std::pair{17, 23}, std::pair{321, 199}}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(w) + "x" + std::to_string(h));
            const Picture original = Pattern(w, h);
            const Bytes bytes = EncodePicture(original, c.kind);
            const Picture back = ReadLibraryPicture(dir.Write(c.name, bytes));
            ASSERT_EQ(back.width(), w);
            ASSERT_EQ(back.height(), h);
            if (c.maxError == 0) {
                EXPECT_TRUE(back == original);
                continue;
            }
            // Two limits are needed for JPEG: the worst pixel may be 12 levels off, but a picture
            // where every pixel was that far off must not pass. For 17 x 23, which is 391 pixels,
            // the sum of errors may be at most 782.
            long long total = 0;
            int worst = 0;
            for (std::size_t i = 0; i < original.size(); ++i) {
                const int d = std::abs(int{back[i]} - int{original[i]});
                total += d;
                worst = std::max(worst, d);
            }
            EXPECT_LE(worst, c.maxError);
            EXPECT_LE(total, static_cast<long long>(original.size()) * 2);  // mean error at most 2 levels
        }
    }
    const Picture p = Pattern(17, 23);
    EXPECT_EQ(EncodePicture(p, PictureKind::Raw), Bytes(p.begin(), p.end()));
    // GIF is not an output kind, so the encoder gives the bare samples for it, as it does for raw.
    EXPECT_EQ(EncodePicture(p, PictureKind::Gif), Bytes(p.begin(), p.end()));
    Bytes pgm = EncodePicture(p, PictureKind::Pgm);
    // The header takes 3 + 6 + 4 = 13 bytes and the samples follow at once, one byte each: 13 +
    // 391 = 404 bytes in all.
    const std::string header = "P5\n17 23\n255\n";
    EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + static_cast<long>(header.size())), header);
    EXPECT_EQ(pgm.size(), header.size() + p.size());
}

TEST_F(PictureFormats, OutputsAreReproducibleAndCarryNoMetadata) {
    const Picture p = Pattern(64, 40);
    const std::vector<PictureKind> kinds = {PictureKind::Png, PictureKind::Tiff, PictureKind::WebP, PictureKind::Jpeg};
    // The first set of files is kept over the pause, so the second set is compared with bytes made
    // at another second of the clock.
    std::vector<Bytes> first;
    for (PictureKind kind : kinds) first.push_back(EncodePicture(p, kind));
    sleep(1);  // a date or time written into the files would now differ
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        SCOPED_TRACE(KindName(kinds[k]));
        EXPECT_EQ(EncodePicture(p, kinds[k]), first[k]);
        const std::string text(first[k].begin(), first[k].end());
        for (const char* marker : {"Exif", "XMP", "xmp", "vips", "VIPS", "libvips"})
            EXPECT_EQ(text.find(marker), std::string::npos) << marker;
    }
    EXPECT_EQ(PngChunkTypes(EncodePicture(p, PictureKind::Png)), kPlainPng);
    // WebP: the picture's chunk alone.
    const Bytes webp = EncodePicture(p, PictureKind::WebP);
    std::vector<std::string> webpChunks;
    // The chunks start after the 12 bytes of "RIFF", size and "WEBP". Each has an 8-byte head, and
    // one of odd length is followed by a filler byte that its length does not count; without
    // (length & 1) the walk would slip by one.
    for (std::size_t pos = 12; pos + 8 <= webp.size();) {
        const std::size_t length = webp[pos + 4] | (webp[pos + 5] << 8) | (webp[pos + 6] << 16) | (webp[pos + 7] << 24);
        webpChunks.emplace_back(webp.begin() + static_cast<long>(pos), webp.begin() + static_cast<long>(pos) + 4);
        pos += 8 + length + (length & 1);
    }
    EXPECT_EQ(webpChunks, (std::vector<std::string>{"VP8X", "VP8L"}));
    // Byte 20 is the first of the VP8X body: 12 bytes of file head and 8 of chunk head lie before
    // it.
    EXPECT_EQ(webp[20], 0);  // no feature flags: no ICC, EXIF, XMP, alpha or animation
    // The size in the file's head counts everything after its own 8 bytes. A wrong value would
    // mean that the head was not brought up to date with the chunks.
    EXPECT_EQ(std::size_t{webp[4] | (webp[5] << 8) | (webp[6] << 16) | (webp[7] << 24)}, webp.size() - 8);
    // TIFF: no date, software or name tags in the first directory.
    const Bytes tiff = EncodePicture(p, PictureKind::Tiff);
    // "II" marks low-byte-first numbers, which the reading helper below relies on; with another
    // order its offsets would be meaningless, so the test stops here.
    ASSERT_EQ(std::string(tiff.begin(), tiff.begin() + 2), "II");
    auto le = [&](std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | tiff[at + i];
        return v;
    };
    // Bytes 4 to 7 give the place of the first directory. It starts with a two-byte count, then
    // has entries of 12 bytes that each begin with the tag, so the second tag lies at ifd + 14.
    const std::uint32_t ifd = le(4, 4);
    for (std::uint32_t i = 0; i < le(ifd, 2); ++i) {
        const std::uint32_t tag = le(ifd + 2 + 12 * i, 2);
        EXPECT_TRUE(tag != 269 && tag != 305 && tag != 306 && tag != 315) << "tag " << tag;
    }
}

TEST_F(PictureFormats, SixteenBitSamplesScaleExactly) {
    // (v * 255 + 32767) div 65535, worked out by hand.
    const std::vector<std::pair<std::uint16_t, int>> table = {
        {0, 0}, {128, 0}, {129, 1}, {257, 1}, {32767, 127}, {32768, 128}, {65406, 254}, {65407, 255}, {65535, 255}};
    const int w = 16, h = 16;
    std::vector<std::uint16_t> grey(w * h), rgb(w * h * 3);
    // The nine table values repeat over the picture. The colour version has the same value in its
    // three channels, so its luma must be the same grey and one table serves for both.
    for (int i = 0; i < w * h; ++i) {
        grey[i] = table[i % table.size()].first;
        rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
    }
    // Only pixel 0 is coloured: (299 * 255 + 500) div 1000 is 76. The comparison of the colour
    // file with the table therefore starts at pixel 1.
    rgb[0] = 65535, rgb[1] = 0, rgb[2] = 0;  // pure red: luma 76
    for (const char* suffix : {".png", ".tif"}) {
        SCOPED_TRACE(suffix);
        const std::string name = std::string("g16") + suffix;
        const Picture g = ReadLibraryPicture(
            dir.Write(name, Encode(grey.data(), w, h, 1, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_GREY16, suffix)));
        // The table sits on the rounding edges: 128 * 255 + 32767 is 65407, still under 65535, so
        // 128 gives 0, while 129 gives 65662 and thus 1. Dropping the low byte would give 0 for
        // 129 as well.
        for (int i = 0; i < w * h; ++i) ASSERT_EQ(g[i], table[i % table.size()].second) << i;
        const Picture c = ReadLibraryPicture(
            dir.Write("c" + name, Encode(rgb.data(), w, h, 3, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16, suffix)));
        EXPECT_EQ(c[0], 76);
        for (int i = 1; i < w * h; ++i) ASSERT_EQ(c[i], table[i % table.size()].second) << i;
    }
}

TEST_F(PictureFormats, PgmMaximumGreyValues) {
    // `samples` are raw file bytes, so with a maximum above 255 two of them, high byte first, make
    // one grey value; `expected` counts grey values.
    struct Case {
        std::string header;
        Bytes samples;
        std::vector<int> expected;
    };
    auto file = [](const Case& c, int count) {
        Bytes b(c.header.begin(), c.header.end());
        for (int i = 0; i < count; ++i) b.insert(b.end(), c.samples.begin(), c.samples.end());
        return b;
    };
    // 16 x 16 pictures whose samples repeat the listed ones.
    for (const Case& c : {
             // (v * 255 + 500) div 1000
             Case{"P5\n16 16\n1000\n", {0, 0, 0, 1, 0, 2, 1, 244, 3, 231, 3, 232, 0, 128, 0, 127}, {0, 0, 1, 128, 255, 255, 33, 32}},
             Case{"P5 16 16 15\n", {0, 1, 7, 8, 14, 15, 0, 1}, {0, 17, 119, 136, 238, 255, 0, 17}},
             Case{"P5\n# made by hand\n16\t16 # two sides\n255\r", {0, 1, 127, 128, 200, 254, 255, 9}, {0, 1, 127, 128, 200, 254, 255, 9}},
             Case{"P5\n16 16\n65535\n", {0, 128, 0, 129, 128, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 128, 255, 0, 0, 0, 0}},
         }) {
        SCOPED_TRACE(c.header);
        // 32 repeats of eight grey values are the 256 pixels of a 16 x 16 picture, so the expected
        // value of pixel i is entry i % 8.
        const Picture p = ReadLibraryPicture(dir.Write("m.pgm", file(c, 32)));
        ASSERT_EQ(p.width(), 16);
        ASSERT_EQ(p.height(), 16);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], c.expected[i % 8]) << i;
    }
}

TEST_F(PictureFormats, ColourPalettesAndAlpha) {
    const int w = 16, h = 16;
    // Luma (299 R + 587 G + 114 B + 500) div 1000 of (10, 200, 30), red, blue, white.
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {{{10, 200, 30}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}}};
    const std::array<int, 4> greys = {124, 76, 29, 255};
    std::vector<std::uint8_t> rgb, rgba, indices;
    // Colours repeat every four pixels and alpha every three, so within twelve pixels each colour
    // appears both fully and half transparent. Blending with any background would then change at
    // least some greys.
    for (int i = 0; i < w * h; ++i) {
        const auto& c = colours[i % 4];
        rgb.insert(rgb.end(), c.begin(), c.end());
        rgba.insert(rgba.end(), c.begin(), c.end());
        rgba.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 128));  // alpha is ignored, not blended
        indices.push_back(static_cast<std::uint8_t>(i % 4));
    }
    // The same pixels are stored in six ways, so a single list of greys checks that channel order,
    // palette and alpha are dealt with alike. The lossy kinds are left out because the comparison
    // is exact.
    const std::vector<std::pair<std::string, Bytes>> files = {
        {"rgb.png", Encode(rgb.data(), w, h, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".png")},
        {"rgba.png", Encode(rgba.data(), w, h, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".png")},
        {"palette.png", Encode(rgb.data(), w, h, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".png[palette]")},
        {"rgba.tiff", Encode(rgba.data(), w, h, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".tif")},
        {"rgb.webp", Encode(rgb.data(), w, h, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".webp[lossless]")},
        {"palette.gif", PaletteGif(w, h, colours, indices)},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const Picture p = ReadLibraryPicture(dir.Write(name, bytes));
        ASSERT_EQ(p.width(), w);
        for (int i = 0; i < w * h; ++i) ASSERT_EQ(p[i], greys[i % 4]) << i;
    }
}

TEST_F(PictureFormats, CmykIsConvertedToRgbFirst) {
    // No ink is white, full black ink is (nearly) black, whatever profile converts them.
    std::vector<std::uint8_t> cmyk(16 * 16 * 4, 0);
    // Pixel 128 is the start of row 8, so the upper half stays without ink and the lower half gets
    // full black ink.
    for (int i = 128; i < 256; ++i) cmyk[4 * i + 3] = 255;
    for (const char* suffix : {".jpg", ".tif"}) {
        SCOPED_TRACE(suffix);
        const Picture p = ReadLibraryPicture(dir.Write(
            std::string("cmyk") + suffix, Encode(cmyk.data(), 16, 16, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK, suffix)));
        // Both samples lie inside their halves and away from the edge between them. The limits are
        // wide because only light against dark is to be shown here.
        EXPECT_GE(p.at(8, 3), 250);
        EXPECT_LE(p.at(8, 12), 60);
    }
}

TEST_F(PictureFormats, GifGivesItsFirstFrame) {
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {{{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {200, 200, 200}}};
    // The first frame is filled with level 50 and the second with 200, so a reader that took the
    // last frame or laid one over the other would not give 50.
    Bytes gif = PaletteGif(16, 16, colours, std::vector<std::uint8_t>(256, 1));
    const Bytes second = PaletteGif(16, 16, colours, std::vector<std::uint8_t>(256, 3));
    gif.pop_back();  // the trailer; the second frame's image block follows
    // The second file's signature (6 bytes), screen description (7) and colour table (768) are
    // left out, so its image block follows the first one directly. Its own trailer then ends the
    // joined file.
    gif.insert(gif.end(), second.begin() + 6 + 7 + 768, second.end());
    const Picture p = ReadLibraryPicture(dir.Write("two.gif", gif));
    ASSERT_EQ(p.height(), 16);
    for (std::uint8_t v : p) ASSERT_EQ(v, 50);
}

TEST_F(PictureFormats, OrientationIsApplied) {
    // 32 x 16 in four 16 x 8 quadrants: top left 20, top right 90, bottom left 160, bottom right 230.
    std::vector<std::uint8_t> q(32 * 16);
    // The quadrants' edges lie on multiples of 8, so each 8 x 8 block of the JPEG has one level
    // and compression barely changes it.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) q[y * 32 + x] = static_cast<std::uint8_t>(y < 8 ? (x < 16 ? 20 : 90) : (x < 16 ? 160 : 230));
    struct Case {
        int orientation, width, height;
        int tl, tr, bl, br;
    };
    // Orientations 5 to 8 swap the sides, so the picture becomes 16 x 32. With 6, a quarter turn
    // clockwise, the stored bottom left corner (160) comes to the top left and the stored top left
    // (20) to the top right.
    for (const Case& c : {Case{1, 32, 16, 20, 90, 160, 230}, Case{2, 32, 16, 90, 20, 230, 160},
                          Case{3, 32, 16, 230, 160, 90, 20}, Case{4, 32, 16, 160, 230, 20, 90},
                          Case{5, 16, 32, 20, 160, 90, 230}, Case{6, 16, 32, 160, 20, 230, 90},
                          Case{7, 16, 32, 230, 90, 160, 20}, Case{8, 16, 32, 90, 230, 20, 160}}) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const Picture p = ReadLibraryPicture(dir.Write(
            "o.jpg", Encode(q.data(), 32, 16, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".jpg[Q=95]", c.orientation)));
        ASSERT_EQ(p.width(), c.width);
        ASSERT_EQ(p.height(), c.height);
        const int W = c.width - 1, H = c.height - 1;
        // The four samples lie one pixel in from the corners. The levels differ by at least 70, so
        // a tolerance of 4 for JPEG cannot hide a swapped corner.
        EXPECT_NEAR(p.at(1, 1), c.tl, 4);
        EXPECT_NEAR(p.at(W - 1, 1), c.tr, 4);
        EXPECT_NEAR(p.at(1, H - 1), c.bl, 4);
        EXPECT_NEAR(p.at(W - 1, H - 1), c.br, 4);
    }
}

TEST_F(PictureFormats, RefusedFiles) {
    const Picture pattern = Pattern(321, 199);
    const Bytes png = EncodePicture(pattern, PictureKind::Png);
    const Bytes jpeg = EncodePicture(pattern, PictureKind::Jpeg);
    // A PNG whose header declares 100000 x 100000 pixels.
    Bytes bomb = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBe32(ihdr, 100000);
    PutBe32(ihdr, 100000);
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    PngChunk(bomb, "IHDR", ihdr);
    PngChunk(bomb, "IDAT", {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01});
    PngChunk(bomb, "IEND", {});
    const std::vector<float> floats(16 * 16, 0.5f);
    const Bytes floatTiff = Encode(floats.data(), 16, 16, 1, VIPS_FORMAT_FLOAT, VIPS_INTERPRETATION_B_W, ".tif");
    const std::vector<std::uint8_t> tiny(15 * 40, 7);
    const Bytes narrowPng = Encode(tiny.data(), 15, 40, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".png");

    ASSERT_EQ(mkdir(dir.Path("folder.png").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.Path("fifo.png").c_str(), 0600), 0);  // no writer: opening it must not wait

    struct Case {
        std::string name;
        Bytes bytes;  // not written when empty and the name exists already
        std::string message;
    };
    const std::string pgmHead = "P5\n16 16\n255\n";
    for (const Case& c : {
             Case{"half.png", Bytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)),
                  "the PNG data is damaged or cut short"},
             Case{"half.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)),
                  "the JPEG data is damaged or cut short"},
             Case{"png.jpg", png, "the content is not a JPEG picture"},
             Case{"jpeg.png", jpeg, "the content is not a PNG picture"},
             Case{"png.gif", png, "the content is not a GIF picture"},
             Case{"png.pgm", png, "the content is not a PGM picture"},
             Case{"empty.png", {}, "the file is empty"},
             Case{"folder.png", {}, "it is a folder, not a picture file"},
             Case{"fifo.png", {}, "it is a pipe or socket, not a picture file"},
             Case{"missing.tif", {}, "the file does not exist"},
             Case{"bomb.png", bomb, *PictureSizeProblem(100000, 100000)},
             Case{"narrow.png", narrowPng, *PictureSizeProblem(15, 40)},
             Case{"float.tif", floatTiff,
                  "its samples are 32-bit floating-point numbers, which have no fixed grey scale; only integer samples "
                  "are read"},
             Case{"text.pgm", Bytes{'P', '2', '\n', '1', '6'}, "it is a plain-text PGM (P2); only binary PGM (P5) is read"},
             Case{"short.pgm", [&] { Bytes b(pgmHead.begin(), pgmHead.end()); b.resize(b.size() + 255); return b; }(),
                  "the PGM data is cut short: 255 of 256 sample bytes are there"},
             Case{"over.pgm", [] { std::string h = "P5 16 16 99\n"; Bytes b(h.begin(), h.end()); b.resize(b.size() + 256, 100); return b; }(),
                  "a PGM sample (100) exceeds the maximum grey value 99"},
             Case{"huge.pgm", Bytes{'P', '5', ' ', '4', '0', '0', '0', '0', ' ', '4', '0', '0', '0', '0', ' ', '2', '5', '5', '\n'},
                  *PictureSizeProblem(40000, 40000)},
         }) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.name);
        if (!c.bytes.empty() || c.name == "empty.png") dir.Write(c.name, c.bytes);
        try {
            ReadLibraryPicture(path);
            ADD_FAILURE() << "read without complaint";
        } catch (const PictureFormatError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The loader says the same, and the workspace keeps its picture.
        const PictureLoad load = ReadPictureFile(path);
        EXPECT_EQ(load.outcome, LoadOutcome::Unreadable);
        EXPECT_EQ(load.message, c.message);
        EXPECT_TRUE(load.picture.empty());
        auto ws = std::make_unique<Workspace>();
        ws->LoadedPicture.fill(0x5A);
        ws->PictureLoaded = true;
        std::string message;
        EXPECT_EQ(LoadPictureFile(*ws, path, &message), LoadOutcome::Unreadable);
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(ws->PictureLoaded);
        EXPECT_EQ(ws->LoadedPicture[123], 0x5A);
        EXPECT_EQ(MessageFor(LoadOutcome::Unreadable).kind, MessageKind::Warning);
    }
}

TEST_F(PictureFormats, LoaderKeepsOldKindsAndChecksTheWorkbenchSize) {
    // 64000 bytes are just enough for 320 x 200, so the dump has to come back byte for byte.
    Bytes raw(64000);
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i * 7);
    PictureLoad load = ReadPictureFile(dir.Write("p.vga", raw));
    EXPECT_EQ(load.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(load.kind, PictureKind::Raw);
    EXPECT_TRUE(load.picture == Picture(320, 200, raw.data()));

    // One byte fewer than a PPM needs. The kind is reported although nothing was read, so a caller
    // can still tell which reader refused the file.
    load = ReadPictureFile(dir.Write("p.ppm", Bytes(76813, 1)));
    EXPECT_EQ(load.outcome, LoadOutcome::PpmTooSmall);
    EXPECT_EQ(load.kind, PictureKind::Ppm);
    EXPECT_EQ(load.message, kPpmSizeErrorText);
    EXPECT_TRUE(load.picture.empty());

    load = ReadPictureFile(dir.Path("none.log"));
    EXPECT_EQ(load.outcome, LoadOutcome::OpenFailed);
    EXPECT_EQ(load.message, kOpenErrorText);

    // A library picture of the workbench's size is loaded like any other.
    const Picture full = Pattern(320, 200);
    auto ws = std::make_unique<Workspace>();
    // The text starts as "x" so that a successful load has to clear it; an old message must not
    // outlive the failure it described.
    std::string message = "x";
    EXPECT_EQ(LoadPictureFile(*ws, dir.Write("full.png", EncodePicture(full, PictureKind::Png)), &message),
              LoadOutcome::Loaded);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(ws->PictureLoaded);
    EXPECT_TRUE(Picture(320, 200, ws->LoadedPicture.data()) == full);

    // Another size is read, and the workbench takes it as it is.
    const std::string odd = dir.Write("odd.tif", EncodePicture(Pattern(640, 480), PictureKind::Tiff));
    load = ReadPictureFile(odd);
    EXPECT_EQ(load.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(load.kind, PictureKind::Tiff);
    EXPECT_TRUE(load.picture == Pattern(640, 480));
    // The flag is lowered again because the load before had raised it, and this one has to raise
    // it by itself.
    ws->PictureLoaded = false;
    message = "x";
    EXPECT_EQ(LoadPictureFile(*ws, odd, &message), LoadOutcome::Loaded);
    EXPECT_EQ(message, "");
    EXPECT_TRUE(ws->PictureLoaded);
    // The workbench picture takes over the file's sides: it held 320 x 200 before and is 640 x 480
    // now, neither cut nor scaled.
    EXPECT_TRUE(ws->LoadedPicture == Pattern(640, 480));
}

TEST_F(PictureFormats, RgbPngForFrames) {
    std::vector<std::uint8_t> rgb(20 * 18 * 3);
    // A step of 13 gives the three channels of a pixel different values, so swapped channels
    // cannot go unnoticed.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 13);
    const Bytes png = EncodeRgbPng(20, 18, rgb.data());
    EXPECT_EQ(png, EncodeRgbPng(20, 18, rgb.data()));
    EXPECT_EQ(PngChunkTypes(png), kPlainPng);
    VipsImage* image = nullptr;
    // The file is read back by the library directly and not through the program's reader, which
    // would turn the colours into grey. The cast is needed only because the C function takes a
    // plain pointer; it does not write to the bytes.
    ASSERT_EQ(vips_pngload_buffer(const_cast<std::uint8_t*>(png.data()), png.size(), &image, nullptr), 0);
    std::size_t n = 0;
    void* pixels = vips_image_write_to_memory(image, &n);
    g_object_unref(image);
    // 20 * 18 * 3 = 1080 bytes also prove that there is no alpha channel, and the lengths must
    // agree before memcmp may compare that many bytes.
    ASSERT_EQ(n, rgb.size());
    EXPECT_EQ(std::memcmp(pixels, rgb.data(), n), 0);
    g_free(pixels);
}

// A WebP whose alpha chunk is damaged: libvips' own decoding threads made it
// load on some runs and be refused on others. The verdict must be the
// file's own, every time.
TEST_F(PictureFormats, DamagedWebpIsRefusedEveryTime) {
    static const char kBytes[] =
    "\x52\x49\x46\x46\x92\x01\x00\x00\x57\x45\x42\x50\x56\x50\x38\x58\x0a\x00\x00\x00\x18\x00\x00\x00"
    "\x0f\x00\x00\x0f\x00\x00\x41\x4c\x50\x48\x17\x00\x00\x00\x4d\x65\x6d\x46\x72\x65\x65\xdb\x66\x68"
    "\x3a\xe7\xdf\xc8\xe1\x69\xc4\x04\x4c\x00\xb5\xe6\x2e\x00\x56\x50\x38\x20\x92\x00\x00\x00\x50\x02"
    "\x00\x9d\x01\x2a\x10\x00\x10\x00\x02\x00\x34\x25\xb0\x02\x74\x7f\x03\xa6\x30\x1a\xfd\x24\x65\xe8"
    "\x40\x00\xfe\xbe\x8f\xf8\x82\x2d\x79\xb1\xb1\x81\xf8\x49\xad\x4c\xd7\xab\x97\x1d\xcb\xe0\xd2\xce"
    "\xaf\x9b\x86\xd2\x4c\xe1\x64\x1e\x26\xc3\xf8\xaf\x44\x87\x37\x14\x02\x7a\x53\xdc\x08\x85\x54\xcd"
    "\x5f\xf4\xa2\x37\x26\xd4\xae\x7e\x2e\x93\xff\x1a\x60\xc1\xd3\xb3\xd1\xff\xe6\x2c\x80\x08\x47\xf1"
    "\x3f\x62\xff\xfa\x47\xd6\x2f\x4f\x61\xcd\x63\x5f\x9f\xbf\x8e\x50\x81\x14\x7f\xf3\x66\xd7\xfd\x63"
    "\x7a\xff\xf1\x81\x6f\xfc\xbc\x0f\x9a\x7c\x29\xde\x9c\x6f\xfd\xa7\x13\x4c\xf7\xd9\x81\x67\x00\x00"
    "\x45\x58\x49\x46\xba\x00\x00\x00\x45\x78\x69\x66\x00\x00\x49\x49\x2a\x00\x08\x00\x00\x00\x06\x00"
    "\x12\x01\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x1a\x01\x25\x00\x01\x00\x00\x00\x56\x00\x00\x00"
    "\x1b\x01\x05\x00\x01\x00\x00\x00\x5e\x00\x00\x00\x28\x01\x03\x00\x01\x00\x00\x00\x02\x00\x00\x00"
    "\x13\x02\x03\x00\x01\x00\x00\x00\x01\x00\x00\x00\x69\x87\x04\x00\x01\x00\x00\x00\x66\x00\x00\x00"
    "\x00\x00\x00\x00\x38\x63\x00\x00\xe8\x03\x00\x00\x38\x63\x00\x00\xe8\x03\x00\x00\x06\x00\x00\x90"
    "\x07\x00\x04\x00\x00\x00\x30\x32\x31\x30\x01\x91\x07\x00\x04\x00\x00\x00\x01\x02\x03\x00\x00\xa0"
    "\x07\x00\x04\x00\x00\x00\x30\x31\x30\x30\x01\xa0\x03\x00\x01\x00\x00\x00\xff\xff\x00\x00\x02\xa0"
    "\x04\x00\x01\x00\x00\x00\x10\x00\x00\x00\x03\xa0\x04\x00\x01\x00\x00\x00\x10\x00\x00\x00\x00\x00"
    "\x00\x00";
    // The length comes from the array, less the zero that ends a string literal. The data has zero
    // bytes inside, so a length found by looking for the first zero would be far too short.
    const Bytes file(kBytes, kBytes + sizeof kBytes - 1);
    int refused = 0;
    // One run could agree by chance when decoding depends on threads. With 40 runs and an exact
    // count, a single accepted decode fails the test.
    for (int i = 0; i < 40; ++i) {
        try {
            DecodeLibraryPicture(file.data(), file.size(), PictureKind::WebP);
        } catch (const PictureFormatError&) {
            ++refused;
        }
    }
    EXPECT_EQ(refused, 40);
}

// Refused with exactly this message, by the reader of files and by the
// decoder of bytes in memory alike.
void ExpectRefused(const std::string& path, const Bytes& bytes, PictureKind kind, const std::string& message) {
    // `path` must hold the same bytes as `bytes`, and `kind` must fit the path's suffix, because
    // the decoder in memory has no name to go by. An exception of another type is not caught here
    // and fails the calling test.
    try {
        ReadLibraryPicture(path);
        ADD_FAILURE() << "read without complaint";
    } catch (const PictureFormatError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
    try {
        DecodeLibraryPicture(bytes.data(), bytes.size(), kind);
        ADD_FAILURE() << "decoded without complaint";
    } catch (const PictureFormatError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST_F(PictureFormats, GifTransparentIndexKeepsItsColour) {
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {{{10, 200, 30}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}}};
    const std::array<int, 4> greys = {124, 76, 29, 255};
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 256; ++i) indices.push_back(static_cast<std::uint8_t>(i % 4));
    // The pixels and the palette stay the same and only the index marked transparent moves. Each
    // colour takes its turn, so a decoder that replaced transparent pixels by black or the
    // background would give a wrong grey in at least one round.
    for (int transparent : {0, 1, 2, 3}) {
        SCOPED_TRACE("transparent index " + std::to_string(transparent));
        const Picture p = ReadLibraryPicture(
            dir.Write("t.gif", PaletteGif(16, 16, colours, indices, GifLayout{.transparent = transparent})));
        for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], greys[i % 4]) << i;
    }
}

TEST_F(PictureFormats, GifFrameOnALargerScreen) {
    // A 16 x 16 frame at (5, 3) on a 40 x 20 screen whose background is
    // colour 3; black where the background index lies past the table.
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {{{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {200, 200, 200}}};
    for (auto [background, tableSize, level] : {std::tuple{3, 256, 200}, std::tuple{9, 4, 0}}) {
        SCOPED_TRACE(background);
        const Bytes gif = PaletteGif(16, 16, colours, std::vector<std::uint8_t>(256, 1),
                                     GifLayout{.screenWidth = 40, .screenHeight = 20, .left = 5, .top = 3,
                                               .background = background, .tableSize = tableSize});
        const Picture p = ReadLibraryPicture(dir.Write("screen.gif", gif));
        ASSERT_EQ(p.width(), 40);
        ASSERT_EQ(p.height(), 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(p.at(x, y), x >= 5 && x < 21 && y >= 3 && y < 19 ? 50 : level) << x << ", " << y;
    }
}

TEST_F(PictureFormats, GifBombsAndCutData) {
    const std::array<std::array<std::uint8_t, 3>, 4> colours = {{{0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {200, 200, 200}}};
    // 35 bytes: a 16 x 16 screen holding a 16384 x 16384 frame of one pixel's data.
    const Bytes bomb = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x80, 0, 0, 0, 0, 0, 255, 255,
                        255, 0x2C, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    ASSERT_EQ(bomb.size(), 35u);
    // 64 x 64 pixels of colour 2; only the first data block kept, then the end.
    const Bytes full = PaletteGif(64, 64, colours, std::vector<std::uint8_t>(64 * 64, 2));
    // Before the data lie the signature and screen description (13 bytes), the colour table (768),
    // the image description (10) and the code size (1), so the first length byte is at 792.
    const std::size_t data = 13 + 768 + 10 + 1;  // the first data block's length byte
    // The block is kept whole with its length byte, and a closing block and trailer follow. The
    // file's structure is therefore intact and only pixels are missing: 255 bytes hold at most 226
    // codes of 9 bits, for 4096 pixels.
    Bytes cut(full.begin(), full.begin() + static_cast<long>(data + 1 + full[data]));
    cut.insert(cut.end(), {0, 0x3B});
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    // The frame has to lie inside the screen. The first file would otherwise ask for 268 million
    // pixels from 35 bytes; in the second the size fits but its place does not, as 8 + 16 = 24 is
    // beyond 16.
    for (const Case& c : {
             Case{"bomb.gif", bomb, "the GIF's first frame (16384 x 16384 at 0, 0) does not fit its screen of 16 x 16"},
             Case{"shifted.gif", PaletteGif(16, 16, colours, std::vector<std::uint8_t>(256, 1), GifLayout{.screenWidth = 16, .screenHeight = 16, .left = 8}),
                  "the GIF's first frame (16 x 16 at 8, 0) does not fit its screen of 16 x 16"},
             Case{"cut.gif", cut, "the GIF data is damaged or ends before all its pixels"},
         }) {
        SCOPED_TRACE(c.name);
        ExpectRefused(dir.Write(c.name, c.bytes), c.bytes, PictureKind::Gif, c.message);
    }
    // The file that was cut, whole, reads.
    EXPECT_EQ(ReadLibraryPicture(dir.Write("full.gif", full))[64 * 64 - 1], 100);
}

TEST_F(PictureFormats, PngChecksumsAreChecked) {
    const Bytes png = EncodePicture(Pattern(64, 40), PictureKind::Png);
    // 0 can stand for "not found", since the signature fills the first 8 bytes and no chunk can
    // start there.
    std::size_t idat = 0;  // the (only) IDAT chunk's length field
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::uint32_t length = (png[pos] << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0) idat = pos;
        pos += 12 + length;
    }
    ASSERT_NE(idat, 0u);
    const std::size_t length = (png[idat] << 24) | (png[idat + 1] << 16) | (png[idat + 2] << 8) | png[idat + 3];
    const std::size_t end = idat + 8 + length;  // the chunk's CRC
    // The zlib stream's Adler-32 is its last 4 bytes; the chunk's CRC is made anew.
    Bytes adler = png;
    // One changed bit in the inner checksum leaves the pixels as they were, so only a reader that
    // really compares the sums can notice it.
    adler[end - 1] ^= 0x01;
    // The chunk's checksum covers the type and the data, hence length + 4 bytes from idat + 4. It
    // has to be made anew, or the outer check would refuse the file first and the inner one would
    // never be tried.
    const std::uint32_t crc = Crc32(&adler[idat + 4], length + 4);
    for (int i = 0; i < 4; ++i) adler[end + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    Bytes badCrc = png;
    // Here only the stored checksum is wrong, while the compressed data is whole and would decode
    // without trouble.
    badCrc[end + 3] ^= 0x01;
    for (const auto& [name, bytes] : {std::pair{"adler.png", adler}, std::pair{"crc.png", badCrc}}) {
        SCOPED_TRACE(name);
        ExpectRefused(dir.Write(name, bytes), bytes, PictureKind::Png, "the PNG data is damaged or cut short");
    }
    // The undamaged file must still read, which shows that the refusals above come from the
    // changed bits alone.
    EXPECT_TRUE(ReadLibraryPicture(dir.Write("good.png", png)) == Pattern(64, 40));
}

TEST_F(PictureFormats, InterlacedPngsAreExact) {
    // Interlacing spreads the pixels over passes on an 8 x 8 grid. 17 x 23 leaves incomplete cells
    // at the right and bottom edges, while 64 x 40 fills the grid exactly.
    for (auto [w, h] : {std::pair{17, 23}, std::pair{64, 40}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Picture p = Pattern(w, h);
        std::vector<std::uint16_t> rgba(static_cast<std::size_t>(w) * h * 4);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // 257 spreads 8 bits over 16 without loss, as 255 * 257 = 65535, and scaling down
            // gives the first level back exactly. The wide picture can therefore be compared with
            // the same original.
            for (int c = 0; c < 3; ++c) rgba[4 * i + c] = static_cast<std::uint16_t>(p[i] * 257);
            // The alpha values change from pixel to pixel, so any use of them would show in the
            // greys.
            rgba[4 * i + 3] = static_cast<std::uint16_t>(i * 101);
        }
        const Picture grey = ReadLibraryPicture(
            dir.Write("i8.png", Encode(p.data(), w, h, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".png[interlace]")));
        EXPECT_TRUE(grey == p);
        const Picture wide = ReadLibraryPicture(dir.Write(
            "i16.png", Encode(rgba.data(), w, h, 4, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16, ".png[interlace]")));
        EXPECT_TRUE(wide == p);
    }
}

// The ink rule: R = 255 - min(255, C + K), G and B the same with M and Y,
// then (299 R + 587 G + 114 B + 500) div 1000; worked out by hand.
TEST_F(PictureFormats, CmykPatchesByTheInkRule) {
    struct Patch {
        std::uint8_t c, m, y, k;
        int grey;
    };
    // The sums are capped before they are taken from 255: 200 + 128 = 328 counts as 255, so red is
    // 0 and the grey is (587 * 127 + 114 * 127 + 500) div 1000 = 89. Without the cap red would
    // fall below zero.
    const std::vector<Patch> patches = {
        {0, 0, 0, 0, 255},        // white paper
        {0, 0, 0, 255, 0},        // black ink only
        {255, 255, 255, 255, 0},  // full ink
        {255, 0, 0, 0, 179},      // cyan: (0, 255, 255)
        {0, 255, 0, 0, 105},      // magenta: (255, 0, 255)
        {0, 0, 255, 0, 226},      // yellow: (255, 255, 0)
        {40, 100, 200, 30, 132},  // (185, 125, 25)
        {200, 0, 0, 128, 89},     // (0, 127, 127)
    };
    // Patches of 16 x 16 side by side, so a JPEG's blocks are each one colour.
    const int w = 16 * static_cast<int>(patches.size()), h = 16;
    std::vector<std::uint8_t> ink(static_cast<std::size_t>(w) * h * 4), inverted(ink.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Eight patches make the picture 128 wide, and x / 16 names the patch of a column.
            const Patch& p = patches[x / 16];
            const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 4;
            const std::uint8_t v[4] = {p.c, p.m, p.y, p.k};
            for (int i = 0; i < 4; ++i) ink[at + i] = v[i], inverted[at + i] = static_cast<std::uint8_t>(255 - v[i]);
        }
    // The vector first takes the 8-bit inks over as they are; multiplying by 257 then brings them
    // to the 16-bit scale, where 255 becomes 65535.
    std::vector<std::uint16_t> ink16(ink.begin(), ink.end());
    for (std::uint16_t& v : ink16) v = static_cast<std::uint16_t>(v * 257);
    // libvips writes CMYK JPEGs as Adobe does: samples inverted, with an
    // APP14 "Adobe" marker saying so. The inverted inks written so and the
    // marker taken out leave the plain inks, as other writers store them.
    Bytes plain = Encode(inverted.data(), w, h, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK, ".jpg[Q=100]");
    bool adobe = false;
    // The walk starts behind the two bytes that open a JPEG and ends at the scan marker 0xDA,
    // after which compressed data follows and no segment lengths can be read.
    for (std::size_t pos = 2; pos + 4 < plain.size() && plain[pos] == 0xFF && plain[pos + 1] != 0xDA;) {
        const std::size_t length = (plain[pos + 2] << 8) | plain[pos + 3];
        if (plain[pos + 1] == 0xEE && std::memcmp(&plain[pos + 4], "Adobe", 5) == 0) {
            // A segment's length counts its own two bytes but not the marker's two, so the whole
            // segment is 2 + length bytes long.
            plain.erase(plain.begin() + static_cast<long>(pos), plain.begin() + static_cast<long>(pos + 2 + length));
            adobe = true;
            break;
        }
        pos += 2 + length;
    }
    // Without this check a library that wrote no such marker would leave a file with inverted inks
    // and nothing to say so, and the greys below would fail for a reason hard to find.
    ASSERT_TRUE(adobe);
    struct File {
        const char* name;
        Bytes bytes;
        int tolerance;
    };
    for (const File& f : {
             File{"adobe.jpg", Encode(ink.data(), w, h, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK, ".jpg[Q=100]"), 1},
             File{"plain.jpg", plain, 1},
             File{"cmyk.tif", Encode(ink.data(), w, h, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK, ".tif"), 0},
             File{"cmyk16.tif", Encode(ink16.data(), w, h, 4, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_CMYK, ".tif"), 0},
         }) {
        SCOPED_TRACE(f.name);
        // The centre of each patch is read, where no neighbouring colour reaches. TIFF must be
        // exact, while JPEG at full quality may still round by one level.
        const Picture p = ReadLibraryPicture(dir.Write(f.name, f.bytes));
        for (std::size_t i = 0; i < patches.size(); ++i)
            EXPECT_NEAR(p.at(static_cast<int>(16 * i + 8), 8), patches[i].grey, f.tolerance) << "patch " << i;
    }
}

TEST_F(PictureFormats, HeadersThatPromiseTooMuch) {
    // TIFF headers written with libtiff, over one strip of a few bytes.
    auto tiff = [&](const char* name, int side, int spp, int bps, int format, int photometric) {
        const std::string path = dir.Path(name);
        TIFF* t = TIFFOpen(path.c_str(), "w");
        EXPECT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
        // Samples beyond the colour channels must be declared as extra, or the header would
        // contradict its own colour model. When there are none, the list is empty and the tag is
        // left out.
        const int base = photometric == PHOTOMETRIC_RGB ? 3 : 1;
        const std::vector<std::uint16_t> extra(static_cast<std::size_t>(spp - base), EXTRASAMPLE_UNASSALPHA);
        if (spp > base) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, spp - base, extra.data());
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, side);
        // The strip is written raw, without passing the compressor, so the header can promise
        // millions of pixels over 8 bytes of data.
        std::uint8_t raw[8] = {0x78, 0x01};
        TIFFWriteRawStrip(t, 0, raw, sizeof raw);
        TIFFClose(t);
        // The bytes are read back only after TIFFClose has written the directory. The decoder in
        // memory then gets the same content as the reader of the file.
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    // A lossless WebP whose header says 16383 x 16383.
    Bytes webp = Encode(Pattern(16, 16).data(), 16, 16, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".webp[lossless,strip]");
    // The chunk is searched for and not assumed at a fixed place, since a VP8X chunk may come
    // before it.
    std::size_t vp8l = 12;
    while (vp8l + 8 < webp.size() && std::memcmp(&webp[vp8l], "VP8L", 4) != 0)
        vp8l += 8 + (webp[vp8l + 4] | (webp[vp8l + 5] << 8) | (webp[vp8l + 6] << 16));
    ASSERT_LT(vp8l + 13, webp.size());
    // 14 bits of width - 1, then 14 of height - 1, after the signature byte.
    const std::uint32_t sizes = 16382u | (16382u << 14) | (static_cast<std::uint32_t>(webp[vp8l + 12] & 0xF0) << 24);
    for (int i = 0; i < 4; ++i) webp[vp8l + 9 + i] = static_cast<std::uint8_t>(sizes >> (8 * i));
    if (std::memcmp(&webp[12], "VP8X", 4) == 0)  // the canvas too: 24 bits each of width - 1 and height - 1
        for (int i = 0; i < 3; ++i) webp[24 + i] = webp[27 + i] = static_cast<std::uint8_t>(16382 >> (8 * i));
    struct Case {
        const char* name;
        PictureKind kind;
        Bytes bytes;
        std::string message;
    };
    // Each header is refused for what it declares: the number of samples, the sample type, or the
    // memory one strip would need. 4096 x 4096 pixels of four 16-bit samples are 128 MB, and the
    // estimate counts that twice.
    for (const Case& c : {
             Case{"many.tif", PictureKind::Tiff, tiff("many.tif", 16, 4096, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_MINISBLACK),
                  "its pixels have 4096 samples each; a grey picture has at most 2 (grey and alpha)"},
             Case{"five.tif", PictureKind::Tiff, tiff("five.tif", 16, 5, 8, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB),
                  "its pixels have 5 samples each; an RGB picture has at most 4 (RGB and alpha)"},
             Case{"double.tif", PictureKind::Tiff, tiff("double.tif", 16, 1, 64, SAMPLEFORMAT_IEEEFP, PHOTOMETRIC_MINISBLACK),
                  "its samples are 64-bit floating-point numbers, which have no fixed grey scale; only integer samples are read"},
             // 4096 x 4096 16-bit RGBA in one strip: 16 + 2 * 128 + 4 MiB needed; 8 * 16 + 64 allowed.
             Case{"strip.tif", PictureKind::Tiff, tiff("strip.tif", 4096, 4, 16, SAMPLEFORMAT_UINT, PHOTOMETRIC_RGB),
                  "a TIFF with strips this large would need about 276 MB to decode; at most 192 MB are allowed for a "
                  "picture of 4096 x 4096"},
         }) {
        SCOPED_TRACE(c.name);
        ExpectRefused(dir.Write(c.name, c.bytes), c.bytes, c.kind, c.message);
    }
    // libvips' own 64-bit float TIFF, whole.
    const std::vector<double> doubles(16 * 16, 0.5);
    const Bytes doubleTiff = Encode(doubles.data(), 16, 16, 1, VIPS_FORMAT_DOUBLE, VIPS_INTERPRETATION_B_W, ".tif");
    ExpectRefused(dir.Write("vips_double.tif", doubleTiff), doubleTiff, PictureKind::Tiff,
                  "its samples are 64-bit floating-point numbers, which have no fixed grey scale; only integer samples are read");
    // 9 bytes a pixel needed, 8 allowed (and 64 MiB).
    try {
        // 16383 x 16383 pixels at 9 bytes are about 2304 MB; at 8 bytes they are 2047.75, and with
        // 64 more the limit is 2111.75, shown as 2111.
        DecodeLibraryPicture(webp.data(), webp.size(), PictureKind::WebP);
        ADD_FAILURE() << "decoded without complaint";
    } catch (const PictureFormatError& e) {
        const std::string message = e.what();
        // rfind from position 0 tests how the message begins. Only the start and the limit are
        // compared, and the words between them are left open.
        EXPECT_EQ(message.rfind("a lossless WebP of this size would need about 2304 MB to decode; ", 0), 0u) << message;
        EXPECT_NE(message.find("at most 2111 MB are allowed for a picture of 16383 x 16383"), std::string::npos) << message;
    }
}

TEST_F(PictureFormats, MetadataIsSkippedAndOrientationKept) {
    // A PNG with a large text chunk before its pixels, and one with
    // bytes after its end: both read as the picture alone.
    const Picture p = Pattern(20, 16);
    const Bytes png = EncodePicture(p, PictureKind::Png);
    Bytes text(png.begin(), png.begin() + 33);
    Bytes comment = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    comment.resize(comment.size() + (3 << 20), 'a');
    PngChunk(text, "tEXt", comment);
    text.insert(text.end(), png.begin() + 33, png.end());
    Bytes tail = png;
    tail.resize(tail.size() + (1 << 20), 0);
    // A WebP with a large XMP chunk after its picture, and bytes after its end.
    Bytes xmpWebp = EncodePicture(p, PictureKind::WebP);
    const std::uint32_t xmpLength = 3 << 20;
    xmpWebp.insert(xmpWebp.end(), {'X', 'M', 'P', ' '});
    for (int i = 0; i < 4; ++i) xmpWebp.push_back(static_cast<std::uint8_t>(xmpLength >> (8 * i)));
    xmpWebp.resize(xmpWebp.size() + xmpLength, '<');
    const std::size_t riff = xmpWebp.size() - 8;
    for (int i = 0; i < 4; ++i) xmpWebp[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    xmpWebp.resize(xmpWebp.size() + (1 << 20), 0);
    for (const auto& [name, bytes, kind] : {std::tuple{"text.png", text, PictureKind::Png}, std::tuple{"tail.png", tail, PictureKind::Png},
                                            std::tuple{"xmp.webp", xmpWebp, PictureKind::WebP}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ReadLibraryPicture(dir.Write(name, bytes)) == p);
        EXPECT_TRUE(DecodeLibraryPicture(bytes.data(), bytes.size(), kind) == p);
    }
    // Orientation 6 (a quarter turn clockwise) in PNG, TIFF and WebP: the
    // EXIF block libvips writes into a WebP is put after the PNG's header.
    const Bytes webp = Encode(p.data(), 20, 16, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".webp[lossless]", 6);
    const Bytes exif = ExifBlock(6);
    ASSERT_FALSE(exif.empty());
    Bytes orientedPng(png.begin(), png.begin() + 33);
    PngChunk(orientedPng, "eXIf", exif);
    orientedPng.insert(orientedPng.end(), png.begin() + 33, png.end());
    for (const auto& [name, bytes] : {std::pair{"o.png", orientedPng},
                                      std::pair{"o.tif", Encode(p.data(), 20, 16, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".tif", 6)},
                                      std::pair{"o.webp", webp}}) {
        SCOPED_TRACE(name);
        const Picture o = ReadLibraryPicture(dir.Write(name, bytes));
        ASSERT_EQ(o.width(), 16);
        ASSERT_EQ(o.height(), 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 16; ++x) ASSERT_EQ(o.at(x, y), p.at(y, 15 - x)) << x << ", " << y;
    }
}

// The first eXIf chunk before the pixels that holds an EXIF block gives the
// orientation, with or without the "Exif" header a JPEG puts first; one
// after the pixels is ignored; chunks libpng would warn about are skipped.
// The same file gives the same picture in memory and streamed.
TEST_F(PictureFormats, PngExifChunksGiveOneReadingOnEveryPath) {
    const Picture p = Pattern(20, 16);
    Picture turned(16, 20);  // orientation 6: a quarter turn clockwise
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 16; ++x) turned.at(x, y) = p.at(y, 15 - x);
    const Bytes png = EncodePicture(p, PictureKind::Png);
    const Bytes six = ExifBlock(6), eight = ExifBlock(8);
    ASSERT_FALSE(six.empty());
    Bytes prefixed = {'E', 'x', 'i', 'f', 0, 0};
    prefixed.insert(prefixed.end(), six.begin(), six.end());
    const Bytes notExif = {'n', 'o', 't', ' ', 'E', 'X', 'I', 'F'};
    const Bytes badText = {'n', 'o', ' ', 's', 'e', 'p', 'a', 'r', 'a', 't', 'o', 'r'};
    const Bytes badProfile = {'p', 0, 0, 0x78, 0x9C, 1, 2, 3};  // a name, then a cut zlib stream
    // A PNG that libvips writes from a JPEG with EXIF (vips copy a.jpg a.png).
    const Bytes jpeg = Encode(p.data(), 20, 16, 1, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W, ".jpg[Q=95]", 6);
    VipsImage* fromJpeg = vips_image_new_from_buffer(jpeg.data(), jpeg.size(), "", nullptr);
    ASSERT_NE(fromJpeg, nullptr);
    void* buffer = nullptr;
    std::size_t length = 0;
    ASSERT_EQ(vips_image_write_to_buffer(fromJpeg, ".png", &buffer, &length, nullptr), 0) << vips_error_buffer();
    g_object_unref(fromJpeg);
    const Bytes vipsPng(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    const std::vector<std::string> vipsChunks = PngChunkTypes(vipsPng);
    ASSERT_NE(std::find(vipsChunks.begin(), vipsChunks.end(), "eXIf"), vipsChunks.end());
    struct Case {
        const char* name;
        Bytes bytes;
        const Picture* expected;  // null: the JPEG's levels, turned
    };
    const Case cases[] = {
        {"prefixed.png", WithPngChunks(png, "IDAT", {{"eXIf", prefixed}}), &turned},
        {"two.png", WithPngChunks(png, "IDAT", {{"eXIf", six}, {"eXIf", eight}}), &turned},
        {"not-exif-first.png", WithPngChunks(png, "IDAT", {{"eXIf", notExif}, {"eXIf", six}}), &turned},
        {"late.png", WithPngChunks(png, "IEND", {{"eXIf", six}}), &p},
        {"bad-text.png", WithPngChunks(png, "IDAT", {{"tEXt", badText}, {"iCCP", badProfile}}), &p},
        {"vips.png", vipsPng, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        const Picture memory = ReadLibraryPicture(path);
        EXPECT_TRUE(DecodeLibraryPicture(c.bytes.data(), c.bytes.size(), PictureKind::Png) == memory);
        EXPECT_TRUE(StreamedPicture(path) == memory);
        if (c.expected) {
            EXPECT_TRUE(memory == *c.expected);
        } else {
            EXPECT_EQ(memory.width(), 16);
            EXPECT_EQ(memory.height(), 20);
        }
    }
}

// A palette PNG (indices of `bits` bits) of 16 x 16 pixels whose colours
// are `colours` and whose pixel i is indices[i % indices.size()].
Bytes PalettePng(const std::string& path, int bits, const std::vector<std::array<std::uint8_t, 3>>& colours,
                 const std::vector<std::uint8_t>& indices) {
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_check_for_invalid_index(png, 0);  // the faults are the point
    png_init_io(png, f);
    png_set_IHDR(png, info, 16, 16, bits, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (const auto& c : colours) palette.push_back(png_color{c[0], c[1], c[2]});
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    png_set_packing(png);
    std::vector<std::uint8_t> row(16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) row[x] = indices[(y * 16 + x) % indices.size()];
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return test::TempDir::Read(path);
}

// An index past the palette is damage, in a PNG as in a GIF: both are
// refused, in memory and streamed, where libpng alone would read black.
TEST_F(PictureFormats, PaletteIndexPastThePaletteIsRefused) {
    const std::vector<std::array<std::uint8_t, 3>> three = {{10, 200, 30}, {255, 0, 0}, {0, 0, 255}};
    const std::array<std::array<std::uint8_t, 3>, 4> four = {{{10, 200, 30}, {255, 0, 0}, {0, 0, 255}, {255, 255, 255}}};
    auto cycle = [](const std::vector<std::uint8_t>& v) {
        std::vector<std::uint8_t> all(256);
        for (int i = 0; i < 256; ++i) all[i] = v[i % v.size()];
        return all;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        PictureKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"index3of3.png", PalettePng(dir.Path("a.png"), 8, three, {0, 1, 2, 3}), PictureKind::Png,
         "a PNG pixel's palette index lies outside its palette"},
        {"index3of3-2bit.png", PalettePng(dir.Path("b.png"), 2, three, {2, 1, 0, 3}), PictureKind::Png,
         "a PNG pixel's palette index lies outside its palette"},
        {"index4of4.gif", PaletteGif(16, 16, four, cycle({0, 1, 2, 3, 4}), GifLayout{.tableSize = 4}), PictureKind::Gif,
         "a GIF pixel's colour index lies outside its colour table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write(c.name, c.bytes);
        ExpectRefused(path, c.bytes, c.kind, c.message);
        if (c.kind == PictureKind::Png) {
            try {
                StreamedPicture(path);
                ADD_FAILURE() << "streamed without complaint";
            } catch (const PictureFormatError& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
    }
    // Within the palette, the same files read.
    const Picture p = ReadLibraryPicture(dir.Write("ok.png", PalettePng(dir.Path("ok.png"), 2, three, {2, 1, 0})));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p[i], (std::array<int, 3>{29, 76, 124}[i % 3])) << i;
    const Picture g = ReadLibraryPicture(dir.Write("ok.gif", PaletteGif(16, 16, four, cycle({0, 1, 2, 3, 2}), GifLayout{.tableSize = 4})));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(g[i], (std::array<int, 5>{124, 76, 29, 255, 29}[i % 5])) << i;
}

// A palette TIFF's 16-bit colour map is scaled to grey levels as every
// 16-bit sample is, (v * 255 + 32767) div 65535, not cut to its high byte;
// a map whose every value is below 256 is taken as 8-bit levels, as
// libtiff and libvips take it.
TEST_F(PictureFormats, PaletteTiffColourMapsScaleExactly) {
    auto scale = [](unsigned v) { return (v * 255 + 32767) / 65535; };
    auto luma = [](unsigned r, unsigned g, unsigned b) { return (299 * r + 587 * g + 114 * b + 500) / 1000; };
    struct Case {
        const char* name;
        int bits;
        bool eightBitMap;
    };
    for (const Case& c : {Case{"8-bit indices", 8, false}, Case{"4-bit indices", 4, false}, Case{"8-bit map", 8, true}}) {
        SCOPED_TRACE(c.name);
        const int entries = 1 << c.bits;
        std::vector<std::uint16_t> r(entries), g(entries), b(entries);
        std::vector<int> grey(entries);
        for (int i = 0; i < entries; ++i) {
            if (c.eightBitMap) {
                r[i] = g[i] = b[i] = static_cast<std::uint16_t>(i);
                grey[i] = i;
                continue;
            }
            // Values whose high byte and exact scaling differ (400: 1 against 2).
            r[i] = static_cast<std::uint16_t>((i * 997 + 400) % 65536);
            g[i] = static_cast<std::uint16_t>((i * 6007 + 131) % 65536);
            b[i] = static_cast<std::uint16_t>((i * 251 + 65000) % 65536);
            grey[i] = static_cast<int>(luma(scale(r[i]), scale(g[i]), scale(b[i])));
        }
        const std::string path = dir.Path("palette.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 32);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
        TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
        for (int y = 0; y < 16; ++y) {
            std::vector<std::uint8_t> row(32 * c.bits / 8);
            for (int x = 0; x < 32; ++x) {
                const int index = (y * 32 + x) % entries;
                if (c.bits == 8)
                    row[x] = static_cast<std::uint8_t>(index);
                else
                    row[x / 2] |= static_cast<std::uint8_t>(index << (x % 2 ? 0 : 4));
            }
            ASSERT_GE(TIFFWriteScanline(t, row.data(), y, 0), 0);
        }
        TIFFClose(t);
        const Picture memory = ReadLibraryPicture(path);
        EXPECT_TRUE(StreamedPicture(path) == memory);
        for (int i = 0; i < 32 * 16; ++i) ASSERT_EQ(memory[i], grey[i % entries]) << i;
    }
}

// CIE L*a*b* has no grey rule of its own here; such a TIFF is refused, by
// its name, rather than turned grey through a colour model.
TEST_F(PictureFormats, LabTiffIsRefused) {
    for (int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        const std::string path = dir.Path("lab.tif");
        TIFF* t = TIFFOpen(path.c_str(), "w");
        ASSERT_NE(t, nullptr);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<std::uint8_t> row(16 * 3 * bits / 8, 100);
        for (int y = 0; y < 16; ++y) ASSERT_GE(TIFFWriteScanline(t, row.data(), y, 0), 0);
        TIFFClose(t);
        const std::string message =
            "its colours are CIE L*a*b* values, which have no fixed grey scale; L*a*b* TIFF pictures are not read";
        ExpectRefused(path, test::TempDir::Read(path), PictureKind::Tiff, message);
        try {
            StreamedPicture(path);
            ADD_FAILURE() << "streamed without complaint";
        } catch (const PictureFormatError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

TEST_F(PictureFormats, SymbolicLinkLoop) {
    // The two links name each other by relative names, so following either never reaches a file.
    // The system gives up with an error, and the reader must turn that into its own message.
    ASSERT_EQ(symlink("b.png", dir.Path("a.png").c_str()), 0);
    ASSERT_EQ(symlink("a.png", dir.Path("b.png").c_str()), 0);
    try {
        ReadLibraryPicture(dir.Path("a.png"));
        ADD_FAILURE() << "read without complaint";
    } catch (const PictureFormatError& e) {
        EXPECT_STREQ(e.what(), "the path is a loop of symbolic links");
    }
}

// The WebP writer runs at its lowest effort; it must stay lossless and give
// the same bytes for the same picture, on smooth photograph-like levels
// (where the encoder's shortcuts would bite first) and on noise. The
// library's decoder checks the result, independently of the program's own.
TEST_F(PictureFormats, WebpIsLosslessAndReproducibleOnPhotographsAndNoise) {
    auto photograph = [](int w, int h) {
        Picture p(w, h);
        std::uint32_t seed = 12345;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // A slope across and down with small steps makes the smooth part, and the top
                // three bits of the generator add -4 to 3. The seed is fixed and unsigned
                // arithmetic wraps in a defined way, so each run builds the same picture.
                const int smooth = 128 + (x * 90) / w - (y * 50) / h + ((x / 7 + y / 5) % 9);
                p.at(x, y) = static_cast<std::uint8_t>(std::clamp(smooth + static_cast<int>(seed >> 29) - 4, 0, 255));
            }
        return p;
    };
    auto noise = [](int w, int h) {
        Picture p(w, h);
        std::uint32_t seed = 777;
        for (std::size_t i = 0; i < p.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top eight bits are used because the low bits of such a generator repeat after
            // few steps, and a pattern of that sort would compress unlike noise.
            p[i] = static_cast<std::uint8_t>(seed >> 24);
        }
        return p;
    };
    // The sides are not multiples of common block sizes, except in the last case, which is as
    // small as the pictures read elsewhere in these tests.
    const std::vector<std::pair<const char*, Picture>> cases = {
        {"photograph", photograph(613, 419)}, {"noise", noise(509, 331)}, {"smallest", noise(16, 16)}};
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(name);
        const Bytes webp = EncodePicture(picture, PictureKind::WebP);
        EXPECT_EQ(EncodePicture(picture, PictureKind::WebP), webp);
        VipsImage* image = nullptr;
        ASSERT_EQ(vips_webpload_buffer(const_cast<std::uint8_t*>(webp.data()), webp.size(), &image, nullptr), 0);
        ASSERT_EQ(vips_image_get_width(image), picture.width());
        ASSERT_EQ(vips_image_get_height(image), picture.height());
        std::size_t n = 0;
        auto* pixels = static_cast<std::uint8_t*>(vips_image_write_to_memory(image, &n));
        // The number of bands has to be asked for before the image is released. It may be one,
        // three or four, depending on how the library presents the file.
        const int bands = vips_image_get_bands(image);
        g_object_unref(image);
        ASSERT_EQ(n, picture.size() * static_cast<std::size_t>(bands));
        std::size_t different = 0;
        // Each colour band must equal the grey level. A fourth band would be alpha and is left out
        // by the limit of three. Differences are counted, so a failure tells how much of the
        // picture is wrong.
        for (std::size_t i = 0; i < picture.size(); ++i)
            for (int b = 0; b < std::min(bands, 3); ++b) different += pixels[i * bands + b] != picture[i];
        g_free(pixels);
        EXPECT_EQ(different, 0u);
        // The program's own decoder has to agree with the library's, so that a fault in one cannot
        // be hidden by the same fault in the other.
        EXPECT_TRUE(DecodeLibraryPicture(webp.data(), webp.size(), PictureKind::WebP) == picture);
    }
}

// The packed frame is converted inside the library while it is encoded;
// the file must be the one the spread-out RGB rows give, for every value of
// every channel.
TEST_F(PictureFormats, PackedFramePngEqualsItsRgbRows) {
    const int w = 256, h = 130;  // every 15-bit value, then some more
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(w) * h);
    // 40503 is odd, so the first 32768 products, cut to 15 bits, give each value exactly once, in
    // scattered order. 256 * 130 is 33280, which leaves 512 pixels to repeat some of them.
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint16_t>((i * 40503u) & 0x7FFF);
    std::vector<std::uint8_t> rgb;
    for (std::uint16_t p : frame)
        for (int shift : {10, 5, 0}) {
            const int c = (p >> shift) & 31;
            // The top three bits are repeated at the bottom, so 31 becomes 255 and 0 stays 0, with
            // 16 going to 128 + 4 = 132. A plain shift would end at 248 and never reach white.
            rgb.push_back(static_cast<std::uint8_t>((c << 3) | (c >> 2)));
        }
    EXPECT_EQ(EncodeRgb555Png(w, h, frame.data()), EncodeRgbPng(w, h, rgb.data()));
}

}  // namespace
}  // namespace ravix
