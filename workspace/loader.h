// Reading picture files into LoadedPicture.
#pragma once

#include <string>

#include "workspace/workspace.h"

namespace ravix {

inline constexpr const char* kOpenErrorText = "Error occured - open";
inline constexpr const char* kPpmSizeErrorText =
    "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*240+14 >= 76814 bytes";
inline constexpr const char* kRawSizeErrorText =
    "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*200 >= 64000 bytes";
inline constexpr const char* kGfxFilter =
    "VGA-Files|*.VGA|RAW-Files|*.RAW|Portable Pixmap Files|*.PPM|ATRE-Logfiles|*.LOG|All Files...|*.*";

enum class LoadOutcome {
    Loaded,       // LoadedPicture filled, PictureLoaded true
    OpenFailed,   // warning kOpenErrorText; PictureLoaded false
    PpmTooSmall,  // error kPpmSizeErrorText; nothing changed
    RawTooSmall,  // error kRawSizeErrorText; nothing changed
};

enum class MessageKind { None, Warning, Error };
struct LoadMessage {
    MessageKind kind;
    const char* text;  // nullptr for None
};
// The dialog a load outcome shows ("Warnung" / "Fehler").
LoadMessage MessageFor(LoadOutcome outcome);

std::string UpperCaseText(std::string text);
// Characters are counted as UTF-8 code points; only the backslash separates
// folders, as in the paths the dialog shows.
std::string ShortenPath(const std::string& path, std::size_t limit = 45);

// Reads the file chosen by the user; the kind comes from the last three
// characters of the name. Only regular files are read: a directory, FIFO or
// device counts as a file that cannot be opened. A read error after opening
// throws IoError; the picture is read into a scratch buffer first, so then
// LoadedPicture and PictureLoaded are both left as they were.
LoadOutcome LoadPictureFile(Workspace& ws, const std::string& path);
LoadOutcome LoadLogPicture(Workspace& ws, const std::string& path);

// Grey level of an ATRE log character.
constexpr std::uint8_t LogCharGrey(unsigned code) { return static_cast<std::uint8_t>(255 - ((4 * code) & 255)); }

}  // namespace ravix
