// The formats read and written through libraries (GIF, PNG, TIFF, JPEG,
// WebP), built as the module that library_formats_loader.cpp loads at first use
// (see library_formats.h).
#include "core/files/library_formats.h"

#include <fcntl.h>
#include <gif_lib.h>
// jpeglib.h needs FILE declared first.
#include <cstdio>
#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/files/file_io.h"
#include "core/files/io_error.h"
#include "core/files/picture_input.h"
#include "core/files/png_writer.h"

namespace ravix {
namespace {

using namespace formats;

// Metadata is skipped, but for an EXIF block of at most this size (which
// holds the orientation).
constexpr std::size_t kMaxExifBytes = 1 << 20;

// --- grey levels -----------------------------------------------------------------



// One ink against its paper: m - min(m, ink + black), so the result
// depends on the samples alone, never on a colour profile.
constexpr std::uint64_t InkToLight(std::uint64_t ink, std::uint64_t black, std::uint64_t m) {
    return m - std::min(m, ink + black);
}

// One row of samples of type T (maximum `max`, `bands` per pixel) as grey:
// the first band of one or two, the luma of the first three of more, or of
// the RGB that CMYK inks leave; alpha and further bands are ignored.
template <class T>
void GreyRow(const std::uint8_t* in, int width, int bands, std::uint64_t max, bool cmyk, bool inverted,
             std::uint8_t* out) {
    const T* s = reinterpret_cast<const T*>(in);
    auto level = [max](std::uint64_t v) -> unsigned {
        if constexpr (sizeof(T) == 1) return static_cast<unsigned>(v);
        return ScaleSample(v, max);
    };
    if (cmyk) {
        for (int x = 0; x < width; ++x) {
            const T* p = s + static_cast<std::size_t>(x) * bands;
            auto ink = [&](int i) -> std::uint64_t { return inverted ? max - p[i] : p[i]; };
            out[x] = Luma(level(InkToLight(ink(0), ink(3), max)), level(InkToLight(ink(1), ink(3), max)),
                          level(InkToLight(ink(2), ink(3), max)));
        }
    } else if (bands < 3) {
        for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(level(s[static_cast<std::size_t>(x) * bands]));
    } else {
        for (int x = 0; x < width; ++x) {
            const T* p = s + static_cast<std::size_t>(x) * bands;
            out[x] = Luma(level(p[0]), level(p[1]), level(p[2]));
        }
    }
}

// A size refusal of a kind that is only ever decoded whole: when the
// picture is larger than one held in memory, the message says which kinds
// would have streamed it.
std::string WholeOnlyProblem(PictureKind kind, long long width, long long height, const std::string& problem) {
    if (width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels) return problem;
    return problem + "; " + FormatTitle(kind) + " pictures are read whole; larger pictures stream as TIFF, PNG or PGM";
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

Picture ApplyOrientation(Picture picture, int orientation) {
    if (orientation >= 2 && orientation <= 8) return Oriented(picture, orientation);
    return picture;
}

// --- GIF (giflib) -----------------------------------------------------------------

int GifRead(GifFileType* gif, GifByteType* out, int n) {
    return static_cast<int>(static_cast<Input*>(gif->UserData)->Read(out, static_cast<std::size_t>(n)));
}

struct GifClose {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

// Read here rather than by libvips, whose loader gives the pixels of the
// transparent colour as 0: every index stands for its palette colour, as in
// a palette PNG, alpha being ignored. The picture is the logical screen;
// the first frame must lie within it, and where it does not cover the
// screen the screen's background colour shows. Rows go straight into the
// picture, so memory is the picture's.
Picture DecodeGif(Input& in) {
    int err = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&in, GifRead, &err));
    if (!gif) RefuseOrIoError(in, "the GIF header is damaged");
    const int width = gif->SWidth, height = gif->SHeight;
    if (auto problem = PictureSizeProblem(width, height)) Refuse(WholeOnlyProblem(PictureKind::Gif, width, height, *problem));

    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) RefuseOrIoError(in, "the GIF data is damaged or cut short");
        if (type == TERMINATE_RECORD_TYPE) Refuse("the GIF holds no picture");
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type != EXTENSION_RECORD_TYPE) RefuseOrIoError(in, "the GIF data is damaged or cut short");
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) RefuseOrIoError(in, "the GIF data is damaged or cut short");
        while (block)
            if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                RefuseOrIoError(in, "the GIF data is damaged or cut short");
    }
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) RefuseOrIoError(in, "the GIF data is damaged or cut short");
    const GifImageDesc& frame = gif->Image;
    const long long right = static_cast<long long>(frame.Left) + frame.Width;
    const long long bottom = static_cast<long long>(frame.Top) + frame.Height;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 || right > width || bottom > height)
        Refuse("the GIF's first frame (" + std::to_string(frame.Width) + " x " + std::to_string(frame.Height) + " at " +
               std::to_string(frame.Left) + ", " + std::to_string(frame.Top) + ") does not fit its screen of " +
               std::to_string(width) + " x " + std::to_string(height));
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) Refuse("the GIF's first frame has no colour table");
    std::array<std::uint8_t, 256> grey{};
    const int count = std::min(colours->ColorCount, 256);
    for (int i = 0; i < count; ++i)
        grey[i] = Luma(colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue);

    Picture picture(width, height);
    if (frame.Width != width || frame.Height != height) {
        const int background = gif->SColorMap && gif->SBackGroundColor < std::min(gif->SColorMap->ColorCount, 256)
                                   ? gif->SBackGroundColor
                                   : -1;
        const GifColorType* c = background >= 0 ? &gif->SColorMap->Colors[background] : nullptr;
        std::fill(picture.begin(), picture.end(), c ? Luma(c->Red, c->Green, c->Blue) : 0);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    auto readRow = [&](int y) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
            RefuseOrIoError(in, "the GIF data is damaged or ends before all its pixels");
        std::uint8_t* out = picture.row(frame.Top + y) + frame.Left;
        for (int x = 0; x < frame.Width; ++x) {
            if (line[x] >= count) Refuse("a GIF pixel's colour index lies outside its colour table");
            out[x] = grey[line[x]];
        }
    };
    if (frame.Interlace) {
        for (auto [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}})
            for (int y = first; y < frame.Height; y += step) readRow(y);
    } else {
        for (int y = 0; y < frame.Height; ++y) readRow(y);
    }
    return picture;
}

// --- PNG (libpng) -------------------------------------------------------------------

// EXIF orientation (1..8) of a TIFF-structured EXIF block, with or without
// the "Exif" header a JPEG puts before it; 1 when it has none.
int ExifOrientation(const std::uint8_t* exif, std::size_t size) {
    // libexif looks for the block's "Exif" header, which PNG leaves out.
    std::vector<std::uint8_t> block;
    if (size < 6 || std::memcmp(exif, "Exif\0\0", 6) != 0) block = {'E', 'x', 'i', 'f', 0, 0};
    block.insert(block.end(), exif, exif + size);
    ExifData* data = exif_data_new_from_data(block.data(), static_cast<unsigned>(block.size()));
    if (!data) return 1;
    int orientation = 1;
    if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->components == 1)
        orientation = exif_get_short(entry->data, exif_data_get_byte_order(data));
    exif_data_unref(data);
    return orientation;
}

// Whether an EXIF block starts as one should: a TIFF header ("II*\0" or
// "MM\0*"), after the "Exif" header when there is one.
bool IsExifBlock(const std::uint8_t* p, std::size_t n) {
    if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) p += 6, n -= 6;
    return n >= 8 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0);
}

