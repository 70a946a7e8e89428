// Writes small pictures of every library kind into the folder given: the
// seeds of fuzz_picture_formats. Made with the project's own encoders and,
// for the kinds they do not write (16-bit, colour, GIF), with libvips; and
// the shapes of files that promise more than they hold: a GIF frame larger
// than its screen, a WebP chunk longer than the file, cut data, thousands of
// samples per pixel, metadata and bytes beyond the picture, headers of
// pictures at the size limit; and the corners of the readings: eXIf chunks
// with the "Exif" header, twice or after the pixels, a palette index past
// a PNG's palette, associated alpha, a 16-bit TIFF colour map, L*a*b*.
#include <tiffio.h>
#include <vips/vips.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/picture_formats.h"

using namespace ravix;

namespace {

// Fails when the file cannot be opened, when fewer bytes than asked go out, or when closing it
// reports an error.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first in the condition, so the file is closed even after a short write, and an
    // error that shows only when the buffered bytes are flushed still counts as failure.
    return std::fclose(f) == 0 && ok;
}

// Samples of any layout saved by libvips with the saver `suffix` names.
std::vector<std::uint8_t> VipsFile(const void* samples, int w, int h, int bands, VipsBandFormat format,
                                   VipsInterpretation interpretation, const char* suffix) {
    // The samples are interleaved, pixel by pixel and row by row, and must fill exactly w * h *
    // bands values: 16 x 16 with 4 bands of USHORT is 2048 bytes. libvips takes its own copy, so
    // the caller's buffer need not outlive the call.
    VipsImage* memory = vips_image_new_from_memory_copy(
        samples, static_cast<std::size_t>(w) * h * bands * vips_format_sizeof(format), w, h, bands, format);
    VipsImage* image = nullptr;
    std::vector<std::uint8_t> out;
    // The copy changes only the colour meaning, not the samples: the same four-band bytes become
    // RGB with alpha under sRGB and ink levels under CMYK.
    if (memory && vips_copy(memory, &image, "interpretation", interpretation, nullptr) == 0) {
        void* buffer = nullptr;
        std::size_t length = 0;
        // The suffix may carry saver options in brackets, as in ".png[interlace]". When saving
        // fails, `out` stays empty, which main takes as a seed that could not be made.
        if (vips_image_write_to_buffer(image, suffix, &buffer, &length, "strip", TRUE, nullptr) == 0) {
            out.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
            g_free(buffer);
        }
        g_object_unref(image);
    }
    if (memory) g_object_unref(memory);
    return out;
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // The highest byte goes first, as PNG stores its numbers: a length of 16392 (0x4008) becomes
    // 0, 0, 0x40, 8.
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// `png` with a chunk put in right after its header, or (`beforeEnd`) right
// before its end chunk.
std::vector<std::uint8_t> WithPngChunk(const std::vector<std::uint8_t>& png, const char* type,
                                       const std::vector<std::uint8_t>& body, bool beforeEnd = false) {
    if (png.size() < 45) return {};
    const std::size_t at = beforeEnd ? png.size() - 12 : 33;
    std::vector<std::uint8_t> out(png.begin(), png.begin() + static_cast<long>(at));
    PutBe32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    out.insert(out.end(), png.begin() + static_cast<long>(at), png.end());
    return out;
}

// `png` (a palette one) with its palette cut to its first colour, so its
// other indices lie past it.
std::vector<std::uint8_t> WithOneColour(std::vector<std::uint8_t> png) {
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::size_t length = (std::size_t{png[pos]} << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        if (std::memcmp(&png[pos + 4], "PLTE", 4) == 0 && length > 3 && pos + 12 + length <= png.size()) {
            png.erase(png.begin() + static_cast<long>(pos + 11), png.begin() + static_cast<long>(pos + 12 + length));
            png[pos] = png[pos + 1] = png[pos + 2] = 0, png[pos + 3] = 3;
            const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, png.data() + pos + 4, 7));
            std::vector<std::uint8_t> crcBytes;
            PutBe32(crcBytes, crc);
            png.insert(png.begin() + static_cast<long>(pos + 11), crcBytes.begin(), crcBytes.end());
            return png;
        }
        pos += 12 + length;
    }
    return {};
}

