#include "core/files/picture_formats.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/files/picture_input.h"
#include "core/files/library_formats.h"

namespace ravix {
namespace {

using namespace formats;

// --- PGM ------------------------------------------------------------------

// Binary PGM is read here rather than by the library: the library does not
// report the file's maximum grey value, which the grey levels depend on.
// Bytes after the first picture are ignored, and never read; the size is
// checked before any sample is.
Picture DecodePgm(Input& in) {
    // The size check runs inside the header reader, so an oversized picture is refused before it
    // is allocated, and the casts to int below get only sizes that passed it.
    const PgmHeader header = ReadPgmHeader(in, PictureSizeProblem);
    const std::size_t rowBytes = header.RowBytes();
    Picture picture(static_cast<int>(header.width), static_cast<int>(header.height));
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < picture.height(); ++y) {
        // A short count means either the end of the data or a failed read, so the error is tested
        // first; otherwise a disk fault would be reported as a truncated file. With 300 one-byte
        // samples per row, a file ending 40 bytes into row 10 is refused with 300 * 10 + 40 = 3040
        // bytes.
        const std::size_t n = in.Read(row.data(), rowBytes);
        if (in.error() != 0) throw IoErrorFromErrno(in.error());
        if (n < rowBytes) RefusePgmCutShort(header, rowBytes * static_cast<std::size_t>(y) + n);
        DecodePgmRow(header, row.data(), picture.row(y));
    }
    return picture;
}

// --- files ------------------------------------------------------------------

// The file opened for reading, after the checks that need no decoder: a
// regular file, not empty, not beyond any picture's size, and (but for PGM,
// which words its own refusal) of the kind its name says by its first bytes.
UniqueFd OpenPictureFile(const std::string& path, PictureKind kind, long long& size) {
    int err = 0;
    UniqueFd fd = OpenRegularForReading(path, err, &size);
    if (!fd) throw PictureOpenError(ReadFailureReason(path, err, FileRole::Picture), err);
    if (size == 0) Refuse("the file is empty");
    if (size > kMaxFileBytes) Refuse("the file is too large for a picture of at most " + std::to_string(kMaxPixels) + " pixels");
    std::uint8_t head[16];
    const std::size_t got = ReadUpTo(fd.get(), head, sizeof head, err);
    if (err != 0) throw IoErrorFromErrno(err);
    if (got == 0) Refuse("the file is empty");
    if (kind != PictureKind::Pgm && !ContentMatches(head, got, kind))
        Refuse(std::string("the content is not a ") + FormatTitle(kind) + " picture");
    if (::lseek(fd.get(), 0, SEEK_SET) < 0) throw IoErrorFromErrno(errno);
    return fd;
}

Picture Decode(Input& in, PictureKind kind) {
    switch (kind) {
        case PictureKind::Pgm: return DecodePgm(in);
        default: return FormatsModule().decode(in, kind);
    }
}

}  // namespace

Picture DecodeLibraryPicture(const std::uint8_t* data, std::size_t size, PictureKind kind) {
    if (!IsLibraryKind(kind)) Refuse(std::string("a ") + KindName(kind) + " file is not read by the picture library");
    if (size == 0) Refuse("the file is empty");
    if (kind != PictureKind::Pgm && !ContentMatches(data, size, kind))
        Refuse(std::string("the content is not a ") + FormatTitle(kind) + " picture");
    Input in(data, size);
    return Decode(in, kind);
}

Picture ReadLibraryPicture(const std::string& path) {
    const PictureKind kind = InputKindOf(path);
    if (!IsLibraryKind(kind)) Refuse(std::string("a ") + KindName(kind) + " file is not read by the picture library");
    long long size = 0;
    UniqueFd fd = OpenPictureFile(path, kind, size);
    // Input borrows the bare descriptor, so fd has to stay open until Decode returns.
    Input in(fd.get(), size);
    Picture picture = Decode(in, kind);
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
    return picture;
}

std::optional<std::string> EncodeSizeProblem(PictureKind kind, int width, int height) {
    constexpr int kWebpMaxSide = 16383;
    if (kind != PictureKind::WebP || (width <= kWebpMaxSide && height <= kWebpMaxSide)) return std::nullopt;
    return "a WebP picture is at most 16383 x 16383 pixels; this one is " + std::to_string(width) + " x " +
           std::to_string(height);
}

std::vector<std::uint8_t> EncodePicture(const Picture& picture, PictureKind kind) {
    switch (kind) {
        case PictureKind::Pgm: {
            // Written here: the library's PGM carries a comment with the date.
            const std::string header =
                "P5\n" + std::to_string(picture.width()) + " " + std::to_string(picture.height()) + "\n255\n";
            // For 320 x 200 the header is 15 bytes and the levels follow unchanged, 64015 bytes in
            // all.
            std::vector<std::uint8_t> out(header.begin(), header.end());
            out.insert(out.end(), picture.begin(), picture.end());
            return out;
        }
        case PictureKind::WebP:
            if (auto problem = EncodeSizeProblem(kind, picture.width(), picture.height())) Refuse(*problem);
            [[fallthrough]];
        case PictureKind::Png:
        case PictureKind::Tiff:
        case PictureKind::Jpeg:
            return FormatsModule().encode(picture.data(), picture.width(), picture.height(), 1, kind);
        default:
            return std::vector<std::uint8_t>(picture.begin(), picture.end());
    }
}

// No length is passed, so rgb has to hold width * height * 3 bytes.
std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t* rgb) {
    return FormatsModule().encode(rgb, width, height, 3, PictureKind::Png);
}

std::vector<std::uint8_t> EncodeRgb555Png(int width, int height, const std::uint16_t* frame) {
    return FormatsModule().encodeRgb555Png(width, height, frame);
}

}  // namespace ravix