// libpng reports failures by a long jump to the decoding step's start. The
// steps below keep no object with a destructor of its own between that start
// and a jump; what they fill lives in this state.
struct PngState {
    Input* in = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, channels = 0;
    std::vector<std::uint8_t> row;
    Picture* picture = nullptr;
    std::optional<std::string> sizeProblem;  // the header's size refused: no row is set up
    // A palette's colours as grey; an index past them stops the rows.
    std::array<std::uint8_t, 256> paletteGrey{};
    int paletteSize = 0;
    bool indexPastPalette = false;
};

// Only errors stop the decoder. Warnings are about what the picture does
// not need; the damage libpng calls benign (a wrong checksum, data after
// the pixels) is made an error when the reading starts.
void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep out, std::size_t n) {
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    if (in->Read(out, n) != n) png_error(png, "cut short");
}

// Ancillary chunks that change nothing in the grey picture are skipped
// unread, whatever their size (their checksums are still checked). eXIf is
// among them: the orientation is read before libpng starts (see
// PngOrientation).
constexpr png_byte kIgnoredPngChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0"
                                         "sPLT\0sRGB\0tEXt\0tIME\0tRNS\0zTXt\0";

// The header, checked by `sizeProblem`; for a size it takes, the reading of
// rows is set up.
bool PngReadHeader(PngState& s, std::optional<std::string> (*sizeProblem)(long long, long long)) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, kIgnoredPngChunks,
                                static_cast<int>(sizeof kIgnoredPngChunks / 5));
    // No limit of the chunks' size: the large ones are all skipped.
    png_set_chunk_malloc_max(s.png, 0);
    // The sides are checked here, by the program's own limits, before any
    // row buffer is allocated; libpng's default stops at 1 000 000.
    png_set_user_limits(s.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_benign_errors(s.png, 0);
    png_set_crc_action(s.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_read_fn(s.png, s.in, PngReadData);
    png_read_info(s.png, s.info);
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &s.bitDepth, &s.colourType, &s.interlace, nullptr, nullptr);
    s.sizeProblem = sizeProblem(s.width, s.height);
    if (s.sizeProblem) return true;
    // Palette indices and small grey samples become bytes; 16-bit samples
    // stay as they are (high byte first).
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        if (png_get_PLTE(s.png, s.info, &palette, &count) != 0 && palette) {
            s.paletteSize = std::min(count, 256);
            for (int i = 0; i < s.paletteSize; ++i)
                s.paletteGrey[i] = Luma(palette[i].red, palette[i].green, palette[i].blue);
        }
        if (s.bitDepth < 8) png_set_packing(s.png);
    }
    if (s.colourType == PNG_COLOR_TYPE_GRAY && s.bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    png_read_update_info(s.png, s.info);
    s.channels = png_get_channels(s.png, s.info);
    s.bitDepth = png_get_bit_depth(s.png, s.info);
    return true;
}

// False for a palette index past the palette: damage, as in a GIF.
bool PngGreyRow(PngState& s, const std::uint8_t* in, int count, std::uint8_t* out, int step) {
    const int c = s.channels;
    if (s.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < count; ++i) {
            if (in[i] >= s.paletteSize) {
                s.indexPastPalette = true;
                return false;
            }
            out[static_cast<std::size_t>(i) * step] = s.paletteGrey[in[i]];
        }
        return true;
    }
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p = in + static_cast<std::size_t>(i) * c * (s.bitDepth / 8);
        std::uint8_t level;
        if (s.bitDepth == 16) {
            auto v = [p](int k) { return ScaleSample((unsigned{p[2 * k]} << 8) | p[2 * k + 1], 0xFFFF); };
            level = c < 3 ? v(0) : Luma(v(0), v(1), v(2));
        } else {
            level = c < 3 ? p[0] : Luma(p[0], p[1], p[2]);
        }
        out[static_cast<std::size_t>(i) * step] = level;
    }
    return true;
}

[[noreturn]] void RefusePngRows(const PngState& s, const Input& in) {
    if (s.indexPastPalette) Refuse("a PNG pixel's palette index lies outside its palette");
    RefuseOrIoError(in, "the PNG data is damaged or cut short");
}

// The rows of an interlaced file come pass by pass; each pixel goes straight
// to its place, so no picture of full samples is ever held.
bool PngReadRows(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    const int passes = s.interlace == PNG_INTERLACE_NONE ? 1 : 7;
    for (int pass = 0; pass < passes; ++pass) {
        std::uint32_t rows = s.height, columns = s.width, top = 0, left = 0, dy = 1, dx = 1;
        if (passes == 7) {
            rows = PNG_PASS_ROWS(s.height, pass);
            columns = PNG_PASS_COLS(s.width, pass);
            top = PNG_PASS_START_ROW(pass);
            left = PNG_PASS_START_COL(pass);
            dy = 1u << PNG_PASS_ROW_SHIFT(pass);
            dx = 1u << PNG_PASS_COL_SHIFT(pass);
        }
        if (rows == 0 || columns == 0) continue;
        for (std::uint32_t r = 0; r < rows; ++r) {
            png_read_row(s.png, s.row.data(), nullptr);
            if (!PngGreyRow(s, s.row.data(), static_cast<int>(columns),
                            s.picture->row(static_cast<int>(top + r * dy)) + left, static_cast<int>(dx)))
                return false;
        }
    }
    // The rest of the data stream, its checksum and the chunks up to the end.
    png_read_end(s.png, s.info);
    return true;
}

// The orientation of the first EXIF block (eXIf chunk) before the pixel
// data that is one (see IsExifBlock) and at most kMaxExifBytes long, found
// from the chunks' headers; 1 when there is none. A block after the pixels
// is ignored on every path: the PNG extensions put it before them, and rows
// read in order have been handed on by the time it would come.
int PngOrientation(Input& in) {
    if (!in.Seek(8)) return 1;
    std::uint8_t head[8];
    std::vector<std::uint8_t> block;
    while (in.Read(head, 8) == 8) {
        const long long length =
            (static_cast<long long>(head[0]) << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
        if (std::memcmp(head + 4, "IDAT", 4) == 0 || std::memcmp(head + 4, "IEND", 4) == 0) break;
        if (std::memcmp(head + 4, "eXIf", 4) == 0 && length <= static_cast<long long>(kMaxExifBytes)) {
            block.resize(static_cast<std::size_t>(length));
            if (in.Read(block.data(), block.size()) != block.size()) break;
            if (IsExifBlock(block.data(), block.size())) return ExifOrientation(block.data(), block.size());
            if (!in.Skip(4)) break;
        } else if (!in.Skip(length + 4)) {
            break;
        }
    }
    return 1;
}

// Read here rather than by libvips, which decodes an interlaced file whole
// into memory, reads text chunks of any size and does not check the zlib
// checksum (Adler-32) of the pixel data.
Picture DecodePng(Input& in) {
    PngState s;
    s.in = &in;
    const int orientation = PngOrientation(in);
    if (in.error() != 0) throw IoErrorFromErrno(in.error());
    if (!in.Seek(0)) RefuseOrIoError(in, "the PNG data is damaged or cut short");
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarning);
    if (!s.png) throw std::bad_alloc();
    s.info = png_create_info_struct(s.png);
    struct Destroy {
        PngState& s;
        ~Destroy() { png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr); }
    } destroy{s};
    if (!s.info) throw std::bad_alloc();
    if (!PngReadHeader(s, PictureSizeProblem)) RefuseOrIoError(in, "the PNG data is damaged or of a kind not supported");
    if (s.sizeProblem) Refuse(*s.sizeProblem);
    Picture picture(static_cast<int>(s.width), static_cast<int>(s.height));
    s.row.resize(png_get_rowbytes(s.png, s.info));
    s.picture = &picture;
    if (!PngReadRows(s)) RefusePngRows(s, in);
    return ApplyOrientation(std::move(picture), orientation);
}

