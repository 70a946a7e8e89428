// Every kind of picture file the program knows, in one table: how a name
// tells the kind, which kinds are written and under which extensions, and
// how the kinds are offered in the dialogs and on the command line. The
// readers, the writers, the dialogs, `batch` and the Python module all ask
// this table.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace ravix {

enum class PictureKind { Raw, Ppm, Log, Png, Jpeg, Tiff, WebP, Gif, Pgm };

// How a file's name makes it a kind when it is read.
enum class NamedBy {
    Extension,  // the part after the last dot, any case; read by the picture library
    LastThree,  // the name's last three characters, any case, as the old program did
    Otherwise,  // every name no other kind claims: a raw dump
};

struct PictureKindRow {
    PictureKind kind;
    const char* name;   // "png": KindName, the kind column of `measure`
    const char* title;  // "PNG": in messages and in the open dialog's list of pictures
    NamedBy namedBy;
    // Lower case, without the dot: the names read as this kind, the ones
    // `batch` takes from a folder.
    std::span<const std::string_view> extensions;
    // The open dialog's own entries ("VGA-Files"), one for each extension, or
    // empty for a kind listed under the dialog's "Pictures (...)".
    std::span<const char* const> openTitles;
    // The names written as this kind, the first the one the save dialog and
    // --format give; empty when the kind is only read.
    std::span<const std::string_view> writtenAs;
    const char* saveTitle;  // "PNG picture" in the save dialog; nullptr when not written
    int savePosition;       // order in the save dialog and --format, from 1; 0 when not written
    bool exact;             // written, it reads back as the very levels (every kind but JPEG)
};

// The kinds in the order of the open dialog.
std::span<const PictureKindRow> PictureKinds();
// The written kinds in the order of the save dialog, PNG first.
std::span<const PictureKindRow* const> WrittenKinds();
const PictureKindRow& PictureKindOf(PictureKind kind);

// The kind a file is read as: .png .jpg .jpeg .tif .tiff .webp .gif .pgm
// (the part after the last dot, any case) are the library's kinds; every
// other name keeps the old rule of its last three characters: PPM, LOG,
// or else a raw dump.
PictureKind InputKindOf(const std::string& path);
// The kind a file is written as: PNG, JPEG, TIFF, WebP or PGM by the
// extension, raw bytes for every other name.
PictureKind OutputKindOf(const std::string& path);
// "raw", "ppm", "log", "png", "jpeg", "tiff", "webp", "gif", "pgm".
const char* KindName(PictureKind kind);
// True for the kinds ReadLibraryPicture reads.
bool IsLibraryKind(PictureKind kind);

// True when a file with this extension (without the dot, any case) is a
// picture a folder is searched for.
bool IsPictureExtension(std::string_view extension);

// The name a picture's result gets where its kind is kept: a name that
// reads back as what it holds stays (the kinds written in their format, and
// raw dumps); a GIF becomes .png; PPM and LOG pictures, written as raw
// levels, become .raw. Only the extension of the last part of the path
// changes.
std::string KeptKindName(const std::string& path);

// The kinds `--format` offers, in order, by their extension: "png", "tif",
// "pgm", "webp", "raw" (the kinds that read back as the levels written).
std::span<const std::string_view> FormatChoices();

// The open dialog's filter, "Title|*.EXT|...|All Files...|*.*".
const char* PictureOpenFilter();
// The save dialog's filter, in save order; without raw levels unless asked.
const char* PictureSaveFilter(bool withRaw);

}  // namespace ravix
