// Pictures in files and in memory. A file's kind is told by its name as
// ravix-cli and the workbench tell it: .png .jpg/.jpeg .tif/.tiff .webp
// .gif .pgm by the extension; names ending in ppm or log are the classic
// 320 x 200 kinds; every other name is a raw dump of 320 x 200 levels.
// Written, a name's extension picks PNG, JPEG, TIFF, WebP or PGM, any other
// name gets the raw levels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravix/export.h"
#include "ravix/picture.h"

namespace ravix::api {

RAVIX_API Picture ReadPicture(const std::string& path);
// Written whole or not at all: a failure leaves an existing file as it was.
RAVIX_API void WritePicture(const std::string& path, const Picture& picture);

// The same in memory. `kind` is a kind's name ("raw", "ppm", "log", "png",
// "jpeg", "tiff", "webp", "gif", "pgm") or one of its extensions ("jpg",
// ".TIF"), any case.
RAVIX_API Picture DecodePicture(const std::uint8_t* data, std::size_t size, std::string_view kind);
// The bytes WritePicture writes for that kind; "ppm", "log" and "gif" are
// read only.
RAVIX_API std::vector<std::uint8_t> EncodePicture(const Picture& picture, std::string_view kind);

// The kind's name a file of this name is read as, and written as.
RAVIX_API std::string ReadKindOf(const std::string& path);
RAVIX_API std::string WriteKindOf(const std::string& path);

// Why a picture of width x height (a picture's size) cannot be encoded as
// `kind`, in the words EncodePicture throws ("a WebP picture is at most
// 16383 x 16383 pixels; this one is ..."; a kind that is read only); none
// when it can. Known before any work; throws Error for an unknown kind.
RAVIX_API std::optional<std::string> EncodeSizeProblem(std::string_view kind, int width, int height);

// A kind of picture file, as ravix-cli and the workbench's dialogs offer it.
struct PictureFileKind {
    std::string name;   // "png": what ReadKindOf gives and DecodePicture takes
    std::string title;  // "PNG": in messages
    // Lower case, without the dot: the extensions read as this kind
    // ("jpg", "jpeg"), those ravix-cli batch takes from a folder. The classic
    // kinds are told by a name's last three characters ("ppm", "log"), the
    // raw dumps by any name no other kind claims ("vga", "raw" as listed).
    std::vector<std::string> extensions;
    // The extensions written as this kind, the first the one ravix-cli batch
    // --format names it by; empty for a kind only read (PPM, LOG, GIF).
    std::vector<std::string> writtenAs;
    // Written, it reads back as the very levels (every written kind but JPEG).
    bool exact = false;
};
// Every kind, in the open dialog's order: raw, ppm, log, png, jpeg, tiff,
// webp, gif, pgm.
RAVIX_API std::vector<PictureFileKind> PictureKinds();
// The kinds written, in the save dialog's order: PNG first, raw levels last.
RAVIX_API std::vector<PictureFileKind> WrittenKinds();
// A kind by its name or one of its extensions, any case, as DecodePicture
// takes it; throws Error for an unknown kind.
RAVIX_API PictureFileKind PictureKindOf(std::string_view kind);

// The name ravix-cli batch gives a picture's result where its kind is
// kept: a name that reads back as what it holds stays, a GIF becomes .png,
// PPM and LOG pictures (written as raw levels) become .raw. Only the
// extension of the path's last part changes.
RAVIX_API std::string KeptKindNameOf(const std::string& path);

// What a file named in a call is to be, for the words of its refusal.
enum class FileUse { Picture, Script, Palette };
// Why `path` cannot be read as that: "it is a folder, not a picture file",
// "it is a device, not a script file"; empty when it is a regular file or
// cannot be looked at. The calls that read files refuse such a path in the
// same words; this tells it before anything opens the path.
RAVIX_API std::string NotAFileReason(const std::string& path, FileUse use);
// Why `path` could not be read when opening or reading it failed with the
// system's `err` (0: it ends too early), in the words the reading calls use
// after the file's name: "the file does not exist", "the path is a loop of
// symbolic links", "it is a folder, not a picture file".
RAVIX_API std::string ReadFailureReason(const std::string& path, int err, FileUse use);

// Whether a file of this name is of a kind RowReader reads (PGM, TIFF, PNG),
// told by the name alone.
RAVIX_API bool ReadsByRows(const std::string& path);

// The rows of a PGM, TIFF or PNG file without the rest of the picture, as
// ravix-cli run streams them: only the strips or tiles that hold them are
// decoded, a PNG from its top. A variant read only whole (a palette or
// MinIsWhite TIFF, one turned by its Orientation tag, an interlaced PNG) is
// decoded whole, and refused when it is larger than a picture may be.
class RAVIX_API RowReader {
public:
    // From the header alone; throws Error (a file's) for a file that cannot
    // be read, is damaged or is of a kind not read by rows, in the words
    // ReadPicture gives.
    explicit RowReader(const std::string& path);
    RowReader(RowReader&& other) noexcept;
    RowReader& operator=(RowReader&& other) noexcept;
    ~RowReader();

    // The picture's size, turned by its orientation as ReadPicture turns it.
    int width() const;
    int height() const;
    // False for a variant read only whole.
    bool byRows() const;
    // `count` rows from row `first` into `rows` (count * width bytes). Rows
    // above the last one read are read again from the top. Throws Error for
    // rows outside the picture (a value's), and for rows that are damaged
    // or cut short (a file's).
    void Read(int first, int count, std::uint8_t* rows);

    struct Data;  // the library's own

private:
    friend struct RowReaderAccess;
    std::unique_ptr<Data> data_;
};

}  // namespace ravix::api
