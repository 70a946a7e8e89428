#include "workspace/picture_formats.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "workspace/file_io.h"
#include "workspace/io_error.h"
#include "workspace/loader.h"
#include "workspace/format_helpers.h"
#include "workspace/vips_codec.h"

namespace ravix {
namespace {

using namespace formats;

// The largest file worth reading: an uncompressed TIFF of the most pixels
// allowed, four 32-bit samples each, plus room for its tags.
constexpr long long kMaxFileBytes = kMaxPixels * 16 + (1LL << 20);

std::string LowerExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// The kinds both read and written, by extension; Raw when none matches.
PictureKind CommonKind(const std::string& ext) {
    if (ext == "png") return PictureKind::Png;
    if (ext == "jpg" || ext == "jpeg") return PictureKind::Jpeg;
    if (ext == "tif" || ext == "tiff") return PictureKind::Tiff;
    if (ext == "webp") return PictureKind::WebP;
    if (ext == "pgm") return PictureKind::Pgm;
    return PictureKind::Raw;
}
// --- PGM ------------------------------------------------------------------

bool IsPgmSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Binary PGM is read here rather than by the library: the library does not
// report the file's maximum grey value, which the grey levels depend on.
// The header is "P5", then width, height and maxval in decimal, separated
// by white space and comments (# to the end of the line), then exactly one
// white-space character before the samples (two bytes, high first, when
// maxval exceeds 255). Bytes after the first picture are ignored.
Picture DecodePgm(const std::uint8_t* d, std::size_t n) {
    if (n >= 2 && d[0] == 'P' && d[1] == '2')
        Refuse("it is a plain-text PGM (P2); only binary PGM (P5) is read");
    if (!(n >= 2 && d[0] == 'P' && d[1] == '5')) Refuse("the content is not a PGM picture");
    std::size_t pos = 2;
    auto number = [&](const char* what) -> long long {
        bool gap = false;
        while (pos < n && (IsPgmSpace(d[pos]) || d[pos] == '#')) {
            gap = true;
            if (d[pos] == '#')
                while (pos < n && d[pos] != '\n' && d[pos] != '\r') ++pos;
            else
                ++pos;
        }
        if (pos >= n) Refuse(std::string("the PGM header ends before its ") + what);
        if (!gap || d[pos] < '0' || d[pos] > '9')
            Refuse(std::string("the PGM header's ") + what + " is not a number");
        long long v = 0;
        while (pos < n && d[pos] >= '0' && d[pos] <= '9') {
            v = v * 10 + (d[pos++] - '0');
            if (v > 1LL << 40) Refuse(std::string("the PGM header's ") + what + " is far too large");
        }
        return v;
    };
    const long long width = number("width");
    const long long height = number("height");
    if (auto problem = PictureSizeProblem(width, height)) Refuse(*problem);
    const long long maxval = number("maximum grey value");
    if (maxval < 1 || maxval > 65535)
        Refuse("the PGM maximum grey value " + std::to_string(maxval) + " is outside 1 to 65535");
    if (pos >= n || !IsPgmSpace(d[pos])) Refuse("the PGM header does not end in white space after the maximum grey value");
    ++pos;

    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t need = pixels * sampleBytes;
    if (n - pos < need)
        Refuse("the PGM data is cut short: " + std::to_string(n - pos) + " of " + std::to_string(need) +
               " sample bytes are there");
    Picture picture(static_cast<int>(width), static_cast<int>(height));
    const std::uint8_t* s = d + pos;
    const auto m = static_cast<std::uint64_t>(maxval);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint64_t v = sampleBytes == 2 ? (std::uint64_t{s[2 * i]} << 8) | s[2 * i + 1] : s[i];
        if (v > m)
            Refuse("a PGM sample (" + std::to_string(v) + ") exceeds the maximum grey value " + std::to_string(maxval));
        picture[i] = m == 255 ? static_cast<std::uint8_t>(v) : ScaleSample(v, m);
    }
    return picture;
}

// --- files ------------------------------------------------------------------

// The whole file in memory; a file whose first bytes already show the wrong
// kind is refused before the rest is read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, PictureKind kind) {
    int err = 0;
    long long size = 0;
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
            default: Refuse("the file cannot be opened (error " + std::to_string(err) + ")");
        }
    }
    if (size == 0) Refuse("the file is empty");
    if (size > kMaxFileBytes) Refuse("the file is too large for a picture of at most " + std::to_string(kMaxPixels) + " pixels");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<long long>(size, 16)));
    bytes.resize(ReadUpTo(fd.get(), bytes.data(), bytes.size(), err));
    if (err != 0) throw IoErrorFromErrno(err);
    if (kind != PictureKind::Pgm && !bytes.empty() && !ContentMatches(bytes.data(), bytes.size(), kind))
        Refuse(std::string("the content is not a ") + FormatTitle(kind) + " picture");
    if (bytes.size() == 16) {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(16 + ReadUpTo(fd.get(), bytes.data() + 16, bytes.size() - 16, err));
        if (err != 0) throw IoErrorFromErrno(err);
    }
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
    if (bytes.empty()) Refuse("the file is empty");
    return bytes;
}
}  // namespace

