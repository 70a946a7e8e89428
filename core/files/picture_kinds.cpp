/*
 * Answers questions about picture kinds from one constant table: how a name is read, how it is
 * written, and what the dialogs and --format offer. Names are compared in lower case against the
 * table's lists, with raw as the answer when nothing matches. Reading and writing are decided
 * separately, so a name can be read as one kind and written as another; KeptKindName settles that
 * difference. Derived lists and filter strings are built on first use and kept in function
 * statics, so the views and pointers handed out stay valid.
 */
#include "core/files/picture_kinds.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ravix {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kRawNames[] = {"vga"sv, "raw"sv};
// Paired by index with kRawNames: OpenFilter puts title k beside extension k, so both lists must
// grow together.
constexpr const char* kRawOpen[] = {"VGA-Files", "RAW-Files"};
constexpr std::string_view kRawWritten[] = {"raw"sv};
constexpr std::string_view kPpmNames[] = {"ppm"sv};
constexpr const char* kPpmOpen[] = {"Portable Pixmap Files"};
constexpr std::string_view kLogNames[] = {"log"sv};
constexpr const char* kLogOpen[] = {"ATRE-Logfiles"};
constexpr std::string_view kPngNames[] = {"png"sv};
// The first name of a written list is the one SaveFilter and FormatChoices use, so swapping these
// would turn *.jpg into *.jpeg in the save dialog.
constexpr std::string_view kJpegNames[] = {"jpg"sv, "jpeg"sv};
constexpr std::string_view kTiffNames[] = {"tif"sv, "tiff"sv};
constexpr std::string_view kWebpNames[] = {"webp"sv};
constexpr std::string_view kGifNames[] = {"gif"sv};
constexpr std::string_view kPgmNames[] = {"pgm"sv};

// In the enum's order, which is the open dialog's.
const PictureKindRow kKinds[] = {
    {PictureKind::Raw, "raw", "raw", NamedBy::Otherwise, kRawNames, kRawOpen, kRawWritten, "Raw levels", 6, true},
    {PictureKind::Ppm, "ppm", "PPM", NamedBy::LastThree, kPpmNames, kPpmOpen, {}, nullptr, 0, false},
    {PictureKind::Log, "log", "LOG", NamedBy::LastThree, kLogNames, kLogOpen, {}, nullptr, 0, false},
    {PictureKind::Png, "png", "PNG", NamedBy::Extension, kPngNames, {}, kPngNames, "PNG picture", 1, true},
    {PictureKind::Jpeg, "jpeg", "JPEG", NamedBy::Extension, kJpegNames, {}, kJpegNames, "JPEG picture", 5, false},
    {PictureKind::Tiff, "tiff", "TIFF", NamedBy::Extension, kTiffNames, {}, kTiffNames, "TIFF picture", 2, true},
    {PictureKind::WebP, "webp", "WebP", NamedBy::Extension, kWebpNames, {}, kWebpNames, "WebP picture", 4, true},
    {PictureKind::Gif, "gif", "GIF", NamedBy::Extension, kGifNames, {}, {}, nullptr, 0, false},
    {PictureKind::Pgm, "pgm", "PGM", NamedBy::Extension, kPgmNames, {}, kPgmNames, "PGM picture", 3, true},
};

// Changes ASCII letters only, so the result does not depend on the locale and the other bytes of
// UTF-8 names pass untouched.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The part after the last dot of the whole path, lower case; empty without a dot.
std::string LowerExtension(const std::string& path) {
    // A dot in a folder name counts too: "a.b/scan" gives "b/scan", which matches no entry of the
    // table.
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(std::string_view(path).substr(dot + 1));
}

bool Contains(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string SaveFilter(bool withRaw) {
    std::string filter;
    for (const PictureKindRow* row : WrittenKinds()) {
        if (row->kind == PictureKind::Raw && !withRaw) continue;
        if (!filter.empty()) filter += '|';
        filter += std::string(row->saveTitle) + "|*." + std::string(row->writtenAs.front());
    }
    return filter;
}

std::string OpenFilter() {
    std::string own, titles, patterns;
    for (const PictureKindRow& row : kKinds) {
        if (!row.openTitles.empty()) {
            for (std::size_t k = 0; k < row.openTitles.size(); ++k)
                own += std::string(row.openTitles[k]) + "|*." + Upper(row.extensions[k]) + "|";
            continue;
        }
        titles += (titles.empty() ? "" : ", ") + std::string(row.title);
        for (std::string_view ext : row.extensions)
            patterns += (patterns.empty() ? "*." : ";*.") + std::string(ext) + ";*." + Upper(ext);
    }
    return own + "Pictures (" + titles + ")|" + patterns + "|All Files...|*.*";
}

}  // namespace

