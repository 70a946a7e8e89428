// PNG files as our encoder writes them in bands of rows on the threads: the
// same bytes on one thread and on several, pictures of one band and of
// several (so the bands' joins and dictionaries are read back), grey and
// RGB, and the pixels read back by libvips and by our own reader; and TIFF
// strips compressed on the threads.
#include <gtest/gtest.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/engine/passes.h"
#include "core/files/picture_formats.h"
#include "core/files/row_files.h"
#include "support/temp_dir.h"

namespace ravix {
namespace {

// Smooth rows with a little noise, as a photograph: every filter type wins somewhere.
std::vector<std::uint8_t> Samples(int width, int height, int channels, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> s(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x)
            s[static_cast<std::size_t>(y) * width * channels + x] =
                static_cast<std::uint8_t>((x / 3 + y / 2) % 256 + (y % 50 < 10 ? rng() % 200 : rng() % 3));
    return s;
}

std::vector<std::uint8_t> VipsPixels(const std::vector<std::uint8_t>& png) {
    VipsImage* image = nullptr;
    if (vips_pngload_buffer(const_cast<std::uint8_t*>(png.data()), png.size(), &image, nullptr) != 0) return {};
    std::size_t n = 0;
    void* pixels = vips_image_write_to_memory(image, &n);
    g_object_unref(image);
    std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(pixels), static_cast<const std::uint8_t*>(pixels) + n);
    g_free(pixels);
    return out;
}

struct Case {
    int width, height, channels;
};
// 320 x 200, one band; more than a mebibyte of rows, two and more bands.
constexpr Case kCases[] = {{320, 200, 1}, {1500, 800, 1}, {4100, 700, 1}, {700, 600, 3}, {17, 30, 3}};

class PngWriter : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(VIPS_INIT("core_tests"), 0); }
    void TearDown() override { SetThreadCount(0); }
};

TEST_F(PngWriter, SameFileOnEveryThreadCountAndThePixelsReadBack) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.channels));
        const std::vector<std::uint8_t> samples = Samples(c.width, c.height, c.channels, c.width * 7u + c.channels);
        std::vector<std::vector<std::uint8_t>> files;
        for (int threads : {1, 3, 0}) {
            SetThreadCount(threads);
            if (c.channels == 3) {
                files.push_back(EncodeRgbPng(c.width, c.height, samples.data()));
            } else {
                const Picture picture(c.width, c.height, samples.data());
                files.push_back(EncodePicture(picture, PictureKind::Png));
                const Picture back = DecodeLibraryPicture(files.back().data(), files.back().size(), PictureKind::Png);
                EXPECT_TRUE(back == picture);
            }
            EXPECT_EQ(files.back(), files.front()) << threads << " threads";
        }
        EXPECT_TRUE(VipsPixels(files.front()) == samples);
    }
}

// A grey PNG written by rows, in counts that fall across the bands, is the
// file written from memory, on every thread count: one band, and more bands
// than are deflated at once (so the rows their dictionaries reach back to
// are kept from one group of bands to the next).
TEST_F(PngWriter, RowsGiveTheFileWrittenFromMemory) {
    test::TempDir dir;
    for (const Case& c : {Case{320, 200, 1}, Case{4100, 1500, 1}, Case{20000, 400, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::vector<std::uint8_t> samples = Samples(c.width, c.height, 1, c.width * 5u);
        const std::vector<std::uint8_t> expected = EncodePicture(Picture(c.width, c.height, samples.data()), PictureKind::Png);
        for (int threads : {1, 0})
            for (int count : {37, 500}) {
                SetThreadCount(threads);
                RowFileSink sink;
                ASSERT_EQ(sink.Open(dir.Path("rows.png"), c.width, c.height, WriteOptions{}), 0);
                for (int y = 0; y < c.height; y += count)
                    sink.Write(samples.data() + static_cast<std::size_t>(y) * c.width, std::min(count, c.height - y));
                ASSERT_EQ(sink.Finish(), 0);
                EXPECT_EQ(test::TempDir::Read(dir.Path("rows.png")), expected) << threads << " threads, " << count << " rows at a time";
            }
    }
}

// TIFF strips are compressed on the threads too: two strips and a short
// one, and a batch of whole strips, give the same file on every count.
TEST_F(PngWriter, TiffStripsGiveTheSameFileOnEveryThreadCount) {
    for (const Case& c : {Case{300, 300, 1}, Case{16, 9000, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Picture picture(c.width, c.height, Samples(c.width, c.height, 1, 5).data());
        std::vector<std::vector<std::uint8_t>> files;
        for (int threads : {1, 3, 0}) {
            SetThreadCount(threads);
            files.push_back(EncodePicture(picture, PictureKind::Tiff));
            EXPECT_EQ(files.back(), files.front()) << threads << " threads";
            const Picture back = DecodeLibraryPicture(files.back().data(), files.back().size(), PictureKind::Tiff);
            EXPECT_TRUE(back == picture);
        }
    }
}

}  // namespace
}  // namespace ravix