// --- TIFF header (libtiff) ----------------------------------------------------------

tmsize_t TiffRead(thandle_t h, void* out, tmsize_t n) {
    auto* in = static_cast<Input*>(h);
    const std::size_t got = in->Read(out, static_cast<std::size_t>(n));
    return in->error() != 0 ? -1 : static_cast<tmsize_t>(got);
}
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* in = static_cast<Input*>(h);
    const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in->position() : in->size();
    const long long to = base + static_cast<long long>(offset);
    return in->Seek(to) ? static_cast<toff_t>(to) : static_cast<toff_t>(-1);
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<toff_t>(static_cast<Input*>(h)->size()); }
int TiffQuiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The first directory is checked before libvips reads it: the sample kinds
// it refuses without saying why, samples per pixel beyond what the grey rule
// uses (whose decoding costs memory with every sample), and strips or tiles
// too large to decode within the ceiling.
using TiffHandle = std::unique_ptr<TIFF, void (*)(TIFF*)>;

TiffHandle OpenTiff(Input& in) {
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), 64 * kMiB);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffQuiet, nullptr);
    TiffHandle tiff(TIFFClientOpenExt("picture", "rm", &in, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, nullptr,
                                      nullptr, options.get()),
                    TIFFClose);
    if (!tiff) RefuseOrIoError(in, "the TIFF data is damaged or of a kind not supported");
    return tiff;
}

// Bytes of a file that libvips is shown otherwise than they are.
struct BytePatch {
    long long at;
    std::vector<std::uint8_t> bytes;
};

// Where the values of a SHORT field of the current directory lie in the
// file, and how many there are (libtiff does not tell): from the directory's
// own entries. `at` is -1 when the field is not there as SHORTs.
struct TiffShorts {
    long long at = -1, count = 0;
};

TiffShorts FindTiffShorts(Input& in, TIFF* tiff, std::uint16_t tag) {
    const bool big = TIFFIsBigTIFF(tiff) != 0, bigEndian = TIFFIsBigEndian(tiff) != 0;
    auto number = [bigEndian](const std::uint8_t* p, int n) {
        unsigned long long v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | p[bigEndian ? i : n - 1 - i];
        return static_cast<long long>(v);
    };
    const int countBytes = big ? 8 : 4, entryBytes = big ? 20 : 12, inlineBytes = big ? 8 : 4;
    const long long directory = static_cast<long long>(TIFFCurrentDirOffset(tiff));
    std::uint8_t head[8];
    if (!in.Seek(directory) || in.Read(head, big ? 8 : 2) != (big ? 8u : 2u)) return {};
    const long long entries = number(head, big ? 8 : 2);
    const long long first = directory + (big ? 8 : 2);
    std::uint8_t e[20];
    // libtiff has read the same entries, so they lie within the file.
    for (long long i = 0; i < entries && i < 65536; ++i) {
        if (!in.Seek(first + i * entryBytes) || in.Read(e, entryBytes) != static_cast<std::size_t>(entryBytes)) return {};
        if (number(e, 2) != tag) continue;
        if (number(e + 2, 2) != TIFF_SHORT) return {};
        const long long count = number(e + 4, countBytes);
        const long long at = count * 2 <= inlineBytes ? first + i * entryBytes + 4 + countBytes
                                                      : number(e + 4 + countBytes, inlineBytes);
        return {at, count};
    }
    return {};
}

// SHORT values as the file holds them.
std::vector<std::uint8_t> TiffShortBytes(TIFF* tiff, const std::vector<std::uint16_t>& values) {
    const bool bigEndian = TIFFIsBigEndian(tiff) != 0;
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t v : values) {
        const std::uint8_t high = static_cast<std::uint8_t>(v >> 8), low = static_cast<std::uint8_t>(v);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// What libvips makes of two fields differs from the grey rule, and it has
// no switch for either, so it is shown them otherwise: associated
// (premultiplied) alpha, which it divides out, as unassociated alpha, so the
// stored samples are the colour as on every other path; and a 16-bit
// colour map, which it cuts to its high bytes, as values v whose high byte
// is the level the exact rule gives, ScaleSample(v, 65535) * 257. A map all
// of whose values are below 256 it takes as 8-bit levels, as libtiff does,
// and is left alone.
std::vector<BytePatch> TiffPatchesForVips(Input& in, TIFF* tiff, std::uint16_t photometric, std::uint16_t bps) {
    std::vector<BytePatch> patches;
    std::uint16_t extraCount = 0;
    const std::uint16_t* extra = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) && extra &&
        std::find(extra, extra + extraCount, EXTRASAMPLE_ASSOCALPHA) != extra + extraCount) {
        const TiffShorts field = FindTiffShorts(in, tiff, TIFFTAG_EXTRASAMPLES);
        if (field.at < 0 || field.count != extraCount) Refuse("the TIFF data is damaged or of a kind not supported");
        std::vector<std::uint16_t> kinds(extra, extra + extraCount);
        std::replace(kinds.begin(), kinds.end(), std::uint16_t{EXTRASAMPLE_ASSOCALPHA}, std::uint16_t{EXTRASAMPLE_UNASSALPHA});
        patches.push_back({field.at, TiffShortBytes(tiff, kinds)});
    }
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (photometric == PHOTOMETRIC_PALETTE && bps >= 1 && bps <= 16 &&
        TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
        const std::size_t entries = std::size_t{1} << bps;
        std::vector<std::uint16_t> map;
        for (const std::uint16_t* colour : {red, green, blue}) map.insert(map.end(), colour, colour + entries);
        if (std::any_of(map.begin(), map.end(), [](std::uint16_t v) { return v > 255; })) {
            const TiffShorts field = FindTiffShorts(in, tiff, TIFFTAG_COLORMAP);
            if (field.at < 0 || field.count != static_cast<long long>(map.size()))
                Refuse("the TIFF data is damaged or of a kind not supported");
            for (std::uint16_t& v : map) v = static_cast<std::uint16_t>(ScaleSample(v, 0xFFFF) * 257);
            patches.push_back({field.at, TiffShortBytes(tiff, map)});
        }
    }
    return patches;
}

