// Reading and writing picture files of every kind, and the words a user is
// told when a picture cannot be read.
#pragma once

#include <optional>
#include <string>

#include "core/files/atomic_write.h"
#include "core/files/picture_formats.h"
#include "core/files/picture_kinds.h"
#include "core/picture/picture.h"

namespace ravix {

inline constexpr const char* kOpenErrorText = "Error occured - open";
inline constexpr const char* kPpmSizeErrorText =
    "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*240+14 >= 76814 bytes";
inline constexpr const char* kRawSizeErrorText =
    "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*200 >= 64000 bytes";
inline constexpr const char* kUnreadableText = "This picture cannot be read.";
// The command line's and Python's words for the size errors, on one line.
inline constexpr const char* kPpmTooSmallReason =
    "the file is too small: a PPM picture holds at least 76814 bytes (14 + 320 x 240)";
inline constexpr const char* kRawTooSmallReason =
    "the file is too small: a raw picture holds at least 64000 bytes (320 x 200)";
// The open dialog's filter (see PictureOpenFilter).
inline const char* const kGfxFilter = PictureOpenFilter();

enum class LoadOutcome {
    Loaded,       // LoadedPicture filled, PictureLoaded true
    OpenFailed,   // warning kOpenErrorText; PictureLoaded false
    PpmTooSmall,  // error kPpmSizeErrorText; nothing changed
    RawTooSmall,  // error kRawSizeErrorText; nothing changed
    Unreadable,   // warning: a library kind that cannot be read; nothing changed
};

enum class MessageKind { None, Warning, Error };
struct LoadMessage {
    MessageKind kind;
    const char* text;  // nullptr for None
};
// The dialog a load outcome shows ("Warnung" / "Fehler"). For Unreadable
// the text is general; PictureLoad::message says more.
LoadMessage MessageFor(LoadOutcome outcome);

std::string UpperCaseText(std::string text);
// The dialogs' CR LF line breaks as plain new lines.
std::string OneLineBreaks(std::string text);
// Characters are counted as UTF-8 code points; only the backslash separates
// folders, as in the paths the dialog shows.
std::string ShortenPath(const std::string& path, std::size_t limit = 45);


// A picture file of any kind and size, read without touching the workspace.
// For a raw, PPM or LOG file `outcome` follows the rules of LoadPictureFile
// and the picture is 320 x 200; for a library kind (see InputKindOf) it is
// Loaded, or Unreadable with what is wrong in `message` (without the path).
// `message` holds the text of the outcome's dialog when there is one, and
// `err` the errno value when the file could not be opened. A read error
// after opening throws IoError.
struct PictureLoad {
    LoadOutcome outcome = LoadOutcome::OpenFailed;
    Picture picture;
    PictureKind kind = PictureKind::Raw;
    std::string message;
    int err = 0;
};
PictureLoad ReadPictureFile(const std::string& path);

// A file read as an ATRE log whatever its name: Loaded or OpenFailed.
PictureLoad ReadLogFile(const std::string& path);

// A picture file as a program without dialogs reports it: the picture, or
// the one-line English reason the user is told after the path (see
// ReadFailureReason), with `err` the errno value when the file could not be
// opened or read, else 0. Running out of memory still throws std::bad_alloc.
struct PictureOrMessage {
    std::optional<Picture> picture;
    std::string message;
    int err = 0;
};
PictureOrMessage ReadPictureForUser(const std::string& path);

// The same for a file's bytes already in memory, read as `kind` by the
// same rules, with the same reasons; `err` stays 0.
PictureOrMessage DecodePictureForUser(const std::uint8_t* data, std::size_t size, PictureKind kind);

// Why `picture` cannot be written to `path` as the kind its name asks for
// (a WebP side over 16383 pixels), known before any work; empty if it can.
std::optional<std::string> WriteSizeProblem(const std::string& path, const Picture& picture);

// Encodes the picture as the kind its name says (OutputKindOf) and writes
// it with WriteFileAtomically. Throws PictureFormatError when that kind
// cannot hold the picture (nothing is written then); returns 0 or the
// errno value of the write.
int WritePictureFile(const std::string& path, const Picture& picture, const WriteOptions& options = {});
// The same as `kind`, whatever the name (a device, a name the user typed
// without the extension of the type chosen).
int WritePictureFile(const std::string& path, const Picture& picture, PictureKind kind,
                     const WriteOptions& options = {});

// Grey level of an ATRE log character.
constexpr std::uint8_t LogCharGrey(unsigned code) { return static_cast<std::uint8_t>(255 - ((4 * code) & 255)); }

}  // namespace ravix