std::span<const PictureKindRow> PictureKinds() { return kKinds; }

std::span<const PictureKindRow* const> WrittenKinds() {
    static const std::vector<const PictureKindRow*> rows = [] {
        std::vector<const PictureKindRow*> written;
        for (const PictureKindRow& row : kKinds)
            if (row.savePosition > 0) written.push_back(&row);
        std::sort(written.begin(), written.end(),
                  [](const PictureKindRow* a, const PictureKindRow* b) { return a->savePosition < b->savePosition; });
        return written;
    }();
    return rows;
}

// Indexes by the enum's value, so row n of kKinds has to describe enumerator n; a kind inserted in
// only one of them would shift the later answers.
const PictureKindRow& PictureKindOf(PictureKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// The extension is tried first, then the last three characters, which need no dot: "catalog" is
// read as LOG.
PictureKind InputKindOf(const std::string& path) {
    const std::string ext = LowerExtension(path);
    for (const PictureKindRow& row : kKinds)
        if (row.namedBy == NamedBy::Extension && Contains(row.extensions, ext)) return row.kind;
    // Shorter paths are taken whole, since size() - 3 would wrap around below zero.
    const std::string last = Lower(path.size() <= 3 ? std::string_view(path) : std::string_view(path).substr(path.size() - 3));
    for (const PictureKindRow& row : kKinds)
        if (row.namedBy == NamedBy::LastThree && Contains(row.extensions, last)) return row.kind;
    return PictureKind::Raw;
}

// There is no last-three rule here, and PPM, LOG and GIF have no written names, so "scan.gif"
// comes out as raw.
PictureKind OutputKindOf(const std::string& path) {
    const std::string ext = LowerExtension(path);
    for (const PictureKindRow& row : kKinds)
        if (Contains(row.writtenAs, ext)) return row.kind;
    return PictureKind::Raw;
}

const char* KindName(PictureKind kind) { return PictureKindOf(kind).name; }

bool IsLibraryKind(PictureKind kind) { return PictureKindOf(kind).namedBy == NamedBy::Extension; }

bool IsPictureExtension(std::string_view extension) {
    const std::string ext = Lower(extension);
    return std::any_of(std::begin(kKinds), std::end(kKinds),
                       [&](const PictureKindRow& row) { return Contains(row.extensions, ext); });
}

std::string KeptKindName(const std::string& path) {
    const PictureKind in = InputKindOf(path);
    // Past this line only PPM, LOG and GIF are left: names that are read as one of these but would
    // be written raw.
    if (OutputKindOf(path) != PictureKind::Raw || in == PictureKind::Raw) return path;
    // The extension as std::filesystem sees it: from the last dot of the last
    // part, unless that dot begins the part (a hidden file's name).
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::string_view file = std::string_view(path).substr(start);
    const std::size_t dot = file.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot > 0 && file != "..";
    // "pics/old.gif" has start 5 and dot 3, so the stem is the first 8 characters and the result
    // "pics/old.png". The name ".gif" begins with its dot, so it is kept whole and becomes
    // ".gif.png".
    const std::string stem = hasExtension ? path.substr(0, start + dot) : path;
    const PictureKind written = in == PictureKind::Gif ? PictureKind::Png : PictureKind::Raw;
    return stem + "." + std::string(PictureKindOf(written).writtenAs.front());
}

std::span<const std::string_view> FormatChoices() {
    static const std::vector<std::string_view> choices = [] {
        std::vector<std::string_view> words;
        for (const PictureKindRow* row : WrittenKinds())
            if (row->exact) words.push_back(row->writtenAs.front());
        return words;
    }();
    return choices;
}

// kGfxFilter in loader.h calls this during static initialisation; the function static makes the
// string exist by then, and the pointer stays valid because the string is const.
const char* PictureOpenFilter() {
    static const std::string filter = OpenFilter();
    return filter.c_str();
}

const char* PictureSaveFilter(bool withRaw) {
    static const std::string with = SaveFilter(true), without = SaveFilter(false);
    return (withRaw ? with : without).c_str();
}

}  // namespace ravix
