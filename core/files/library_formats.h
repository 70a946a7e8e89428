// The picture formats read and written through libraries (libvips, libpng,
// giflib, libjpeg, libtiff: PNG, JPEG, TIFF, WebP, GIF) live in a module of
// their own, loaded when the first such picture is read or written: libvips
// brings about a hundred shared libraries, and a program that only lists
// filters or works on PGM and the classic kinds should not pay for loading
// them at every start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture/picture.h"
#include "core/files/picture_kinds.h"

namespace ravix::formats {
class Input;
}

namespace ravix {

// What the module does; errors are thrown as PictureFormatError.
struct LibraryFormats {
    Picture (*decode)(formats::Input& in, PictureKind kind);
    // A uchar picture of `bands` interleaved bands (1 grey, 3 RGB) as a file
    // of `kind`, without metadata.
    std::vector<std::uint8_t> (*encode)(const std::uint8_t* bytes, int width, int height, int bands, PictureKind kind);
    // A PNG of a frame of packed 5-bit channels (see EncodeRgb555Png).
    std::vector<std::uint8_t> (*encodeRgb555Png)(int width, int height, const std::uint16_t* frame);
};

// The module, loaded once on first use from whichever thread comes first.
// Throws PictureFormatError when it cannot be found or loaded.
const LibraryFormats& FormatsModule();

}  // namespace ravix

// The module's one entry. The suffix changes with LibraryFormats, so a module
// of another build is refused rather than called wrongly.
extern "C" const ravix::LibraryFormats* ravix_library_formats_v1();