std::vector<BytePatch> CheckTiffHeader(Input& in) {
    TiffHandle tiff = OpenTiff(in);
    std::uint32_t width = 0, height = 0;
    std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        Refuse("the TIFF data is damaged or of a kind not supported");
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (auto problem = PictureSizeProblem(width, height)) Refuse(*problem);
    if (photometric == PHOTOMETRIC_CIELAB || photometric == PHOTOMETRIC_ICCLAB || photometric == PHOTOMETRIC_ITULAB)
        Refuse("its colours are CIE L*a*b* values, which have no fixed grey scale; L*a*b* TIFF pictures are not read");
    if (format == SAMPLEFORMAT_IEEEFP)
        Refuse("its samples are " + std::to_string(bps) +
               "-bit floating-point numbers, which have no fixed grey scale; only integer samples are read");
    if (format == SAMPLEFORMAT_COMPLEXINT || format == SAMPLEFORMAT_COMPLEXIEEEFP)
        Refuse("its samples are complex numbers, which have no fixed grey scale; only integer samples are read");
    // What the grey rule reads: grey, RGB or CMYK, each with alpha or not.
    int most = 4;
    const char* rule = "an RGB picture has at most 4 (RGB and alpha)";
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
        photometric == PHOTOMETRIC_PALETTE) {
        most = 2;
        rule = "a grey picture has at most 2 (grey and alpha)";
    } else if (photometric == PHOTOMETRIC_SEPARATED) {
        most = 5;
        rule = "a CMYK picture has at most 5 (CMYK and alpha)";
    }
    if (spp < 1 || spp > most) Refuse("its pixels have " + std::to_string(spp) + " samples each; " + rule);
    // The decoder holds about two strips or rows of tiles at a time,
    // samples widened to at least a byte, beside the largest compressed one.
    const long long pixelBytes = static_cast<long long>(spp) * std::max(1, bps / 8);
    long long unit = 0;
    if (TIFFIsTiled(tiff.get())) {
        std::uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight);
        const long long across = tileWidth ? (static_cast<long long>(width) + tileWidth - 1) / tileWidth * tileWidth : width;
        unit = across * std::min<long long>(std::max<std::uint32_t>(tileHeight, 1), 1LL << 20) * pixelBytes;
    } else {
        std::uint32_t rows = height;
        TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &rows);
        unit = static_cast<long long>(width) * std::clamp<long long>(rows, 1, height) * pixelBytes;
    }
    const long long need = static_cast<long long>(width) * height + 2 * unit + 4 * kMiB;
    CheckDecodeMemory(std::string("a TIFF with ") + (TIFFIsTiled(tiff.get()) ? "tiles" : "strips") + " this large",
                      need, width, height);
    std::vector<BytePatch> patches = TiffPatchesForVips(in, tiff.get(), photometric, bps);
    if (in.error() != 0) throw IoErrorFromErrno(in.error());
    return patches;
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



// The file libvips reads: an Input, with some bytes shown otherwise.
struct VipsInput {
    Input* in;
    const std::vector<BytePatch>* patches;
};

gint64 VipsSourceRead(VipsSourceCustom*, void* out, gint64 n, gpointer user) {
    auto* view = static_cast<VipsInput*>(user);
    const long long from = view->in->position();
    const std::size_t got = view->in->Read(out, static_cast<std::size_t>(std::max<gint64>(n, 0)));
    if (view->in->error() != 0) return -1;
    const long long to = from + static_cast<long long>(got);
    for (const BytePatch& patch : *view->patches) {
        const long long begin = std::max(from, patch.at);
        const long long end = std::min(to, patch.at + static_cast<long long>(patch.bytes.size()));
        if (begin < end)
            std::memcpy(static_cast<std::uint8_t*>(out) + (begin - from), patch.bytes.data() + (begin - patch.at),
                        static_cast<std::size_t>(end - begin));
    }
    return static_cast<gint64>(got);
}

gint64 VipsSourceSeek(VipsSourceCustom*, gint64 offset, int whence, gpointer user) {
    Input* in = static_cast<VipsInput*>(user)->in;
    const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? in->position() : in->size();
    return in->Seek(base + offset) ? base + offset : -1;
}

// The library reads through the Input: from the file in small pieces, never
// mapping it, so a file cut under it only ends early. `view` outlives the
// source.
VipsRef<VipsSource> SourceFor(VipsInput& view) {
    VipsRef<VipsSource> source(VIPS_SOURCE(vips_source_custom_new()));
    if (!source) RefuseVips("the picture library could not take the file");
    g_signal_connect(source.get(), "read", G_CALLBACK(VipsSourceRead), &view);
    g_signal_connect(source.get(), "seek", G_CALLBACK(VipsSourceSeek), &view);
    return source;
}

