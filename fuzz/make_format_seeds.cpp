// Writes small pictures of every library kind into the folder given: the
// seeds of fuzz_picture_formats. Made with the project's own encoders and,
// for the kinds they do not write (16-bit, colour, GIF), with libvips.
#include <vips/vips.h>

#include <cstdio>
#include <string>
#include <vector>

#include "workspace/picture_formats.h"

using namespace ravix;

namespace {

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Samples of any layout saved by libvips with the saver `suffix` names.
std::vector<std::uint8_t> VipsFile(const void* samples, int w, int h, int bands, VipsBandFormat format,
                                   VipsInterpretation interpretation, const char* suffix) {
    VipsImage* memory = vips_image_new_from_memory_copy(
        samples, static_cast<std::size_t>(w) * h * bands * vips_format_sizeof(format), w, h, bands, format);
    VipsImage* image = nullptr;
    std::vector<std::uint8_t> out;
    if (memory && vips_copy(memory, &image, "interpretation", interpretation, nullptr) == 0) {
        void* buffer = nullptr;
        std::size_t length = 0;
        if (vips_image_write_to_buffer(image, suffix, &buffer, &length, "strip", TRUE, nullptr) == 0) {
            out.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
            g_free(buffer);
        }
        g_object_unref(image);
    }
    if (memory) g_object_unref(memory);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || VIPS_INIT(argv[0]) != 0) {
        std::fprintf(stderr, "usage: make_format_seeds FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    Picture grey(17, 23);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) grey.at(x, y) = static_cast<std::uint8_t>(x * 15 + y * 7);
    std::vector<std::uint16_t> wide(16 * 16);
    std::vector<std::uint8_t> rgba(16 * 16 * 4);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<std::uint16_t>(i * 257 + 3);
        for (int c = 0; c < 4; ++c) rgba[4 * i + c] = static_cast<std::uint8_t>(i * (c + 3));
    }
    const std::string pgm1000 = "P5\n16 16\n1000\n";
    std::vector<std::uint8_t> pgm(pgm1000.begin(), pgm1000.end());
    for (std::uint16_t v : wide) pgm.insert(pgm.end(), {static_cast<std::uint8_t>((v % 1001) >> 8), static_cast<std::uint8_t>(v % 1001)});

    struct Seed {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Seed seeds[] = {
        {"grey.png", EncodePicture(grey, PictureKind::Png)},
        {"grey.tif", EncodePicture(grey, PictureKind::Tiff)},
        {"grey.webp", EncodePicture(grey, PictureKind::WebP)},
        {"grey.jpg", EncodePicture(grey, PictureKind::Jpeg)},
        {"grey.pgm", EncodePicture(grey, PictureKind::Pgm)},
        {"maxval1000.pgm", pgm},
        {"grey16.png", VipsFile(wide.data(), 16, 16, 1, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_GREY16, ".png")},
        {"grey16.tif", VipsFile(wide.data(), 16, 16, 1, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_GREY16, ".tif")},
        {"rgba.png", VipsFile(rgba.data(), 16, 16, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".png")},
        {"palette.png", VipsFile(rgba.data(), 16, 16, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".png[palette]")},
        {"rgb.jpg", VipsFile(rgba.data(), 16, 16, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".jpg")},
        {"cmyk.jpg", VipsFile(rgba.data(), 16, 16, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK, ".jpg")},
        {"rgba.webp", VipsFile(rgba.data(), 16, 16, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".webp")},
        {"rgb.gif", VipsFile(rgba.data(), 16, 16, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".gif")},
    };
    int status = 0;
    for (const Seed& s : seeds) {
        if (s.bytes.empty() || !WriteFile(dir + "/" + s.name, s.bytes)) {
            std::fprintf(stderr, "make_format_seeds: could not make %s\n", s.name);
            status = 1;
        }
    }
    return status;
}
