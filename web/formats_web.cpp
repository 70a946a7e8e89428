// The library-backed picture formats in the WebAssembly build, where
// libvips and its codecs are not available: PNG is written by a small
// encoder of our own (stored deflate blocks: the pixels are the desktop's,
// the file is larger; the page packs it again with the browser's deflate);
// the page decodes PNG and GIF itself and hands the
// core grey levels, and reads JPEG, TIFF and WebP through the browser.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/library_formats.h"
#include "core/files/picture_format_error.h"
#include "core/files/picture_kinds.h"

namespace ravix {
namespace {

std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0xffffffffu) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Be32(out, Crc(out.data() + start, out.size() - start) ^ 0xffffffffu);
}

// An 8-bit grey (bands 1) or RGB (bands 3) PNG, rows unfiltered.
std::vector<std::uint8_t> Png(const std::uint8_t* pixels, int width, int height, int bands) {
    const std::size_t stride = static_cast<std::size_t>(width) * bands;
    std::vector<std::uint8_t> raw;
    raw.reserve((stride + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels + y * stride, pixels + (y + 1) * stride);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    constexpr std::size_t kBlock = 65535;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(kBlock, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
    } while (at < raw.size());
    Be32(z, (b << 16) | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> ihdr;
    Be32(ihdr, static_cast<std::uint32_t>(width));
    Be32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(bands == 1 ? 0 : 2), 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

[[noreturn]] void NotHere(PictureKind kind) {
    throw PictureFormatError(std::string("a ") + KindName(kind) +
                             " file is not read or written by the WebAssembly build's own code");
}

Picture Decode(formats::Input&, PictureKind kind) { NotHere(kind); }

std::vector<std::uint8_t> Encode(const std::uint8_t* bytes, int width, int height, int bands, PictureKind kind) {
    if (kind != PictureKind::Png) NotHere(kind);
    return Png(bytes, width, height, bands);
}

// Each 5-bit channel spread over 8 bits as the desktop's PNG has it.
std::vector<std::uint8_t> EncodeRgb555(int width, int height, const std::uint16_t* frame) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    auto spread = [](int c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
    for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
        rgb[3 * i] = spread((frame[i] >> 10) & 31);
        rgb[3 * i + 1] = spread((frame[i] >> 5) & 31);
        rgb[3 * i + 2] = spread(frame[i] & 31);
    }
    return Png(rgb.data(), width, height, 3);
}

RowReading OpenRows(int, long long, PictureKind kind) { NotHere(kind); }

std::unique_ptr<RowWriter> OpenRowWriter(const RowOutput&, int, int, PictureKind kind, int&) { NotHere(kind); }

const LibraryFormats kFormats{Decode, Encode, EncodeRgb555, OpenRows, OpenRowWriter};

}  // namespace
}  // namespace ravix

// The entry the core calls; its suffix follows the table's version (v4 once
// the row classes changed), and this table is built into the program, so it
// answers to both.
extern "C" const ravix::LibraryFormats* ravix_library_formats_v4() { return &ravix::kFormats; }
