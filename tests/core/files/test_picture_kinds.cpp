// The table of picture kinds and everything read from it: the dialogs'
// filters, the names a folder's pictures have, --format's choices and the
// name a result keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/picture_kinds.h"

namespace ravix {
namespace {

// The kinds' numeric values and the table's rows must stay in step, 0 to 8. Moving or inserting a
// kind in only one of the two fails here.
TEST(PictureKinds, TableIsInKindOrder) {
    const auto kinds = PictureKinds();
    ASSERT_EQ(kinds.size(), 9u);
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        EXPECT_EQ(static_cast<std::size_t>(kinds[k].kind), k) << kinds[k].name;
        // Addresses are compared, so the lookup has to return the table's own entry; an equal copy
        // would not pass.
        EXPECT_EQ(&PictureKindOf(kinds[k].kind), &kinds[k]);
        // Every written kind is read back under the names it is written as.
        for (std::string_view ext : kinds[k].writtenAs) {
            EXPECT_EQ(OutputKindOf("x." + std::string(ext)), kinds[k].kind) << ext;
            EXPECT_TRUE(IsPictureExtension(ext)) << ext;
        }
    }
}

TEST(PictureKinds, DialogFilters) {
    EXPECT_STREQ(PictureOpenFilter(),
                 "VGA-Files|*.VGA|RAW-Files|*.RAW|Portable Pixmap Files|*.PPM|ATRE-Logfiles|*.LOG|"
                 "Pictures (PNG, JPEG, TIFF, WebP, GIF, PGM)|*.png;*.PNG;*.jpg;*.JPG;*.jpeg;*.JPEG;*.tif;*.TIF;"
                 "*.tiff;*.TIFF;*.webp;*.WEBP;*.gif;*.GIF;*.pgm;*.PGM|All Files...|*.*");
    // The two save lists differ only in the trailing raw entry, so the five picture types keep the
    // same positions whether raw is offered or not.
    EXPECT_STREQ(PictureSaveFilter(true),
                 "PNG picture|*.png|TIFF picture|*.tif|PGM picture|*.pgm|WebP picture|*.webp|JPEG picture|*.jpg|"
                 "Raw levels|*.raw");
    EXPECT_STREQ(PictureSaveFilter(false),
                 "PNG picture|*.png|TIFF picture|*.tif|PGM picture|*.pgm|WebP picture|*.webp|JPEG picture|*.jpg");
}

TEST(PictureKinds, FormatChoicesReadBackExactly) {
    const auto choices = FormatChoices();
    EXPECT_EQ(std::vector<std::string_view>(choices.begin(), choices.end()),
              (std::vector<std::string_view>{"png", "tif", "pgm", "webp", "raw"}));
}

TEST(PictureKinds, PictureExtensions) {
    for (const char* ext : {"png", "PNG", "jpg", "Jpeg", "tif", "tiff", "webp", "gif", "pgm", "vga", "RAW", "ppm", "LOG"})
        EXPECT_TRUE(IsPictureExtension(ext)) << ext;
    // Names must match whole: "pn" and "pngx" catch a comparison that stops at the shorter length,
    // and the empty string is no picture either.
    for (const char* ext : {"", "txt", "oms", "pn", "pngx", "csv", "bmp"}) EXPECT_FALSE(IsPictureExtension(ext)) << ext;
}

// The rule `batch` had, on std::filesystem, kept here to hold the table's
// rule to it over many names.
std::string FilesystemRule(const std::string& name) {
    std::filesystem::path relative(name);
    // A name passes unchanged if its output kind is not Raw, or if it is already read as Raw, as
    // a.raw is. Otherwise its last extension is replaced: a.gif becomes a.png and SCAN.PPM becomes
    // SCAN.raw.
    if (OutputKindOf(name) != PictureKind::Raw || InputKindOf(name) == PictureKind::Raw) return name;
    // A leading dot starts no extension, and dots in directories do not count, so .log becomes
    // .log.raw and d.x/catalog becomes d.x/catalog.raw.
    return relative.replace_extension(InputKindOf(name) == PictureKind::Gif ? ".png" : ".raw").string();
}

TEST(PictureKinds, KeptKindName) {
    struct Case {
        const char* name;
        const char* kept;
    };
    for (const Case& c : {
             Case{"a.png", "a.png"},
             Case{"a.JPEG", "a.JPEG"},
             Case{"a.Tif", "a.Tif"},
             Case{"a.webp", "a.webp"},
             Case{"a.pgm", "a.pgm"},
             Case{"a.VGA", "a.VGA"},
             Case{"a.raw", "a.raw"},
             Case{"notes.txt", "notes.txt"},
             Case{"a.gif", "a.png"},
             Case{"sub/a.GIF", "sub/a.png"},
             Case{"SCAN.PPM", "SCAN.raw"},
             Case{"pict.log", "pict.raw"},
             Case{"catalog", "catalog.raw"},
             Case{"a.b.log", "a.b.raw"},
             Case{".log", ".log.raw"},
             Case{"d.x/catalog", "d.x/catalog.raw"},
             Case{"PICT.XLOG", "PICT.raw"},
         }) {
        EXPECT_EQ(KeptKindName(c.name), c.kept) << c.name;
        // With the line above, this also holds the filesystem version to the hand-written names,
        // so neither rule can drift alone.
        EXPECT_EQ(KeptKindName(c.name), FilesystemRule(c.name)) << c.name;
    }
}

}  // namespace
}  // namespace ravix