// A WebP's chunks that hold the picture, copied into memory for the
// library, which wants the whole stream at once; metadata chunks are left
// in the file, except a small EXIF one for the orientation. The memory its
// decoding needs is worked out from the chunks' headers.
std::vector<std::uint8_t> WebpPictureChunks(Input& in) {
    auto le = [](const std::uint8_t* p, int n) {
        long long v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    };
    std::uint8_t head[12];
    if (in.Read(head, 12) != 12) RefuseOrIoError(in, "the WebP data is damaged or cut short");
    std::vector<std::uint8_t> out(head, head + 12);
    long long width = 0, height = 0, frameWidth = 0, frameHeight = 0;
    bool animated = false, lossless = false, alpha = false;
    // Bytes after the RIFF stream are no part of the picture.
    const long long riffEnd = 8 + le(head + 4, 4);
    while (in.position() + 8 <= riffEnd) {
        std::uint8_t chunk[8];
        const std::size_t got = in.Read(chunk, 8);
        if (got < 8) {
            if (in.error() != 0) throw IoErrorFromErrno(in.error());
            break;
        }
        const std::string type(chunk, chunk + 4);
        const long long length = le(chunk + 4, 4), padded = length + (length & 1);
        const bool keep = type == "VP8X" || type == "VP8 " || type == "VP8L" || type == "ALPH" || type == "ANIM" ||
                          type == "ANMF" || (type == "EXIF" && length <= static_cast<long long>(kMaxExifBytes));
        if (!keep) {
            if (!in.Skip(padded)) RefuseOrIoError(in, "the WebP data is damaged or cut short");
            continue;
        }
        if (static_cast<long long>(out.size()) + 8 + padded > kMaxFileBytes) Refuse("the WebP data is damaged");
        const std::size_t at = out.size();
        out.insert(out.end(), chunk, chunk + 8);
        // A piece at a time: memory follows the bytes that are there, not
        // the length a chunk claims.
        std::size_t body = 0;
        while (body < static_cast<std::size_t>(padded)) {
            const std::size_t piece = std::min<std::size_t>(static_cast<std::size_t>(padded) - body, std::size_t{1} << 20);
            out.resize(at + 8 + body + piece);
            const std::size_t got = in.Read(out.data() + at + 8 + body, piece);
            if (in.error() != 0) throw IoErrorFromErrno(in.error());
            body += got;
            if (got < piece) break;
        }
        out.resize(at + 8 + body);
        const std::uint8_t* p = out.data() + at + 8;
        if (type == "VP8X" && body >= 10) {
            alpha = (p[0] & 0x10) != 0;
            animated = (p[0] & 0x02) != 0;
            width = le(p + 4, 3) + 1;
            height = le(p + 7, 3) + 1;
        } else if (type == "ANMF" && body >= 24 && frameWidth == 0) {
            frameWidth = le(p + 6, 3) + 1;
            frameHeight = le(p + 9, 3) + 1;
            lossless = std::memcmp(p + 16, "VP8L", 4) == 0;
        } else if (type == "VP8L" && body >= 5) {
            lossless = true;
            frameWidth = (le(p + 1, 4) & 0x3FFF) + 1;
            frameHeight = ((le(p + 1, 4) >> 14) & 0x3FFF) + 1;
        } else if (type == "VP8 " && body >= 10) {
            frameWidth = le(p + 6, 2) & 0x3FFF;
            frameHeight = le(p + 8, 2) & 0x3FFF;
        } else if (type == "ALPH") {
            alpha = true;
        }
        if (body < static_cast<std::size_t>(padded)) break;
    }
    const long long riff = static_cast<long long>(out.size()) - 8;
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    if (width == 0) width = frameWidth, height = frameHeight;  // a still picture without a VP8X header
    if (width > 0 && height > 0 && !PictureSizeProblem(width, height)) {
        // The library decodes a frame whole: RGB(A) samples, and for a
        // lossless one the decoder's own 4 bytes per pixel besides; an
        // animation's first frame goes onto an RGBA screen.
        const long long frame = std::max(frameWidth * frameHeight, animated ? 0 : width * height);
        long long need = width * height + static_cast<long long>(out.size()) + (lossless ? 8 : alpha ? 5 : 3) * frame;
        if (animated) need += 4 * width * height;
        CheckDecodeMemory(std::string("a ") + (lossless ? "lossless " : "") + (animated ? "animated " : "") + "WebP of this size",
                          need, width, height);
    }
    return out;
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
        case PictureKind::Jpeg: rc = vips_jpegload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        case PictureKind::Tiff: rc = vips_tiffload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
        case PictureKind::WebP: rc = vips_webpload_source(source, &out, "access", access, "fail_on", failOn, nullptr); break;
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

// Colour spaces other than grey, RGB and CMYK are turned into sRGB by the
// library, without looking at any embedded profile, so the result depends
// only on the samples. CMYK is converted here, by its own rule.
bool NeedsSrgb(VipsInterpretation i) {
    switch (i) {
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

// --- JPEG header (libjpeg) ---------------------------------------------------------

struct JpegSource {
    jpeg_source_mgr manager{};
    Input* in = nullptr;
    std::uint8_t buffer[4096];
};

// A file that ends early gets an end marker, as libjpeg's own sources do.
boolean JpegFill(j_decompress_ptr info) {
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    std::size_t n = source->in->Read(source->buffer, sizeof source->buffer);
    if (n == 0) {
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        n = 2;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = n;
    return TRUE;
}

void JpegSkip(j_decompress_ptr info, long n) {
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    while (n > static_cast<long>(source->manager.bytes_in_buffer)) {
        n -= static_cast<long>(source->manager.bytes_in_buffer);
        JpegFill(info);
    }
    source->manager.next_input_byte += n;
    source->manager.bytes_in_buffer -= static_cast<std::size_t>(n);
}

void JpegNothing(j_decompress_ptr) {}

struct JpegState {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump;
    JpegSource source;
};

void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegState*>(info->client_data)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

struct JpegFacts {
    bool adobe = false;        // samples stored inverted, as Adobe writes CMYK
    long long coefficientBytes = 0;  // held whole when progressive
};

// libjpeg's long jump lands here, in a frame that holds no object with a
// destructor of its own.
bool JpegReadHeader(JpegState& s, JpegFacts& facts) {
    if (setjmp(s.jump)) return false;
    jpeg_read_header(&s.info, TRUE);
    facts.adobe = s.info.saw_Adobe_marker;
    if (s.info.progressive_mode) {
        for (int c = 0; c < s.info.num_components; ++c) {
            const jpeg_component_info& comp = s.info.comp_info[c];
            const long long blocksWide =
                (static_cast<long long>(s.info.image_width) * comp.h_samp_factor + 8 * s.info.max_h_samp_factor - 1) /
                (8 * s.info.max_h_samp_factor);
            const long long blocksHigh =
                (static_cast<long long>(s.info.image_height) * comp.v_samp_factor + 8 * s.info.max_v_samp_factor - 1) /
                (8 * s.info.max_v_samp_factor);
            facts.coefficientBytes += blocksWide * blocksHigh * 64 * 2;
        }
    }
    return true;
}

// What libvips does not tell: whether CMYK samples are stored inverted, and
// the memory of a progressive file, whose coefficients are all held before
// the first row comes out.
JpegFacts CheckJpegHeader(Input& in) {
    auto s = std::make_unique<JpegState>();
    s->info.err = jpeg_std_error(&s->errors);
    s->errors.error_exit = JpegFail;
    s->errors.emit_message = JpegQuiet;
    s->info.client_data = s.get();
    JpegFacts facts;
    if (setjmp(s->jump)) {
        jpeg_destroy_decompress(&s->info);
        RefuseOrIoError(in, "the JPEG data is damaged or of a kind not supported");
    }
    jpeg_create_decompress(&s->info);
    s->source.in = &in;
    s->source.manager.init_source = JpegNothing;
    s->source.manager.fill_input_buffer = JpegFill;
    s->source.manager.skip_input_data = JpegSkip;
    s->source.manager.resync_to_restart = jpeg_resync_to_restart;
    s->source.manager.term_source = JpegNothing;
    s->info.src = &s->source.manager;
    const bool ok = JpegReadHeader(*s, facts);
    const long long width = s->info.image_width, height = s->info.image_height;
    jpeg_destroy_decompress(&s->info);
    if (!ok) RefuseOrIoError(in, "the JPEG data is damaged or of a kind not supported");
    if (auto problem = PictureSizeProblem(width, height)) Refuse(WholeOnlyProblem(PictureKind::Jpeg, width, height, *problem));
    CheckDecodeMemory("a progressive JPEG of this size", 2 * width * height + facts.coefficientBytes + 4 * kMiB, width,
                      height);
    return facts;
}

Picture DecodeWithVips(Input& in, PictureKind kind) {
    const std::string title = FormatTitle(kind);
    EnsureVips();
    std::vector<std::uint8_t> webp;
    std::unique_ptr<Input> webpInput;
    JpegFacts jpeg;
    if (kind == PictureKind::Jpeg) {
        jpeg = CheckJpegHeader(in);
        if (!in.Seek(0)) RefuseOrIoError(in, "the JPEG data is damaged or cut short");
    }
    std::vector<BytePatch> patches;
    if (kind == PictureKind::Tiff) {
        patches = CheckTiffHeader(in);
        if (!in.Seek(0)) RefuseOrIoError(in, "the TIFF data is damaged or cut short");
    }
    if (kind == PictureKind::WebP) {
        webp = WebpPictureChunks(in);
        webpInput = std::make_unique<Input>(webp.data(), webp.size());
    }
    Input& from = webpInput ? *webpInput : in;
    VipsInput view{&from, &patches};
    VipsRef<VipsSource> source = SourceFor(view);
    VipsRef<VipsImage> image(OpenLazily(source.get(), kind));
    if (!image) {
        vips_error_clear();
        RefuseOrIoError(from, "the " + title + " data is damaged or of a kind not supported");
    }

    const int width = vips_image_get_width(image.get()), height = vips_image_get_height(image.get());
    if (auto problem = PictureSizeProblem(width, height))
        RefuseVips(kind == PictureKind::Tiff ? *problem : WholeOnlyProblem(kind, width, height, *problem));
    int orientation = 1;
    if (vips_image_get_typeof(image.get(), VIPS_META_ORIENTATION) &&
        vips_image_get_int(image.get(), VIPS_META_ORIENTATION, &orientation) != 0)
        orientation = 1;

    VipsBandFormat format = vips_image_get_format(image.get());
    if (IsFloating(format))
        RefuseVips(std::string("its samples are ") + FormatWords(format) +
                   " numbers, which have no fixed grey scale; only integer samples are read");
    const bool cmyk =
        vips_image_get_interpretation(image.get()) == VIPS_INTERPRETATION_CMYK && vips_image_get_bands(image.get()) >= 4;
    // libvips inverts every CMYK JPEG, as if all were Adobe's; one without
    // the Adobe marker holds its inks plainly and is inverted back.
    const bool inverted = cmyk && kind == PictureKind::Jpeg && !jpeg.adobe;
    if (!cmyk && NeedsSrgb(vips_image_get_interpretation(image.get()))) {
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
        if (vips_region_prepare(region.get(), &rect) != 0) {
            vips_error_clear();
            RefuseOrIoError(from, "the " + title + " data is damaged or cut short");
        }
        for (int y = top; y < top + rect.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region.get(), 0, y));
            std::uint8_t* out = picture.row(y);
            switch (format) {
                case VIPS_FORMAT_UCHAR: GreyRow<std::uint8_t>(row, width, bands, max, cmyk, inverted, out); break;
                case VIPS_FORMAT_USHORT: GreyRow<std::uint16_t>(row, width, bands, max, cmyk, inverted, out); break;
                default: GreyRow<std::uint32_t>(row, width, bands, max, cmyk, inverted, out); break;
            }
        }
    }
    region.reset();
    image.reset();
    return ApplyOrientation(std::move(picture), orientation);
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

std::vector<std::uint8_t> SaveGreyTiff(const std::uint8_t* bytes, int width, int height);

// Saves a uchar image held in `bytes` (not copied) with the saver for `kind`.
std::vector<std::uint8_t> SaveWithVips(const std::uint8_t* bytes, int width, int height, int bands, PictureKind kind) {
    if (kind == PictureKind::Png) {
        const std::size_t rowBytes = static_cast<std::size_t>(width) * bands;
        return EncodePng(width, height, bands, [&](int y, int count, std::uint8_t* out) {
            std::memcpy(out, bytes + static_cast<std::size_t>(y) * rowBytes, static_cast<std::size_t>(count) * rowBytes);
        });
    }
    if (kind == PictureKind::Tiff && bands == 1) return SaveGreyTiff(bytes, width, height);
    EnsureVips();
    const std::size_t size = static_cast<std::size_t>(width) * height * bands;
    VipsRef<VipsImage> memory(vips_image_new_from_memory(bytes, size, width, height, bands, VIPS_FORMAT_UCHAR));
    if (!memory) RefuseVips("the picture library could not take the picture");
    return SaveImage(Tagged(memory.get(), bands == 1 ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB).get(), kind);
}


// The frame's RGB rows are made band by band as the encoder asks for them,
// so no RGB copy of a large frame is ever held. Each 5-bit channel c
// becomes the 8-bit (c << 3) | (c >> 2).
std::vector<std::uint8_t> SaveRgb555Png(int width, int height, const std::uint16_t* frame) {
    return EncodePng(width, height, 3, [&](int y, int count, std::uint8_t* out) {
        const std::uint16_t* word = frame + static_cast<std::size_t>(y) * width;
        for (std::size_t i = 0, n = static_cast<std::size_t>(count) * width; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                const int v = (word[i] >> (10 - 5 * c)) & 31;
                *out++ = static_cast<std::uint8_t>((v << 3) | (v >> 2));
            }
    });
}


// --- rows of TIFF and PNG files ---------------------------------------------------

// The grey rule of GreyRow for one row of 8- or 16-bit samples.
void GreySamplesRow(const std::uint8_t* samples, int width, int bands, int bits, std::uint8_t* out) {
    if (bits == 8 && bands == 1) {
        std::memcpy(out, samples, static_cast<std::size_t>(width));
    } else if (bits == 8) {
        GreyRow<std::uint8_t>(samples, width, bands, 0xFF, false, false, out);
    } else {
        GreyRow<std::uint16_t>(samples, width, bands, 0xFFFF, false, false, out);
    }
}

// Strips up to this size are decoded whole; larger ones a row at a time.
constexpr long long kMaxStripBytes = 64 * kMiB;

// The strips or tiles of the first directory, decoded a strip or a row of
// tiles at a time into `block_`, so memory is a strip's or a tile row's
// whatever the picture's height.
class TiffRows : public RowSource {
public:
    TiffRows(std::unique_ptr<Input> in, TiffHandle tiff, int width, int height, int bands, int bits)
        : in_(std::move(in)), tiff_(std::move(tiff)), width_(width), height_(height), bands_(bands), bits_(bits) {
        rowBytes_ = static_cast<std::size_t>(width) * bands * (bits / 8);
        if (TIFFIsTiled(tiff_.get())) {
            std::uint32_t tw = 0, th = 0;
            TIFFGetField(tiff_.get(), TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(tiff_.get(), TIFFTAG_TILELENGTH, &th);
            if (tw == 0 || th == 0) Refuse("the TIFF data is damaged or of a kind not supported");
            tileWidth_ = static_cast<int>(tw);
            blockRows_ = static_cast<int>(std::min<std::uint32_t>(th, static_cast<std::uint32_t>(height)));
            tile_.resize(static_cast<std::size_t>(TIFFTileSize64(tiff_.get())));
            tiled_ = true;
        } else {
            std::uint32_t rows = static_cast<std::uint32_t>(height);
            TIFFGetFieldDefaulted(tiff_.get(), TIFFTAG_ROWSPERSTRIP, &rows);
            blockRows_ = static_cast<int>(std::clamp<long long>(rows, 1, height));
            // A strip too large to hold is read row by row by the library.
            if (static_cast<long long>(rowBytes_) * blockRows_ > kMaxStripBytes) scanlines_ = true;
        }
        block_.resize(rowBytes_ * (scanlines_ ? 1 : static_cast<std::size_t>(blockRows_)));
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    void Restart() override {
        next_ = 0;
        blockTop_ = -1;
    }
    // Strips and tiles are found by their row: no need to decode those before.
    void Skip(int count) override { next_ += count; }
    void Read(std::uint8_t* rows, int count) override {
        for (int i = 0; i < count; ++i, ++next_) {
            const std::uint8_t* samples = nullptr;
            if (scanlines_) {
                if (TIFFReadScanline(tiff_.get(), block_.data(), static_cast<std::uint32_t>(next_), 0) < 0) Damaged();
                samples = block_.data();
            } else {
                if (blockTop_ < 0 || next_ >= blockTop_ + blockRows_) Load(next_ / blockRows_ * blockRows_);
                samples = block_.data() + static_cast<std::size_t>(next_ - blockTop_) * rowBytes_;
            }
            GreySamplesRow(samples, width_, bands_, bits_, rows + static_cast<std::size_t>(i) * width_);
        }
    }

private:
    [[noreturn]] void Damaged() const { RefuseOrIoError(*in_, "the TIFF data is damaged or cut short"); }

    void Load(int top) {
        const int rows = std::min(blockRows_, height_ - top);
        if (tiled_) {
            const std::size_t pixelBytes = rowBytes_ / width_;
            const std::size_t tileRowBytes = static_cast<std::size_t>(tileWidth_) * pixelBytes;
            for (int x = 0; x < width_; x += tileWidth_) {
                const ttile_t tile = TIFFComputeTile(tiff_.get(), static_cast<std::uint32_t>(x),
                                                     static_cast<std::uint32_t>(top), 0, 0);
                if (TIFFReadEncodedTile(tiff_.get(), tile, tile_.data(), static_cast<tmsize_t>(tile_.size())) < 0)
                    Damaged();
                const std::size_t take = static_cast<std::size_t>(std::min(tileWidth_, width_ - x)) * pixelBytes;
                for (int r = 0; r < rows; ++r)
                    std::memcpy(block_.data() + static_cast<std::size_t>(r) * rowBytes_ + x * pixelBytes,
                                tile_.data() + static_cast<std::size_t>(r) * tileRowBytes, take);
            }
        } else {
            const tstrip_t strip = TIFFComputeStrip(tiff_.get(), static_cast<std::uint32_t>(top), 0);
            const tmsize_t need = static_cast<tmsize_t>(rowBytes_ * static_cast<std::size_t>(rows));
            // Not the size wanted but "the strip's": given a size, libtiff
            // reads an uncompressed strip by it, past a byte count cut short.
            if (TIFFReadEncodedStrip(tiff_.get(), strip, block_.data(), static_cast<tmsize_t>(-1)) < need) Damaged();
        }
        blockTop_ = top;
    }

    std::unique_ptr<Input> in_;  // what `tiff_` reads through
    TiffHandle tiff_;
    int width_, height_, bands_, bits_;
    std::size_t rowBytes_ = 0;
    bool tiled_ = false, scanlines_ = false;
    int tileWidth_ = 0, blockRows_ = 1;
    std::vector<std::uint8_t> block_, tile_;
    int blockTop_ = -1, next_ = 0;
};

RowReading OpenTiffRows(int fd, long long size) {
    auto in = std::make_unique<Input>(fd, size);
    TiffHandle tiff = OpenTiff(*in);
    std::uint32_t width = 0, height = 0;
    std::uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK,
                  planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        Refuse("the TIFF data is damaged or of a kind not supported");
    if (auto problem = StreamSizeProblem(width, height)) Refuse(*problem);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    RowReading reading;
    const bool turned = orientation >= 5 && orientation <= 8;
    reading.width = turned ? height : width;
    reading.height = turned ? width : height;
    // The variants read row by row: 8- or 16-bit unsigned grey or RGB,
    // alpha or not, samples interleaved, stored top row first. The rest
    // (palettes, inks, bits, floats, planes, turned pictures) go to the
    // whole-picture reader, which knows them all.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (spp == 1 || spp == 2);
    const bool rgb = photometric == PHOTOMETRIC_RGB && (spp == 3 || spp == 4);
    if (!(grey || rgb) || (bps != 8 && bps != 16) || format != SAMPLEFORMAT_UINT ||
        (spp > 1 && planar != PLANARCONFIG_CONTIG) || orientation != ORIENTATION_TOPLEFT) {
        reading.why = "only TIFF pictures of 8- or 16-bit grey or RGB, top row first, are read row by row";
        return reading;
    }
    if (TIFFIsTiled(tiff.get())) {
        std::uint32_t tileHeight = 0;
        TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight);
        const long long tileBytes = static_cast<long long>(TIFFTileSize64(tiff.get()));
        const long long tileRowBytes = static_cast<long long>(width) * spp * (bps / 8) * std::min(tileHeight, height);
        if (tileBytes <= 0 || tileBytes > kMaxStripBytes || tileRowBytes > 16 * kMaxStripBytes) {
            reading.why = "a TIFF with tiles this large is read whole, not row by row";
            return reading;
        }
    }
    reading.rows = std::make_unique<TiffRows>(std::move(in), std::move(tiff), static_cast<int>(width), static_cast<int>(height),
                                              spp, bps);
    return reading;
}

// Rows of a non-interlaced PNG, one png_read_row at a time. The long jumps
// of libpng land in these two functions, whose frames hold no object with
// a destructor.
bool PngReadGreyRows(PngState& s, std::uint8_t* out, int count) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    for (int i = 0; i < count; ++i) {
        png_read_row(s.png, s.row.data(), nullptr);
        if (!PngGreyRow(s, s.row.data(), static_cast<int>(s.width), out + static_cast<std::size_t>(i) * s.width, 1))
            return false;
    }
    return true;
}

bool PngReadTail(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_end(s.png, s.info);
    return true;
}

class PngRows : public RowSource {
public:
    PngRows(int fd, long long size) : in_(fd, size) {
        orientation_ = PngOrientation(in_);
        if (in_.error() != 0) throw IoErrorFromErrno(in_.error());
        try {
            Start();
        } catch (...) {
            Stop();
            throw;
        }
        if (s_.sizeProblem) {
            Stop();
            Refuse(*s_.sizeProblem);
        }
    }
    ~PngRows() override { Stop(); }
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    bool interlaced() const { return s_.interlace != PNG_INTERLACE_NONE; }
    int orientation() const { return orientation_; }
    int width() const override { return static_cast<int>(s_.width); }
    int height() const override { return static_cast<int>(s_.height); }
    void Restart() override {
        // libpng reads forward only: a new sweep decodes the file again.
        if (next_ == 0) return;
        Start();
    }
    void Read(std::uint8_t* rows, int count) override {
        if (!PngReadGreyRows(s_, rows, count)) RefusePngRows(s_, in_);
        next_ += count;
        if (next_ < static_cast<long long>(s_.height)) return;
        if (!PngReadTail(s_)) RefuseOrIoError(in_, "the PNG data is damaged or cut short");
    }

private:
    void Stop() {
        if (s_.png) png_destroy_read_struct(&s_.png, s_.info ? &s_.info : nullptr, nullptr);
        s_.png = nullptr;
        s_.info = nullptr;
    }
    void Start() {
        Stop();
        s_ = PngState{};
        s_.in = &in_;
        next_ = 0;
        if (!in_.Seek(0)) RefuseOrIoError(in_, "the PNG data is damaged or cut short");
        s_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarning);
        if (!s_.png) throw std::bad_alloc();
        s_.info = png_create_info_struct(s_.png);
        if (!s_.info) throw std::bad_alloc();
        if (!PngReadHeader(s_, StreamSizeProblem)) RefuseOrIoError(in_, "the PNG data is damaged or of a kind not supported");
        if (s_.sizeProblem) return;
        s_.row.resize(png_get_rowbytes(s_.png, s_.info));
    }

    Input in_;
    PngState s_;
    int orientation_ = 1;
    long long next_ = 0;
};

RowReading OpenPngRows(int fd, long long size) {
    auto rows = std::make_unique<PngRows>(fd, size);
    RowReading reading;
    const bool turned = rows->orientation() >= 5 && rows->orientation() <= 8;
    reading.width = turned ? rows->height() : rows->width();
    reading.height = turned ? rows->width() : rows->height();
    if (rows->interlaced())
        reading.why = "an interlaced PNG is read whole, not row by row";
    else if (rows->orientation() != 1)
        reading.why = "a PNG turned by its EXIF orientation is read whole, not row by row";
    else
        reading.rows = std::move(rows);
    return reading;
}

RowReading OpenRowsInModule(int fd, long long size, PictureKind kind) {
    switch (kind) {
        case PictureKind::Tiff: return OpenTiffRows(fd, size);
        case PictureKind::Png: return OpenPngRows(fd, size);
        default: Refuse(std::string("a ") + FormatTitle(kind) + " picture is not read row by row");
    }
}

// A grey TIFF written row by row with the layout, compression and tags the
// library's saver gives a picture in memory (strips of 128 rows, deflate
// with the horizontal predictor, 10 pixels a centimetre), so the pixels'
// bytes agree. libtiff writes the strips in order and the directory last,
// then goes back to the header for its offset: the only write that is not
// appended.
class TiffRowWriter : public RowWriter {
public:
    TiffRowWriter(const RowOutput& out, int width, int height, int& err) : out_(out), width_(width) {
        err = 0;
        // Deflate grows random data a little; BigTIFF leaves room for that.
        const bool big = static_cast<long long>(width) * height > (1LL << 32) - (256LL << 20);
        std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
        if (!options) throw std::bad_alloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options.get(), TiffQuiet, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(options.get(), TiffQuiet, nullptr);
        tiff_ = TIFFClientOpenExt("picture", big ? "w8" : "w", this, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                  nullptr, nullptr, options.get());
        if (!tiff_) {
            err = Failure();
            return;
        }
        TIFFSetField(tiff_, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
        TIFFSetField(tiff_, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
        TIFFSetField(tiff_, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff_, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff_, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
        TIFFSetField(tiff_, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff_, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff_, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff_, TIFFTAG_ROWSPERSTRIP, kStripRows);
        TIFFSetField(tiff_, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tiff_, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tiff_, TIFFTAG_XRESOLUTION, 10.0);
        TIFFSetField(tiff_, TIFFTAG_YRESOLUTION, 10.0);
        TIFFSetField(tiff_, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    }
    ~TiffRowWriter() override {
        // Unfinished: the library's closing writes go nowhere.
        abandoned_ = true;
        if (tiff_) TIFFClose(tiff_);
    }
    TiffRowWriter(const TiffRowWriter&) = delete;
    TiffRowWriter& operator=(const TiffRowWriter&) = delete;

    // Whole strips of the rows given are compressed on the threads at once;
    // rows short of a batch of strips wait for the next rows.
    int Write(const std::uint8_t* rows, int count) override {
        const std::size_t w = static_cast<std::size_t>(width_);
        while (count > 0) {
            if (pendingRows_ == 0 && count >= kStripRows) {
                // A few batches' worth at a time, so the compressed strips held at once stay small.
                const int whole = std::min(count / kStripRows, 4 * batchRows_ / kStripRows) * kStripRows;
                if (const int rc = WriteStrips(rows, whole); rc != 0) return rc;
                rows += static_cast<std::size_t>(whole) * w;
                count -= whole;
                continue;
            }
            const int n = std::min(count, batchRows_ - pendingRows_);
            pending_.resize(static_cast<std::size_t>(pendingRows_ + n) * w);
            std::memcpy(pending_.data() + static_cast<std::size_t>(pendingRows_) * w, rows, static_cast<std::size_t>(n) * w);
            pendingRows_ += n;
            rows += static_cast<std::size_t>(n) * w;
            count -= n;
            if (pendingRows_ == batchRows_ && FlushPending() != 0) return Failure();
        }
        return 0;
    }
    int Finish() override {
        if (FlushPending() != 0) return Failure();
        if (!TIFFWriteDirectory(tiff_)) return Failure();
        TIFF* tiff = tiff_;
        tiff_ = nullptr;
        TIFFClose(tiff);
        return err_;
    }

private:
    static constexpr int kStripRows = 128;
    // Rows held back for a batch of strips: up to 32 MiB, whole strips.
    static int BatchRows(int width) {
        const long long strips = std::clamp<long long>((32LL << 20) / (static_cast<long long>(kStripRows) * width), 1, 32);
        return static_cast<int>(strips) * kStripRows;
    }

    int Failure() const { return err_ != 0 ? err_ : EIO; }

    // Rows in whole strips (the picture's last strip may be short).
    int WriteStrips(const std::uint8_t* rows, int count) {
        for (const std::vector<std::uint8_t>& strip : DeflateTiffStrips(rows, width_, count, kStripRows))
            if (TIFFWriteRawStrip(tiff_, strip_++, const_cast<std::uint8_t*>(strip.data()), static_cast<tmsize_t>(strip.size())) < 0)
                return Failure();
        return 0;
    }
    int FlushPending() {
        if (pendingRows_ == 0) return 0;
        const int rc = WriteStrips(pending_.data(), pendingRows_);
        pendingRows_ = 0;
        return rc;
    }

    static tmsize_t ReadProc(thandle_t, void*, tmsize_t) { return -1; }
    static tmsize_t WriteProc(thandle_t h, void* data, tmsize_t n) {
        auto* self = static_cast<TiffRowWriter*>(h);
        return self->Put(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(n)) ? n : -1;
    }
    static toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
        auto* self = static_cast<TiffRowWriter*>(h);
        const long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->position_ : self->end_;
        const long long to = base + static_cast<long long>(offset);
        if (to < 0) return static_cast<toff_t>(-1);
        self->position_ = to;
        return static_cast<toff_t>(to);
    }
    static int CloseProc(thandle_t) { return 0; }
    static toff_t SizeProc(thandle_t h) { return static_cast<toff_t>(static_cast<TiffRowWriter*>(h)->end_); }

    // Bytes at the current position: over what is written, then appended
    // (after zeros for a gap the library leaves to align the directory).
    bool Put(const std::uint8_t* p, std::size_t n) {
        if (abandoned_ || err_ != 0) return false;
        if (position_ < end_) {
            const std::size_t over = static_cast<std::size_t>(std::min<long long>(static_cast<long long>(n), end_ - position_));
            if ((err_ = out_.writeAt(out_.user, position_, p, over)) != 0) return false;
            position_ += static_cast<long long>(over);
            p += over;
            n -= over;
        }
        if (n == 0) return true;
        if (position_ > end_) {
            const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(position_ - end_), 0);
            if ((err_ = out_.append(out_.user, zeros.data(), zeros.size())) != 0) return false;
        }
        if ((err_ = out_.append(out_.user, p, n)) != 0) return false;
        position_ += static_cast<long long>(n);
        end_ = position_;
        return true;
    }

    RowOutput out_;
    int width_;
    TIFF* tiff_ = nullptr;
    int batchRows_ = BatchRows(width_);
    std::vector<std::uint8_t> pending_;
    int pendingRows_ = 0;
    std::uint32_t strip_ = 0;
    long long position_ = 0, end_ = 0;
    int err_ = 0;
    bool abandoned_ = false;
};

// A grey TIFF in memory as the row writer lays it out, its strips
// compressed on the threads.
std::vector<std::uint8_t> SaveGreyTiff(const std::uint8_t* bytes, int width, int height) {
    std::vector<std::uint8_t> file;
    // Pages never written are never touched: room for the picture uncompressed costs nothing more.
    file.reserve(static_cast<std::size_t>(width) * height + (1 << 20));
    RowOutput out;
    out.user = &file;
    out.append = [](void* user, const void* data, std::size_t size) {
        auto& f = *static_cast<std::vector<std::uint8_t>*>(user);
        const auto* p = static_cast<const std::uint8_t*>(data);
        f.insert(f.end(), p, p + size);
        return 0;
    };
    out.writeAt = [](void* user, long long offset, const void* data, std::size_t size) {
        std::memcpy(static_cast<std::vector<std::uint8_t>*>(user)->data() + offset, data, size);
        return 0;
    };
    int err = 0;
    TiffRowWriter writer(out, width, height, err);
    if (err == 0) err = writer.Write(bytes, height);
    if (err == 0) err = writer.Finish();
    if (err != 0) Refuse("the picture could not be encoded as TIFF");
    return file;
}

// A grey PNG written row by row, byte for byte as EncodePng writes it.
class PngRowWriter : public RowWriter {
public:
    PngRowWriter(const RowOutput& out, int width, int height, int& err)
        : encoder_(width, height, 1, kBandsAtOnce,
                   [out](const std::uint8_t* data, std::size_t size) { return out.append(out.user, data, size); }) {
        err = encoder_.Start();
    }
    int Write(const std::uint8_t* rows, int count) override { return encoder_.Write(rows, count); }
    int Finish() override { return 0; }

private:
    // Bands of a mebibyte deflated at once: a few, so that the rows held
    // stay within what a streamed picture's passes hold.
    static constexpr int kBandsAtOnce = 4;
    PngRowEncoder encoder_;
};

std::unique_ptr<RowWriter> OpenRowWriterInModule(const RowOutput& out, int width, int height, PictureKind kind, int& err) {
    if (kind == PictureKind::Png) {
        auto writer = std::make_unique<PngRowWriter>(out, width, height, err);
        if (err != 0) return nullptr;
        return writer;
    }
    if (kind != PictureKind::Tiff) Refuse(std::string("a ") + FormatTitle(kind) + " picture is not written row by row");
    auto writer = std::make_unique<TiffRowWriter>(out, width, height, err);
    if (err != 0) return nullptr;
    return writer;
}


Picture DecodeInModule(Input& in, PictureKind kind) {
    switch (kind) {
        case PictureKind::Gif: return DecodeGif(in);
        case PictureKind::Png: return DecodePng(in);
        default: return DecodeWithVips(in, kind);
    }
}

}  // namespace
}  // namespace ravix

extern "C" __attribute__((visibility("default"))) const ravix::LibraryFormats* ravix_library_formats_v4() {
    static const ravix::LibraryFormats codec{ravix::DecodeInModule, ravix::SaveWithVips, ravix::SaveRgb555Png,
                                             ravix::OpenRowsInModule, ravix::OpenRowWriterInModule};
    return &codec;
}
