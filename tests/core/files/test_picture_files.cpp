// The one way the front ends read a picture with the user's message, and
// the one way they write one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "core/files/io_error.h"
#include "core/files/loader.h"

namespace ravix {
namespace {

// The levels wrap at 256: at (39, 29) the sum is 273 + 87 = 360, stored as 104. Different steps
// for x and y make a picture with its sides swapped compare unequal.
Picture Ramp(int width, int height) {
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.at(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) & 255);
    return p;
}

TEST(PictureFiles, ReadForUserGivesThePictureOrTheMessage) {
    test::TempDir dir;
    const Picture ramp = Ramp(40, 30);
    std::string raw(64000, '\x11');
    struct Case {
        const char* label;
        std::string path;
        std::string message;  // empty: read
    };
    const Case cases[] = {
        {"png", dir.Write("r.png", EncodePicture(ramp, PictureKind::Png)), ""},
        {"raw", dir.Write("r.VGA", raw), ""},
        {"missing dump", dir.Path("none.VGA"), "the file does not exist"},
        {"short dump", dir.Write("s.VGA", "x"),
         "the file is too small: a raw picture holds at least 64000 bytes (320 x 200)"},
        {"short ppm", dir.Write("s.PPM", "x"),
         "the file is too small: a PPM picture holds at least 76814 bytes (14 + 320 x 240)"},
        {"not a png", dir.Write("t.png", "hello"), "the content is not a PNG picture"},
        {"missing png", dir.Path("none.png"), "the file does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PictureOrMessage read = ReadPictureForUser(c.path);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.picture.has_value(), c.message.empty());
    }
    EXPECT_EQ(*ReadPictureForUser(cases[0].path).picture, ramp);
    EXPECT_EQ(ReadPictureForUser(cases[1].path).picture->width(), 320);
}

// One table of English reasons for the command line and Python; the
// workbench's box keeps the platform's German text of the same error.
TEST(FailureReasons, EnglishForUsersGermanForTheBox) {
    test::TempDir dir;
    const std::string file = dir.Write("f.OMS", "x");
    const std::string fifo = dir.Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        int err;
        std::string path;
        FileRole role;
        std::string reason, box;
    };
    const Case cases[] = {
        {ENOENT, dir.Path("none"), FileRole::Script, "the file does not exist", "Datei nicht gefunden."},
        {ENOTDIR, file + "/x", FileRole::Picture, "a folder in the path is a file", "Datei nicht gefunden."},
        {EACCES, file, FileRole::Picture, "the file may not be read (permission denied)", "Dateizugriff verweigert."},
        {EACCES, dir.path(), FileRole::Palette, "it is a folder, not a palette file", "Dateizugriff verweigert."},
        {EACCES, "/dev/null", FileRole::Script, "it is a device, not a script file", "Dateizugriff verweigert."},
        {EACCES, fifo, FileRole::Picture, "it is a pipe or socket, not a picture file", "Dateizugriff verweigert."},
        {ELOOP, file, FileRole::Picture, "the path is a loop of symbolic links", "E/A-Fehler " + std::to_string(ELOOP) + "."},
        {ENAMETOOLONG, file, FileRole::Picture, "the name is too long", "Ungültiger Dateiname."},
        {EMFILE, file, FileRole::Picture, "too many files are open", "Zu viele geöffnete Dateien."},
        {EIO, file, FileRole::Picture, "the file cannot be read (Input/output error)", "E/A-Fehler 5."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(ReadFailureReason(c.path, c.err, c.role), c.reason);
        const IoError e = IoErrorFromErrno(c.err);
        EXPECT_EQ(FailureReason(e, c.path, c.role), c.reason);
        EXPECT_EQ(ErrorBoxText(e), c.box);
    }
    const IoError cut(IoKind::ReadPastEnd, 100);
    EXPECT_STREQ(cut.what(), "the file is cut short");
    EXPECT_EQ(ErrorBoxText(cut), "Versuch hinter dem Dateiende zu lesen.");
    const IoError full = IoErrorFromWriteErrno(ENOSPC);
    EXPECT_STREQ(full.what(), "cannot write: No space left on device");
    EXPECT_EQ(ErrorBoxText(full), "Zu wenig Speicherplatz.");
    const IoError overFolder = IoErrorFromWriteErrno(EISDIR);
    EXPECT_STREQ(overFolder.what(), "cannot write: Is a directory");
    EXPECT_EQ(ErrorBoxText(overFolder), "Dateizugriff verweigert.");
    EXPECT_EQ(KeptRowsFailureReason("o.pgm", ENOSPC),
              "cannot write the rows kept for a later sweep of o.pgm: No space left on device");
    const ListIndexError index(39);
    EXPECT_STREQ(index.what(), "filter 39 is not in the catalogue");
    EXPECT_EQ(ErrorBoxText(index), "Der Index der Liste überschreitet das Maximum (39)");
    // The errno value goes with the reason, for Python's OSError subclasses.
    EXPECT_EQ(ReadPictureForUser(dir.Path("none.VGA")).err, ENOENT);
    EXPECT_EQ(ReadPictureForUser(dir.Path("none.png")).err, ENOENT);
}

TEST(PictureFiles, WriteByTheNamesKind) {
    test::TempDir dir;
    const Picture ramp = Ramp(33, 17);
    // The last two names have no picture suffix of their own and come out as plain samples;
    // "w.TIF" checks that case does not matter.
    for (const char* name : {"w.png", "w.TIF", "w.pgm", "w.webp", "w.raw", "w.dat"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.Path(name);
        ASSERT_EQ(WritePictureFile(path, ramp), 0);
        EXPECT_EQ(test::TempDir::Read(path), EncodePicture(ramp, OutputKindOf(path)));
    }
    EXPECT_EQ(*ReadPictureForUser(dir.Path("w.pgm")).picture, ramp);

    // A kind given beside the name wins over the name's.
    ASSERT_EQ(WritePictureFile(dir.Path("typed"), ramp, PictureKind::Tiff), 0);
    EXPECT_EQ(test::TempDir::Read(dir.Path("typed")), EncodePicture(ramp, PictureKind::Tiff));

    // Failures of the system come back as errno values and are not thrown. A folder as target
    // gives EISDIR, which the front ends see as denied access.
    EXPECT_EQ(WritePictureFile(dir.path(), ramp), EISDIR);
    EXPECT_EQ(IoErrorFromWriteErrno(EISDIR).kind(), IoKind::AccessDenied);
    EXPECT_EQ(WritePictureFile(dir.Path("no/such/folder.png"), ramp), ENOENT);
}

TEST(PictureFiles, WebpTooWideIsRefusedBeforeWriting) {
    test::TempDir dir;
    // The width is one more than WebP can hold. The refusal is an exception raised before the file
    // is created, so no empty or partial file stays behind; the same picture is fine as PNG.
    const Picture wide(16384, 16);
    const std::string path = dir.Path("wide.webp");
    ASSERT_TRUE(WriteSizeProblem(path, wide));
    EXPECT_EQ(*WriteSizeProblem(path, wide), "a WebP picture is at most 16383 x 16383 pixels; this one is 16384 x 16");
    EXPECT_FALSE(WriteSizeProblem(dir.Path("wide.png"), wide));
    EXPECT_THROW(WritePictureFile(path, wide), PictureFormatError);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace ravix