// The bytes of the file at `path`, which is removed.
std::vector<std::uint8_t> TakeFile(const std::string& path) {
    std::vector<std::uint8_t> out;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<std::uint8_t>(c));
        std::fclose(f);
    }
    std::remove(path.c_str());
    return out;
}

// A 16 x 16 TIFF of `spp` samples of `bps` bits, with an alpha of `extra`
// after the colour, and for a palette a colour map of 16-bit values.
std::vector<std::uint8_t> SmallTiff(const std::string& path, int photometric, int spp, int bps, int extra) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 8);
    const std::uint16_t kind = static_cast<std::uint16_t>(extra);
    if (extra >= 0) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &kind);
    std::vector<std::uint16_t> map(std::size_t{1} << bps);
    for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint16_t>(i * 997 + 400);
    if (photometric == PHOTOMETRIC_PALETTE) TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    std::vector<std::uint8_t> row(static_cast<std::size_t>(16 * spp * bps / 8));
    for (int y = 0; y < 16; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i * 13 + y * 7);
        TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(t);
    return TakeFile(path);
}

// A TIFF header with one strip of a few bytes.
std::vector<std::uint8_t> TiffHeader(const std::string& path, int side, int spp, int bps) {
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const std::vector<std::uint16_t> extra(static_cast<std::size_t>(spp - 1), EXTRASAMPLE_UNSPECIFIED);
    if (spp > 1) TIFFSetField(t, TIFFTAG_EXTRASAMPLES, spp - 1, extra.data());
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 1);
    std::uint8_t raw[8] = {0x78, 0x01};
    TIFFWriteRawStrip(t, 0, raw, sizeof raw);
    TIFFClose(t);
    return TakeFile(path);
}