PictureKind InputKindOf(const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext == "gif") return PictureKind::Gif;
    if (PictureKind kind = CommonKind(ext); kind != PictureKind::Raw) return kind;
    const std::string last = UpperCaseText(path.size() <= 3 ? path : path.substr(path.size() - 3));
    if (last == "LOG") return PictureKind::Log;
    if (last == "PPM") return PictureKind::Ppm;
    return PictureKind::Raw;
}

PictureKind OutputKindOf(const std::string& path) { return CommonKind(LowerExtension(path)); }

const char* KindName(PictureKind kind) {
    switch (kind) {
        case PictureKind::Raw: return "raw";
        case PictureKind::Ppm: return "ppm";
        case PictureKind::Log: return "log";
        case PictureKind::Png: return "png";
        case PictureKind::Jpeg: return "jpeg";
        case PictureKind::Tiff: return "tiff";
        case PictureKind::WebP: return "webp";
        case PictureKind::Gif: return "gif";
        case PictureKind::Pgm: return "pgm";
    }
    return "raw";
}

bool IsLibraryKind(PictureKind kind) {
    return kind != PictureKind::Raw && kind != PictureKind::Ppm && kind != PictureKind::Log;
}

Picture DecodeLibraryPicture(const std::uint8_t* data, std::size_t size, PictureKind kind) {
    if (!IsLibraryKind(kind)) Refuse(std::string("a ") + KindName(kind) + " file is not read by the picture library");
    if (size == 0) Refuse("the file is empty");
    if (kind == PictureKind::Pgm) return DecodePgm(data, size);
    return Vips().decode(data, size, kind);
}

Picture ReadLibraryPicture(const std::string& path) {
    const PictureKind kind = InputKindOf(path);
    if (!IsLibraryKind(kind)) Refuse(std::string("a ") + KindName(kind) + " file is not read by the picture library");
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, kind);
    return DecodeLibraryPicture(bytes.data(), bytes.size(), kind);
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
            if (picture.width() > 16383 || picture.height() > 16383)
                Refuse("a WebP picture is at most 16383 x 16383 pixels; this one is " + std::to_string(picture.width()) +
                       " x " + std::to_string(picture.height()));
            [[fallthrough]];
        case PictureKind::Png:
        case PictureKind::Tiff:
        case PictureKind::Jpeg:
            return Vips().encode(picture.data(), picture.width(), picture.height(), 1, kind);
        default:
            return std::vector<std::uint8_t>(picture.begin(), picture.end());
    }
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t* rgb) {
    return Vips().encode(rgb, width, height, 3, PictureKind::Png);
}

}  // namespace ravix
