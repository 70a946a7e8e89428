// The picture formats read and written through libraries (libvips, libpng,
// giflib, libjpeg, libtiff: PNG, JPEG, TIFF, WebP, GIF) live in a module of
// their own, loaded when the first such picture is read or written: libvips
// brings about a hundred shared libraries, and a program that only lists
// filters or works on PGM and the classic kinds should not pay for loading
// them at every start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/picture/picture.h"
#include "core/picture/row_stream.h"
#include "core/files/picture_kinds.h"

namespace ravix::formats {
class Input;
}

namespace ravix {

// A TIFF or PNG file opened for its rows. `rows` is empty when the file is
// sound but of a variant read only whole (`why` says which); `width` and
// `height` are the picture's as the whole-picture reader gives them.
struct RowReading {
    std::unique_ptr<RowSource> rows;
    long long width = 0, height = 0;
    std::string why;
};

// Where a row writer puts its bytes: appended at the end, or over bytes
// already written (a header patched at the end). Each returns 0 or the
// errno value.
struct RowOutput {
    void* user = nullptr;
    int (*append)(void* user, const void* data, std::size_t size) = nullptr;
    int (*writeAt)(void* user, long long offset, const void* data, std::size_t size) = nullptr;
};

// Rows into a file; each call returns 0 or the errno value (EIO when the
// library fails for a reason of its own).
class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual int Write(const std::uint8_t* rows, int count) = 0;
    // The rest of the file after the last row.
    virtual int Finish() = 0;
};

// What the module does; errors are thrown as PictureFormatError.
struct LibraryFormats {
    Picture (*decode)(formats::Input& in, PictureKind kind);
    // A uchar picture of `bands` interleaved bands (1 grey, 3 RGB) as a file
    // of `kind`, without metadata.
    std::vector<std::uint8_t> (*encode)(const std::uint8_t* bytes, int width, int height, int bands, PictureKind kind);
    // A PNG of a frame of packed 5-bit channels (see EncodeRgb555Png).
    std::vector<std::uint8_t> (*encodeRgb555Png)(int width, int height, const std::uint16_t* frame);
    // The rows of the TIFF or PNG open at `fd` (`size` bytes), converted to
    // grey exactly as `decode` converts them; reads only the header here.
    // The source reads through `fd`, which must outlive it. Sizes are
    // checked by the streamed limits (StreamSizeProblem).
    RowReading (*openRows)(int fd, long long size, PictureKind kind);
    // A grey TIFF written row by row, as `encode` would lay it out; BigTIFF
    // when it may not fit in 4 GiB. Null with `err` set when even the
    // header could not be written.
    std::unique_ptr<RowWriter> (*openRowWriter)(const RowOutput& out, int width, int height, PictureKind kind, int& err);
};

// The module, loaded once on first use from whichever thread comes first.
// Throws PictureFormatError when it cannot be found or loaded.
const LibraryFormats& FormatsModule();

}  // namespace ravix

// The module's one entry. The suffix changes with LibraryFormats and with the
// row classes it hands out, so a module of another build is refused rather
// than called wrongly.
extern "C" const ravix::LibraryFormats* ravix_library_formats_v4();
