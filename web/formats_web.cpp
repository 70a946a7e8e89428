// The library-backed picture formats in the WebAssembly build, where
// libvips and its codecs are not available: PNG is written by the desktop's
// own encoder (core/files/png_writer.cpp, its deflate by pako), so the files
// are the desktop's byte for byte; the page decodes PNG, GIF and TIFF itself
// and hands the core grey levels, and reads JPEG and WebP through the browser.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/library_formats.h"
#include "core/files/picture_format_error.h"
#include "core/files/picture_kinds.h"
#include "core/files/png_writer.h"

namespace ravix {
namespace {

[[noreturn]] void NotHere(PictureKind kind) {
    throw PictureFormatError(std::string("a ") + KindName(kind) +
                             " file is not read or written by the WebAssembly build's own code");
}

Picture Decode(formats::Input&, PictureKind kind) { NotHere(kind); }

std::vector<std::uint8_t> Encode(const std::uint8_t* bytes, int width, int height, int bands, PictureKind kind) {
    if (kind != PictureKind::Png) NotHere(kind);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bands;
    return EncodePng(width, height, bands, [&](int y, int count, std::uint8_t* out) {
        std::memcpy(out, bytes + static_cast<std::size_t>(y) * rowBytes, static_cast<std::size_t>(count) * rowBytes);
    });
}

// Each 5-bit channel c becomes the 8-bit (c << 3) | (c >> 2), as on the desktop.
std::vector<std::uint8_t> EncodeRgb555(int width, int height, const std::uint16_t* frame) {
    return EncodePng(width, height, 3, [&](int y, int count, std::uint8_t* out) {
        const std::uint16_t* word = frame + static_cast<std::size_t>(y) * width;
        for (std::size_t i = 0, n = static_cast<std::size_t>(count) * width; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const int v = (word[i] >> (10 - 5 * c)) & 31;
                *out++ = static_cast<std::uint8_t>((v << 3) | (v >> 2));
            }
    });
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
