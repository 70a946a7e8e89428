// Reading picture files into LoadedPicture.
#pragma once

#include <string>

#include "core/picture/picture.h"
#include "core/files/picture_formats.h"
#include "core/workbench/workspace.h"

namespace ravix {

inline constexpr const char* kOpenErrorText = "Error occured - open";
inline constexpr const char* kPpmSizeErrorText =
    "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*240+14 >= 76814 bytes";
inline constexpr const char* kRawSizeErrorText =
    "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*200 >= 64000 bytes";
inline constexpr const char* kUnreadableText = "This picture cannot be read.";
inline constexpr const char* kGfxFilter =
    "VGA-Files|*.VGA|RAW-Files|*.RAW|Portable Pixmap Files|*.PPM|ATRE-Logfiles|*.LOG|"
    "Pictures (PNG, JPEG, TIFF, WebP, GIF, PGM)|*.png;*.PNG;*.jpg;*.JPG;*.jpeg;*.JPEG;*.tif;*.TIF;*.tiff;*.TIFF;"
    "*.webp;*.WEBP;*.gif;*.GIF;*.pgm;*.PGM|All Files...|*.*";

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
// The dialogs' CR LF line breaks as plain new lines, for terminals and Python.
std::string OneLineBreaks(std::string text);
// Characters are counted as UTF-8 code points; only the backslash separates
// folders, as in the paths the dialog shows.
std::string ShortenPath(const std::string& path, std::size_t limit = 45);


// A picture file of any kind and size, read without touching the workspace.
// For a raw, PPM or LOG file `outcome` follows the rules of LoadPictureFile
// and the picture is 320 x 200; for a library kind (see InputKindOf) it is
// Loaded, or Unreadable with what is wrong in `message` (without the path).
// `message` holds the text of the outcome's dialog when there is one. A
// read error after opening throws IoError.
struct PictureLoad {
    LoadOutcome outcome = LoadOutcome::OpenFailed;
    Picture picture;
    PictureKind kind = PictureKind::Raw;
    std::string message;
};
PictureLoad ReadPictureFile(const std::string& path);

// Reads the file chosen by the user; the kind comes from the last three
// characters of the name. Only regular files are read: a directory, FIFO or
// device counts as a file that cannot be opened. A read error after opening
// throws IoError; the picture is read into a scratch buffer first, so then
// LoadedPicture and PictureLoaded are both left as they were. The picture
// formats of the library are read too, at any allowed size. `message`,
// when given, receives the dialog's text.
LoadOutcome LoadPictureFile(Workspace& ws, const std::string& path, std::string* message = nullptr);
LoadOutcome LoadLogPicture(Workspace& ws, const std::string& path);

// Grey level of an ATRE log character.
constexpr std::uint8_t LogCharGrey(unsigned code) { return static_cast<std::uint8_t>(255 - ((4 * code) & 255)); }

}  // namespace ravix
