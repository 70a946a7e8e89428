#include "workspace/picture_formats.h"

#include <sys/stat.h>
#include <vips/vips.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "workspace/file_io.h"
#include "workspace/io_error.h"
#include "workspace/loader.h"

namespace ravix {
namespace {

// The largest file worth reading: an uncompressed TIFF of the most pixels
// allowed, four 32-bit samples each, plus room for its tags.
constexpr long long kMaxFileBytes = kMaxPixels * 16 + (1LL << 20);

[[noreturn]] void Refuse(const std::string& why) { throw PictureFormatError(why); }

const char* FormatTitle(PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return "PNG";
        case PictureKind::Jpeg: return "JPEG";
        case PictureKind::Tiff: return "TIFF";
        case PictureKind::WebP: return "WebP";
        case PictureKind::Gif: return "GIF";
        case PictureKind::Pgm: return "PGM";
        default: return "raw";
    }
}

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

// --- libvips -------------------------------------------------------------

void Quiet(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// Started once, on first use, from whichever thread comes first. The
// library's warnings would land on the terminal; the program reports its
// own messages instead. With no operation cache, memory does not grow with
// every picture read.
void EnsureVips() {
    static const bool started = [] {
        if (VIPS_INIT("ravix") != 0) return false;
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                          Quiet, nullptr);
        vips_cache_set_max(0);
        // With worker threads of its own, whether a damaged file's warning
        // arrives before the decode finishes varies from run to run, so the
        // same file would load one time and be refused the next. One thread
        // makes the verdict the file's own; pictures run in parallel above.
        vips_concurrency_set(1);
        // Only the named loaders run; never one of the catch-all ones.
        vips_block_untrusted_set(TRUE);
        return true;
    }();
    if (!started) Refuse("the picture library could not be started");
}

struct GObjectUnref {
    void operator()(void* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using VipsRef = std::unique_ptr<T, GObjectUnref>;

// The library keeps its own error texts in a global buffer; the program
// words its messages itself, so the buffer is only emptied.
[[noreturn]] void RefuseVips(const std::string& why) {
    vips_error_clear();
    Refuse(why);
}

bool StartsWith(const std::uint8_t* data, std::size_t size, const char* magic, std::size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

bool ContentMatches(const std::uint8_t* d, std::size_t n, PictureKind kind) {
    switch (kind) {
        case PictureKind::Png: return StartsWith(d, n, "\x89PNG\r\n\x1a\n", 8);
        case PictureKind::Jpeg: return StartsWith(d, n, "\xff\xd8\xff", 3);
        case PictureKind::Tiff:
            return StartsWith(d, n, "II*\0", 4) || StartsWith(d, n, "MM\0*", 4) || StartsWith(d, n, "II+\0", 4) ||
                   StartsWith(d, n, "MM\0+", 4);
        case PictureKind::WebP: return StartsWith(d, n, "RIFF", 4) && n >= 12 && std::memcmp(d + 8, "WEBP", 4) == 0;
        case PictureKind::Gif: return StartsWith(d, n, "GIF87a", 6) || StartsWith(d, n, "GIF89a", 6);
        default: return false;
    }
}

// Header only: with sequential access no pixel is decoded until asked for.
// Any warning of the decoder (a cut-off or damaged stream) fails the load
// instead of leaving rows black.
VipsImage* OpenLazily(VipsSource* source, PictureKind kind) {
    VipsImage* out = nullptr;
    int rc = -1;
    const VipsAccess access = VIPS_ACCESS_SEQUENTIAL;
    const VipsFailOn failOn = VIPS_FAIL_ON_WARNING;
    switch (kind) {
        case PictureKind::Png: rc = vips_pngload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        case PictureKind::Jpeg: rc = vips_jpegload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        case PictureKind::Tiff: rc = vips_tiffload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        case PictureKind::WebP: rc = vips_webpload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        // The first frame only (the loader's default).
        case PictureKind::Gif: rc = vips_gifload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        default: break;
    }
    return rc == 0 ? out : nullptr;
}

bool IsFloating(VipsBandFormat f) {
    return f == VIPS_FORMAT_FLOAT || f == VIPS_FORMAT_DOUBLE || f == VIPS_FORMAT_COMPLEX || f == VIPS_FORMAT_DPCOMPLEX;
}

const char* FormatWords(VipsBandFormat f) {
    switch (f) {
        case VIPS_FORMAT_FLOAT: return "32-bit floating-point";
        case VIPS_FORMAT_DOUBLE: return "64-bit floating-point";
        case VIPS_FORMAT_COMPLEX:
        case VIPS_FORMAT_DPCOMPLEX: return "complex";
        case VIPS_FORMAT_CHAR: return "signed 8-bit";
        case VIPS_FORMAT_SHORT: return "signed 16-bit";
        case VIPS_FORMAT_INT: return "signed 32-bit";
        default: return "unusual";
    }
}

// Colour spaces other than grey and RGB are turned into sRGB by the library,
// without looking at any embedded profile, so the result depends only on
// the samples.
bool NeedsSrgb(VipsInterpretation i) {
    switch (i) {
        case VIPS_INTERPRETATION_CMYK:
        case VIPS_INTERPRETATION_LAB:
        case VIPS_INTERPRETATION_LABQ:
        case VIPS_INTERPRETATION_LABS:
        case VIPS_INTERPRETATION_LCH:
        case VIPS_INTERPRETATION_CMC:
        case VIPS_INTERPRETATION_XYZ:
        case VIPS_INTERPRETATION_YXY:
        case VIPS_INTERPRETATION_HSV:
        case VIPS_INTERPRETATION_scRGB: return true;
        default: return false;
    }
}

// A sample v of maximum m as a grey level: (v * 255 + m div 2) div m.
constexpr std::uint8_t ScaleSample(std::uint64_t v, std::uint64_t m) {
    return static_cast<std::uint8_t>((v * 255 + m / 2) / m);
}

constexpr std::uint8_t Luma(unsigned r, unsigned g, unsigned b) {
    return static_cast<std::uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

// One row of samples of type T (maximum `max`, `bands` per pixel) as grey:
// the first band of one or two, the luma of the first three of more;
// alpha and further bands are ignored.
template <class T>
void GreyRow(const VipsPel* in, int width, int bands, std::uint64_t max, std::uint8_t* out) {
    const T* s = reinterpret_cast<const T*>(in);
    auto level = [max](T v) -> unsigned {
        if constexpr (sizeof(T) == 1) return v;
        return ScaleSample(v, max);
    };
    if (bands < 3) {
        for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(level(s[static_cast<std::size_t>(x) * bands]));
    } else {
        for (int x = 0; x < width; ++x) {
            const T* p = s + static_cast<std::size_t>(x) * bands;
            out[x] = Luma(level(p[0]), level(p[1]), level(p[2]));
        }
    }
}

// The picture as EXIF orientation `o` asks it to be shown (2..8; 6 turns it
// a quarter clockwise).
Picture Oriented(const Picture& in, int o) {
    const int w = in.width(), h = in.height();
    const bool swap = o >= 5;
    Picture out(swap ? h : w, swap ? w : h);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < out.width(); ++x) {
            int sx = x, sy = y;
            switch (o) {
                case 2: sx = w - 1 - x; break;
                case 3: sx = w - 1 - x; sy = h - 1 - y; break;
                case 4: sy = h - 1 - y; break;
                case 5: sx = y; sy = x; break;
                case 6: sx = y; sy = h - 1 - x; break;
                case 7: sx = w - 1 - y; sy = h - 1 - x; break;
                case 8: sx = w - 1 - y; sy = x; break;
                default: break;
            }
            row[x] = in.at(sx, sy);
        }
    }
    return out;
}

Picture DecodeWithVips(const std::uint8_t* data, std::size_t size, PictureKind kind) {
    const std::string title = FormatTitle(kind);
    if (!ContentMatches(data, size, kind)) Refuse("the content is not a " + title + " picture");
    EnsureVips();

    VipsRef<VipsSource> source(vips_source_new_from_memory(data, size));
    if (!source) RefuseVips("the picture library could not take the file");
    VipsRef<VipsImage> image(OpenLazily(source.get(), kind));
    if (!image) RefuseVips("the " + title + " data is damaged or of a kind not supported");

    const int width = vips_image_get_width(image.get()), height = vips_image_get_height(image.get());
    if (auto problem = PictureSizeProblem(width, height)) RefuseVips(*problem);
    int orientation = 1;
    if (vips_image_get_typeof(image.get(), VIPS_META_ORIENTATION) &&
        vips_image_get_int(image.get(), VIPS_META_ORIENTATION, &orientation) != 0)
        orientation = 1;

    VipsBandFormat format = vips_image_get_format(image.get());
    if (IsFloating(format))
        RefuseVips(std::string("its samples are ") + FormatWords(format) +
                   " numbers, which have no fixed grey scale; only integer samples are read");
    if (NeedsSrgb(vips_image_get_interpretation(image.get()))) {
        VipsImage* srgb = nullptr;
        if (vips_colourspace(image.get(), &srgb, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
            RefuseVips("its colour space cannot be converted to RGB");
        image.reset(srgb);
        format = vips_image_get_format(image.get());
    }
    std::uint64_t max = 0;
    switch (format) {
        case VIPS_FORMAT_UCHAR: max = 0xFF; break;
        case VIPS_FORMAT_USHORT: max = 0xFFFF; break;
        case VIPS_FORMAT_UINT: max = 0xFFFFFFFF; break;
        default:
            RefuseVips(std::string("its samples are ") + FormatWords(format) +
                       " numbers; only unsigned integer samples are read");
    }

    const int bands = vips_image_get_bands(image.get());
    const std::size_t pixelBytes = VIPS_IMAGE_SIZEOF_PEL(image.get());
    Picture picture(width, height);
    VipsRef<VipsRegion> region(vips_region_new(image.get()));
    if (!region) RefuseVips("the picture library could not take the file");
    // Top to bottom in strips of about 4 MB, as the sequential decoder wants.
    const int strip = static_cast<int>(std::clamp<std::size_t>((std::size_t{4} << 20) / (pixelBytes * width), 1, height));
    for (int top = 0; top < height; top += strip) {
        VipsRect rect{0, top, width, std::min(strip, height - top)};
        if (vips_region_prepare(region.get(), &rect) != 0)
            RefuseVips("the " + title + " data is damaged or cut short");
        for (int y = top; y < top + rect.height; ++y) {
            const VipsPel* in = VIPS_REGION_ADDR(region.get(), 0, y);
            std::uint8_t* out = picture.row(y);
            switch (format) {
                case VIPS_FORMAT_UCHAR: GreyRow<std::uint8_t>(in, width, bands, max, out); break;
                case VIPS_FORMAT_USHORT: GreyRow<std::uint16_t>(in, width, bands, max, out); break;
                default: GreyRow<std::uint32_t>(in, width, bands, max, out); break;
            }
        }
    }
    if (orientation >= 2 && orientation <= 8) return Oriented(picture, orientation);
    return picture;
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

// --- writing ------------------------------------------------------------------

struct GFree {
    void operator()(void* p) const { g_free(p); }
};

// This libvips writes an EXIF chunk into WebP files even when asked to strip
// metadata; the chunks of metadata are dropped here, with their flags in
// the VP8X header, so the file holds only the picture.
std::vector<std::uint8_t> WithoutWebpMetadata(const std::vector<std::uint8_t>& in) {
    if (in.size() < 12) return in;
    std::vector<std::uint8_t> out(in.begin(), in.begin() + 12);
    std::size_t flagsAt = 0;
    for (std::size_t pos = 12; pos + 8 <= in.size();) {
        const std::size_t length = in[pos + 4] | (in[pos + 5] << 8) | (in[pos + 6] << 16) | (std::size_t{in[pos + 7]} << 24);
        const std::size_t next = std::min(in.size(), pos + 8 + length + (length & 1));
        const std::string type(in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(pos) + 4);
        if (type != "EXIF" && type != "XMP " && type != "ICCP") {
            if (type == "VP8X") flagsAt = out.size() + 8;
            out.insert(out.end(), in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(next));
        }
        pos = next;
    }
    if (flagsAt != 0 && flagsAt < out.size()) out[flagsAt] &= static_cast<std::uint8_t>(~(0x20 | 0x08 | 0x04));
    const std::size_t riff = out.size() - 8;
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return out;
}

// Saves `image` (uchar, tagged grey or sRGB) with the saver for `kind`;
// metadata is stripped, so no date or name gets into the file. Pixels are
// computed strip by strip as the saver asks for them.
std::vector<std::uint8_t> SaveImage(VipsImage* image, PictureKind kind) {
    void* buffer = nullptr;
    std::size_t length = 0;
    int rc = -1;
    switch (kind) {
        case PictureKind::Png:
            rc = vips_pngsave_buffer(image, &buffer, &length, "compression", 6, "filter", VIPS_FOREIGN_PNG_FILTER_ALL,
                                     "strip", TRUE, nullptr);
            break;
        case PictureKind::Tiff:
            rc = vips_tiffsave_buffer(image, &buffer, &length, "compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE,
                                      "predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, "strip", TRUE, nullptr);
            break;
        case PictureKind::WebP:
            // The least effort: the encoder's default (effort 4 and, in
            // lossless mode, Q 75 as its search effort) took eight times
            // as long as PNG and 33 bytes a pixel for a 4096 x 4096
            // photograph; effort 0 with Q 0 takes about 2.5 times PNG and
            // 27 bytes a pixel, at the cost of larger files. Still lossless.
            rc = vips_webpsave_buffer(image, &buffer, &length, "lossless", TRUE, "effort", 0, "Q", 0, "strip", TRUE,
                                      nullptr);
            break;
        case PictureKind::Jpeg:
            rc = vips_jpegsave_buffer(image, &buffer, &length, "Q", 95, "strip", TRUE, nullptr);
            break;
        default: break;
    }
    std::unique_ptr<void, GFree> owned(buffer);
    if (rc != 0) RefuseVips(std::string("the picture could not be encoded as ") + FormatTitle(kind));
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    std::vector<std::uint8_t> encoded(p, p + length);
    owned.reset();
    return kind == PictureKind::WebP ? WithoutWebpMetadata(encoded) : encoded;
}

VipsRef<VipsImage> Tagged(VipsImage* in, VipsInterpretation interpretation) {
    VipsImage* tagged = nullptr;
    if (vips_copy(in, &tagged, "interpretation", interpretation, nullptr) != 0)
        RefuseVips("the picture library could not take the picture");
    return VipsRef<VipsImage>(tagged);
}

// Saves a uchar image held in `bytes` (not copied) with the saver for `kind`.
std::vector<std::uint8_t> SaveWithVips(const std::uint8_t* bytes, int width, int height, int bands, PictureKind kind) {
    EnsureVips();
    const std::size_t size = static_cast<std::size_t>(width) * height * bands;
    VipsRef<VipsImage> memory(vips_image_new_from_memory(bytes, size, width, height, bands, VIPS_FORMAT_UCHAR));
    if (!memory) RefuseVips("the picture library could not take the picture");
    return SaveImage(Tagged(memory.get(), bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB).get(), kind);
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
    return DecodeWithVips(data, size, kind);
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
            return SaveWithVips(picture.data(), picture.width(), picture.height(), 1, kind);
        default:
            return std::vector<std::uint8_t>(picture.begin(), picture.end());
    }
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, const std::uint8_t* rgb) {
    return SaveWithVips(rgb, width, height, 3, PictureKind::Png);
}

// The conversion is a chain of the library's operations on the frame
// itself, so no RGB copy of a large frame is ever held: the PNG saver pulls
// a few rows at a time through it.
std::vector<std::uint8_t> EncodeRgb555Png(int width, int height, const std::uint16_t* frame) {
    EnsureVips();
    const std::size_t size = static_cast<std::size_t>(width) * height * sizeof(std::uint16_t);
    VipsRef<VipsImage> packed(vips_image_new_from_memory(frame, size, width, height, 1, VIPS_FORMAT_USHORT));
    if (!packed) RefuseVips("the picture library could not take the picture");
    std::vector<VipsRef<VipsImage>> held;  // every step of the chain, released together
    // `out` by reference: it is read only after the operation has set it.
    auto keep = [&held](int rc, VipsImage*& out) {
        if (rc != 0) RefuseVips("the picture library could not take the picture");
        held.emplace_back(out);
        return out;
    };
    VipsImage* channels[3];
    for (int i = 0; i < 3; ++i) {
        VipsImage *t = nullptr, *c = nullptr, *high = nullptr, *low = nullptr, *spread = nullptr;
        keep(vips_rshift_const1(packed.get(), &t, 10 - 5 * i, nullptr), t);
        keep(vips_andimage_const1(t, &c, 31, nullptr), c);
        keep(vips_lshift_const1(c, &high, 3, nullptr), high);
        keep(vips_rshift_const1(c, &low, 2, nullptr), low);
        channels[i] = keep(vips_orimage(high, low, &spread, nullptr), spread);
    }
    VipsImage *joined = nullptr, *bytes = nullptr;
    keep(vips_bandjoin(channels, &joined, 3, nullptr), joined);
    keep(vips_cast_uchar(joined, &bytes, nullptr), bytes);
    return SaveImage(Tagged(bytes, VIPS_INTERPRETATION_sRGB).get(), PictureKind::Png);
}

}  // namespace ravix