// `webp` (a lossless one) with the sizes in its VP8L header, and in its
// VP8X canvas if it has one, set to `side` x `side`.
std::vector<std::uint8_t> WebpOfSide(std::vector<std::uint8_t> webp, std::uint32_t side) {
    // Walks the RIFF chunks after the 12 bytes of "RIFF", file size and "WEBP". Each has a 4-byte
    // tag and a 4-byte little-endian length before its data. Only size fields are changed; the
    // coded pixels remain those of the small picture.
    for (std::size_t pos = 12; pos + 13 < webp.size();) {
        const std::size_t length = webp[pos + 4] | (webp[pos + 5] << 8) | (webp[pos + 6] << 16) | (std::size_t{webp[pos + 7]} << 24);
        if (std::memcmp(&webp[pos], "VP8X", 4) == 0)
            for (int i = 0; i < 3; ++i) webp[pos + 12 + i] = webp[pos + 15 + i] = static_cast<std::uint8_t>((side - 1) >> (8 * i));
        if (std::memcmp(&webp[pos], "VP8L", 4) == 0) {
            // After a signature byte, VP8L packs width - 1 and height - 1 in 14 bits each, then
            // the alpha bit and three version bits, which are kept from the old top byte. Side
            // 16383 gives 0x0FFFBFFE in the low 28 bits. `side` must lie in 1..16384 or the fields
            // would run into each other.
            const std::uint32_t v = (side - 1) | ((side - 1) << 14) | (std::uint32_t{webp[pos + 12] & 0xF0u} << 24);
            for (int i = 0; i < 4; ++i) webp[pos + 9 + i] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        // Chunks are padded to an even length that the length field leaves out: a chunk of 5 bytes
        // moves the position on by 8 + 5 + 1 = 14.
        pos += 8 + length + (length & 1);
    }
    return webp;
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

    const std::vector<std::uint8_t> gif = VipsFile(rgba.data(), 16, 16, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".gif");
    std::vector<std::uint8_t> cutGif;
    if (gif.size() > 13) {
        // Kept up to the first data block, then the block end and the trailer.
        std::size_t p = 13 + ((gif[10] & 0x80) ? 3u << ((gif[10] & 7) + 1) : 0);
        while (p + 2 < gif.size() && gif[p] == 0x21) {
            p += 2;
            while (p < gif.size() && gif[p]) p += gif[p] + 1;
            ++p;
        }
        std::size_t data = p + 10 + ((p + 9 < gif.size() && (gif[p + 9] & 0x80)) ? 3u << ((gif[p + 9] & 7) + 1) : 0) + 1;
        if (data < gif.size()) {
            cutGif.assign(gif.begin(), gif.begin() + static_cast<long>(std::min(gif.size(), data + 1 + gif[data])));
            cutGif.insert(cutGif.end(), {0, 0x3B});
        }
    }
    const std::vector<double> doubles(16 * 16, 0.25);
    std::vector<std::uint16_t> wide4(16 * 16 * 4);
    for (std::size_t i = 0; i < wide4.size(); ++i) wide4[i] = static_cast<std::uint16_t>(i * 131);
    const std::vector<std::uint8_t> greyPng = EncodePicture(grey, PictureKind::Png);
    std::vector<std::uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    text.resize(text.size() + 16384, 'a');
    // An EXIF block (little-endian TIFF) of one entry: orientation 6.
    const std::vector<std::uint8_t> exif = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> exifWithHeader = {'E', 'x', 'i', 'f', 0, 0};
    exifWithHeader.insert(exifWithHeader.end(), exif.begin(), exif.end());
    std::vector<std::uint8_t> tailPng = greyPng, tailPgm = EncodePicture(grey, PictureKind::Pgm);
    tailPng.resize(tailPng.size() + 8192, 0);
    tailPgm.resize(tailPgm.size() + 8192, 0);
    // The header of an interlaced 16-bit RGBA PNG of 16384 x 16384, with
    // the start of its data.
    std::vector<std::uint8_t> interlacedLimit = VipsFile(wide4.data(), 16, 16, 4, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16, ".png[interlace]");
    if (interlacedLimit.size() > 33) {
        for (int i = 0; i < 2; ++i) {
            interlacedLimit[16 + 4 * i] = 0, interlacedLimit[17 + 4 * i] = 0, interlacedLimit[18 + 4 * i] = 0x40, interlacedLimit[19 + 4 * i] = 0;
        }
        const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, interlacedLimit.data() + 12, 17));
        for (int i = 0; i < 4; ++i) interlacedLimit[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }

    // A WebP whose first chunk claims a length of about 2 GiB.
    std::vector<std::uint8_t> claimingWebp = EncodePicture(grey, PictureKind::WebP);
    if (claimingWebp.size() > 20) claimingWebp[19] = 0x7F;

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
        // A 16 x 16 screen holding a 16384 x 16384 frame of one pixel's data.
        {"frame_beyond_screen.gif", {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0x80, 0, 0, 0, 0, 0, 255, 255,
                                     255, 0x2C, 0, 0, 0, 0, 0, 0x40, 0, 0x40, 0, 2, 2, 0x44, 0x01, 0, 0x3B}},
        {"cut.gif", cutGif},
        {"many_samples.tif", TiffHeader(dir + "/.many", 64, 4096, 8)},
        {"double.tif", VipsFile(doubles.data(), 16, 16, 1, VIPS_FORMAT_DOUBLE, VIPS_INTERPRETATION_B_W, ".tif")},
        {"text_chunk.png", WithPngChunk(greyPng, "tEXt", text)},
        {"exif.png", WithPngChunk(greyPng, "eXIf", exif)},
        {"exif_twice_with_header.png", WithPngChunk(WithPngChunk(greyPng, "eXIf", exif), "eXIf", exifWithHeader)},
        {"exif_after_pixels.png", WithPngChunk(greyPng, "eXIf", exif, true)},
        {"index_past_palette.png", WithOneColour(VipsFile(rgba.data(), 16, 16, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".png[palette]"))},
        {"associated_alpha.tif", SmallTiff(dir + "/.assoc", PHOTOMETRIC_RGB, 4, 16, EXTRASAMPLE_ASSOCALPHA)},
        {"palette16.tif", SmallTiff(dir + "/.palette", PHOTOMETRIC_PALETTE, 1, 4, -1)},
        {"lab.tif", SmallTiff(dir + "/.lab", PHOTOMETRIC_CIELAB, 3, 8, -1)},
        {"tail.png", tailPng},
        {"tail.pgm", tailPgm},
        {"interlaced16.png", VipsFile(wide4.data(), 16, 16, 4, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16, ".png[interlace]")},
        {"interlaced_limit.png", interlacedLimit},
        {"claims_more.webp", claimingWebp},
        {"lossless_limit.webp", WebpOfSide(VipsFile(rgba.data(), 16, 16, 3, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_sRGB, ".webp[lossless]"), 16383)},
        {"progressive.jpg", VipsFile(rgba.data(), 16, 16, 4, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_CMYK, ".jpg[interlace]")},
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
