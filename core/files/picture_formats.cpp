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

bool IsPgmSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Binary PGM is read here rather than by the library: the library does not
// report the file's maximum grey value, which the grey levels depend on.
// The header is "P5", then width, height and maxval in decimal, separated
// by white space and comments (# to the end of the line), then exactly one
// white-space character before the samples (two bytes, high first, when
// maxval exceeds 255). Bytes after the first picture are ignored, and never
// read; the size is checked before any sample is.
Picture DecodePgm(Input& in) {
    int c = -1;  // the byte at hand, -1 at the end
    auto next = [&] {
        std::uint8_t b = 0;
        c = in.Read(&b, 1) == 1 ? b : -1;
    };
    auto atEnd = [&] {
        if (in.error() != 0) throw IoErrorFromErrno(in.error());
        return c < 0;
    };
    std::uint8_t magic[2] = {0, 0};
    const std::size_t got = in.Read(magic, 2);
    if (in.error() != 0) throw IoErrorFromErrno(in.error());
    if (got == 2 && magic[0] == 'P' && magic[1] == '2') Refuse("it is a plain-text PGM (P2); only binary PGM (P5) is read");
    if (!(got == 2 && magic[0] == 'P' && magic[1] == '5')) Refuse("the content is not a PGM picture");
    next();
    auto number = [&](const char* what) -> long long {
        bool gap = false;
        while (!atEnd() && (IsPgmSpace(c) || c == '#')) {
            gap = true;
            if (c == '#')
                while (!atEnd() && c != '\n' && c != '\r') next();
            else
                next();
        }
        if (atEnd()) Refuse(std::string("the PGM header ends before its ") + what);
        if (!gap || c < '0' || c > '9') Refuse(std::string("the PGM header's ") + what + " is not a number");
        long long v = 0;
        while (!atEnd() && c >= '0' && c <= '9') {
            v = v * 10 + (c - '0');
            if (v > 1LL << 40) Refuse(std::string("the PGM header's ") + what + " is far too large");
            next();
        }
        return v;
    };
    const long long width = number("width");
    const long long height = number("height");
    if (auto problem = PictureSizeProblem(width, height)) Refuse(*problem);
    const long long maxval = number("maximum grey value");
    if (maxval < 1 || maxval > 65535)
        Refuse("the PGM maximum grey value " + std::to_string(maxval) + " is outside 1 to 65535");
    if (atEnd() || !IsPgmSpace(c)) Refuse("the PGM header does not end in white space after the maximum grey value");

    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * sampleBytes;
    const std::size_t need = rowBytes * static_cast<std::size_t>(height);
    Picture picture(static_cast<int>(width), static_cast<int>(height));
    std::vector<std::uint8_t> row(rowBytes);
    const auto m = static_cast<std::uint64_t>(maxval);
    for (int y = 0; y < picture.height(); ++y) {
        const std::size_t n = in.Read(row.data(), rowBytes);
        if (in.error() != 0) throw IoErrorFromErrno(in.error());
        if (n < rowBytes)
            Refuse("the PGM data is cut short: " + std::to_string(rowBytes * static_cast<std::size_t>(y) + n) + " of " +
                   std::to_string(need) + " sample bytes are there");
        std::uint8_t* out = picture.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint64_t v = sampleBytes == 2 ? (std::uint64_t{row[2 * x]} << 8) | row[2 * x + 1] : row[x];
            if (v > m)
                Refuse("a PGM sample (" + std::to_string(v) + ") exceeds the maximum grey value " + std::to_string(maxval));
            out[x] = m == 255 ? static_cast<std::uint8_t>(v) : ScaleSample(v, m);
        }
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
    if (!fd) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            Refuse(S_ISDIR(st.st_mode) ? "it is a folder, not a picture file"
                                       : "it is not a regular file (a pipe, device or socket), so it is not read");
        switch (err) {
            case ENOENT: Refuse("the file does not exist");
            case EACCES:
            case EPERM: Refuse("the file may not be read (permission denied)");
            case ENOTDIR: Refuse("a folder in the path is a file");
            case ELOOP: Refuse("the path is a loop of symbolic links");
            default: Refuse("the file cannot be opened (error " + std::to_string(err) + ")");
        }
    }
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

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t* rgb) {
    return FormatsModule().encode(rgb, width, height, 3, PictureKind::Png);
}

std::vector<std::uint8_t> EncodeRgb555Png(int width, int height, const std::uint16_t* frame) {
    return FormatsModule().encodeRgb555Png(width, height, frame);
}

}  // namespace ravix
