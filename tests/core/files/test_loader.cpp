// Picture file loading: kinds, size checks, the ATRE text rules and files
// that are not pictures at all.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/file_permissions.h"
#include "support/temp_dir.h"
#include "support/test_util.h"
#include "core/files/io_error.h"
#include "core/files/loader.h"
#include "core/workbench/picture_load.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::At;
using test::TempDir;

constexpr std::uint8_t kOld = 0x5A;  // what LoadedPicture holds before a load

// The grey of a log character, written out from its definition.
int Grey(unsigned char c) { return 255 - ((4 * c) % 256); }

// The count takes in "." and ".." and the descriptor that opendir holds itself, so it means
// something only beside another call's count. Where /proc cannot be opened it is 0 both times.
int OpenFdCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// The term i / 320 keeps rows of 320 bytes apart. Without it byte 1280, the start of row 4, would
// be 8960 mod 256 = 0 and row 4 would repeat row 0; with it that byte is 4, so a load from a wrong
// row shows.
std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 320) & 255);
    return s;
}

std::string Line(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// The end goes after the last line too, so a joined text never stops in the middle of a line; no
// lines give an empty text.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string s;
    for (const auto& l : lines) s += l + end;
    return s;
}

using Expect = std::function<int(int x, int y)>;

// A LOG picture whose rows 0.. show `rows`; the rest of the 80 x 60 corner
// is 255 and everything outside it 0.
Expect LogRows(std::vector<std::string> rows) {
    // The rows are captured by value, as callers pass temporaries that are gone when the function
    // runs. A '@' is 255 like an empty cell (4 * 64 is 256, which leaves 0), so tests need other
    // characters to see where text stops.
    return [rows](int x, int y) {
        if (x >= 80 || y >= 60) return 0;
        // The row number is tested first because rows[y] must not be touched beyond the list; a
        // row shorter than 80 characters falls through to 255 for its remaining cells.
        if (y < static_cast<int>(rows.size()) && x < static_cast<int>(rows[y].size()))
            return Grey(static_cast<unsigned char>(rows[y][x]));
        return 255;
    };
}

// The expected pixel is a byte of the file times `factor`, cut to 8 bits: a dump uses offset 0 and
// factor 1, a PPM offset 14 and factor 4, so a sample of 64 becomes 256 and then 0. The bytes must
// reach to the end of the picture, as nothing is checked here.
Expect RawFrom(std::string bytes, std::size_t offset, int factor) {
    return [bytes, offset, factor](int x, int y) {
        return (static_cast<unsigned char>(bytes[offset + y * kWidth + x]) * factor) % 256;
    };
}

// The name matters as much as the bytes, since its ending picks the reader. An empty `expect`
// marks a refused file, for which the test wants the earlier picture back.
struct LoadCase {
    const char* label;
    const char* name;
    std::string bytes;
    LoadOutcome outcome;
    Expect expect;  // for LoadOutcome::Loaded
};

// The table pairs sizes on both sides of a limit (63999 and 64000 bytes, 76813 and 76814) and
// gives equal bytes different names, so it pins the size rule and the choice of reader separately.
std::vector<LoadCase> Cases() {
    const std::string raw64000 = Pattern(64000);
    const std::string raw70000 = Pattern(70000);
    std::string ppm = "garbage-header" + Pattern(76814 - 14);  // 14 bytes never looked at
    for (int i = 0; i < 256; ++i) ppm[14 + i] = static_cast<char>(i);  // row 0: samples 0..255

    const std::string l1 = Line('A', 40) + Line('@', 40);
    const std::string l2 = Line('~', 80);
    const std::string l3 = Line('0', 80);
    std::vector<std::string> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(Line(static_cast<char>('A' + i), 80));
    std::string binary;
    // These are the codes 176 to 255, all above 127, so a reader that took characters as signed
    // numbers would get other greys than the table expects.
    for (int i = 0; i < 80; ++i) binary += static_cast<char>(176 + i);
    const std::string zeros = Line('A', 30) + std::string(20, '\0') + Line('A', 30);
    // Ten times 20 letters and a line feed make 210 characters without one carriage return. They
    // count as one line cut at 80, with line feeds as characters in columns 20, 41 and 62.
    const std::string lfOnly = Join(std::vector<std::string>(10, "ABCDEFGHIJKLMNOPQRST"), "\n");

    // Together the LOG rows fix the line rule: fewer than 79 characters are passed over, 79 or 80
    // are used, and longer lines are cut at 80. An empty line therefore takes no picture row, and
    // text before code 26 counts without a line end.
    return {
        {"raw 63999 bytes", "P.VGA", Pattern(63999), LoadOutcome::RawTooSmall, {}},
        {"raw 64000 bytes", "P.VGA", raw64000, LoadOutcome::Loaded, RawFrom(raw64000, 0, 1)},
        {"raw 70000 bytes: first 64000", "P.RAW", raw70000, LoadOutcome::Loaded, RawFrom(raw70000, 0, 1)},
        {"raw any name", "PICT", raw64000, LoadOutcome::Loaded, RawFrom(raw64000, 0, 1)},
        {"SCAN.LOG.BAK is raw", "SCAN.LOG.BAK", raw64000, LoadOutcome::Loaded, RawFrom(raw64000, 0, 1)},
        {"empty raw", "E.VGA", "", LoadOutcome::RawTooSmall, {}},
        {"PPM 76813 bytes", "P.PPM", ppm.substr(0, 76813), LoadOutcome::PpmTooSmall, {}},
        {"PPM 70000 bytes is no raw", "P.PPM", raw70000, LoadOutcome::PpmTooSmall, {}},
        {"PPM 76814 bytes", "P.PPM", ppm, LoadOutcome::Loaded, RawFrom(ppm, 14, 4)},
        {"SCAN.ppm is PPM", "SCAN.ppm", ppm, LoadOutcome::Loaded, RawFrom(ppm, 14, 4)},
        {"empty PPM", "E.PPM", "", LoadOutcome::PpmTooSmall, {}},
        {"LOG @ A and 78 blanks", "A.LOG", "@A" + Line(' ', 78) + "\r\n", LoadOutcome::Loaded,
         LogRows({"@A" + Line(' ', 78)})},
        {"LOG alternating empty lines", "B.LOG", Join({l1, "", l2, "", l3}, "\r\n"), LoadOutcome::Loaded,
         LogRows({l1, l2, l3})},
        {"LOG alternating, leading empty line", "C.LOG", Join({"", l1, "", l2, "", l3}, "\r\n"),
         LoadOutcome::Loaded, LogRows({l1, l2, l3})},
        {"LOG 10 lines", "D.LOG", Join(ten, "\r\n"), LoadOutcome::Loaded, LogRows(ten)},
        {"LOG line feeds alone", "E.LOG", lfOnly, LoadOutcome::Loaded, LogRows({lfOnly.substr(0, 80)})},
        {"LOG code 26 ends the text", "F.LOG", l1 + "\r\n" + l2 + "\x1A" + l3 + "\r\n" + l3 + "\r\n",
         LoadOutcome::Loaded, LogRows({l1, l2})},
        {"LOG binary bytes", "G.LOG", binary + "\r\n", LoadOutcome::Loaded, LogRows({binary})},
        {"LOG zero bytes are characters", "H.LOG", zeros + "\r\n", LoadOutcome::Loaded, LogRows({zeros})},
        {"LOG 79 used, 78 passed over", "I.LOG", Join({Line('B', 79), Line('C', 78), l2}, "\r\n"),
         LoadOutcome::Loaded, LogRows({Line('B', 79), l2})},
        {"LOG long lines cut at 80", "J.LOG", Join({Line('0', 80) + Line('~', 100), l1}, "\r\n"),
         LoadOutcome::Loaded, LogRows({l3, l1})},
        {"LOG by the last three letters", "PICT.xlog", Join({l2}, "\r\n"), LoadOutcome::Loaded, LogRows({l2})},
        {"empty LOG", "E.LOG", "", LoadOutcome::Loaded, LogRows({})},
    };
}

// Each load starts from a workspace that already holds a picture. A file of the wrong size must
// leave both its pixels and its flag alone, which is why the flag is expected to be true for
// refused files as well.
TEST(Loader, CaseTable) {
    TempDir dir;
    for (const LoadCase& c : Cases()) {
        SCOPED_TRACE(c.label);
        auto ws = test::MakeWorkspace();
        ws->LoadedPicture.fill(kOld);
        ws->PictureLoaded = true;
        const std::string path = dir.Write(c.name, c.bytes);
        ASSERT_EQ(LoadPictureFile(*ws, path), c.outcome);
        EXPECT_TRUE(ws->PictureLoaded);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int want = c.expect ? c.expect(x, y) : kOld;
                // The counter goes up only for a wrong pixel, because it stands behind the
                // comparison. The first three are reported one by one and the rest only counted,
                // so a wholly wrong picture does not print thousands of lines.
                if (At(ws->LoadedPicture, x, y) != want && wrong++ < 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(At(ws->LoadedPicture, x, y))
                                  << ", expected " << want;
            }
        EXPECT_EQ(wrong, 0);
        fs::remove(path);
    }
}

// The values here are written as plain numbers and not taken from Grey or RawFrom, so a mistake
// shared by those helpers and the loader would still show.
TEST(Loader, NumbersOfTheText) {
    TempDir dir;
    auto ws = test::MakeWorkspace();
    std::string ppm(76814, '\0');
    ppm[14 + 0] = 63;
    ppm[14 + 1] = 64;
    // 255 * 4 is 1020, which leaves 252, the same grey as sample 63 gives: the upper two bits of a
    // sample have no effect.
    ppm[14 + 2] = static_cast<char>(255);
    ppm[14 + 3] = 65;
    ASSERT_EQ(LoadPictureFile(*ws, dir.Write("N.PPM", ppm)), LoadOutcome::Loaded);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 0), 252);
    EXPECT_EQ(At(ws->LoadedPicture, 1, 0), 0);
    EXPECT_EQ(At(ws->LoadedPicture, 2, 0), 252);
    EXPECT_EQ(At(ws->LoadedPicture, 3, 0), 4);

    // '@' gives 255, 'A' gives 255 - (260 mod 256) = 251 and a blank 255 - 128 = 127. Column 80
    // and row 60 are the first outside the text corner and must be 0, not 255.
    ASSERT_EQ(LoadPictureFile(*ws, dir.Write("N.LOG", "@A" + Line(' ', 78) + "\r\n")), LoadOutcome::Loaded);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 0), 255);
    EXPECT_EQ(At(ws->LoadedPicture, 1, 0), 251);
    EXPECT_EQ(At(ws->LoadedPicture, 79, 0), 127);
    EXPECT_EQ(At(ws->LoadedPicture, 80, 0), 0);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 59), 255);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 60), 0);

    // Line feeds without a carriage return are characters of one long line.
    ASSERT_EQ(LoadPictureFile(*ws, dir.Write("L.LOG", Join(std::vector<std::string>(4, Line('@', 20)), "\n"))),
              LoadOutcome::Loaded);
    // Column 20 holds the first line feed, code 10, so its grey is 255 - 40 = 215. The 84
    // characters fill row 0 only, and row 1 keeps the empty value.
    EXPECT_EQ(At(ws->LoadedPicture, 20, 0), 215);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 1), 255);

    // Codes 64 apart share a grey, because 4 * 64 is a full 256: 32 and 96 both give 127, and 63
    // and 127 both give 3.
    const std::pair<unsigned, int> table[] = {{64, 255}, {65, 251}, {66, 247}, {95, 131}, {32, 127}, {48, 63},
                                              {96, 127}, {97, 123}, {126, 7},  {127, 3},  {63, 3},   {0, 255}};
    for (auto [code, grey] : table) EXPECT_EQ(LogCharGrey(code), grey) << "code " << code;
}

TEST(Loader, Messages) {
    EXPECT_EQ(MessageFor(LoadOutcome::Loaded).kind, MessageKind::None);
    EXPECT_EQ(MessageFor(LoadOutcome::OpenFailed).kind, MessageKind::Warning);
    EXPECT_STREQ(MessageFor(LoadOutcome::OpenFailed).text, "Error occured - open");
    EXPECT_EQ(MessageFor(LoadOutcome::PpmTooSmall).kind, MessageKind::Error);
    EXPECT_STREQ(MessageFor(LoadOutcome::PpmTooSmall).text,
                 "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*240+14 >= 76814 bytes");
    EXPECT_EQ(MessageFor(LoadOutcome::RawTooSmall).kind, MessageKind::Error);
    EXPECT_STREQ(MessageFor(LoadOutcome::RawTooSmall).text,
                 "Incorrect file size\r\nFile too small\r\n\r\nSize supported : 320*200 >= 64000 bytes");
}

// Nothing that is not a readable regular file may hang or crash a load: it
// is a file that cannot be opened, and no descriptor is left behind.
TEST(Loader, FilesThatAreNoPictures) {
    TempDir dir;
    fs::create_directory(dir.path() + "/dir.VGA");
    fs::create_directory(dir.path() + "/dir.LOG");
    // The pipes have no writer and /dev/zero has no end, so a load that waited for data or read to
    // the end would hang. The two links check that the target's type decides, not the link's name.
    const std::vector<std::string> paths = {
        dir.path() + "/dir.VGA", dir.path() + "/dir.LOG", dir.path() + "/pipe.VGA", dir.path() + "/pipe.LOG",
        dir.path() + "/pipe.PPM", dir.path() + "/missing.VGA", dir.path() + "/missing.LOG",
        dir.path() + "/zero.LOG", dir.path() + "/full.PPM", "/dev/zero", "/dev/null"};
    for (const char* fifo : {"/pipe.VGA", "/pipe.LOG", "/pipe.PPM"})
        ASSERT_EQ(::mkfifo((dir.path() + fifo).c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir.path() + "/zero.LOG").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/full", (dir.path() + "/full.PPM").c_str()), 0);
    // The count is taken once everything is set up and before the first load, so a descriptor left
    // open by one of the loads below makes the final comparison fail.
    const int fds = OpenFdCount();
    for (const std::string& p : paths) {
        SCOPED_TRACE(p);
        auto ws = test::MakeWorkspace();
        ws->LoadedPicture.fill(kOld);
        ws->PictureLoaded = true;
        EXPECT_EQ(LoadPictureFile(*ws, p), LoadOutcome::OpenFailed);
        // A failed open clears the flag although the pixels stay, whereas a file of the wrong size
        // leaves the flag set.
        EXPECT_FALSE(ws->PictureLoaded);
        EXPECT_EQ(ws->LoadedPicture[0], kOld);
        EXPECT_EQ(ws->LoadedPicture[kPixels - 1], kOld);
    }
    auto ws = test::MakeWorkspace();
    // These two files do open and are refused only for their size, so the descriptor count below
    // covers that way out too.
    EXPECT_EQ(LoadPictureFile(*ws, dir.Write("small.PPM", "x")), LoadOutcome::PpmTooSmall);
    EXPECT_EQ(LoadPictureFile(*ws, dir.Write("small.VGA", "x")), LoadOutcome::RawTooSmall);
    EXPECT_EQ(OpenFdCount(), fds);
}

TEST(Loader, NonAsciiPathWithBlanks) {
    TempDir dir;
    auto ws = test::MakeWorkspace();
    const std::string raw = Pattern(64000);
    ASSERT_EQ(LoadPictureFile(*ws, dir.Write("Bild mit Ümlaut ß.VGA", raw)), LoadOutcome::Loaded);
    EXPECT_EQ(ws->LoadedPicture[12345], static_cast<std::uint8_t>(raw[12345]));
    // The one line has no line end and the suffix is in lower case, yet the text is read: '~' is
    // code 126, 504 mod 256 is 248, and 255 - 248 is 7.
    ASSERT_EQ(LoadPictureFile(*ws, dir.Write("Prüfbild ä ö.log", Line('~', 80))), LoadOutcome::Loaded);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 0), 7);
}

TEST(Loader, PermissionDenied) {
    TempDir dir;
    const std::string p = dir.Write("locked.VGA", Pattern(64000));
    ::chmod(p.c_str(), 0);
    auto ws = test::MakeWorkspace();
    ws->PictureLoaded = true;
    ws->LoadedPicture.fill(kOld);
    // Mode 0 does not stop a privileged user, so the check runs only where the helper can have
    // modes enforced. Its result tells whether the body ran; if not, the test is skipped and not
    // passed.
    const bool ran = test::WithFileModesEnforced([&] {
        EXPECT_EQ(LoadPictureFile(*ws, p), LoadOutcome::OpenFailed);
        EXPECT_FALSE(ws->PictureLoaded);
        EXPECT_EQ(ws->LoadedPicture[0], kOld);
    });
    if (!ran) GTEST_SKIP() << "file modes cannot be enforced here";
}

// A read that fails after the open must not leave half a picture behind:
// the old picture and the flag both survive.
TEST(Loader, ReadErrorKeepsThePicture) {
    int probe = ::open("/proc/self/mem", O_RDONLY);
    if (probe < 0) GTEST_SKIP() << "no /proc/self/mem";
    ::close(probe);
    TempDir dir;
    const std::string link = dir.path() + "/mem.LOG";  // reading it at offset 0 fails with EIO
    ASSERT_EQ(::symlink("/proc/self/mem", link.c_str()), 0);
    auto ws = test::MakeWorkspace();
    ws->LoadedPicture.fill(kOld);
    ws->PictureLoaded = true;
    const int fds = OpenFdCount();
    try {
        LoadPictureFile(*ws, link);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.BoxText(), "E/A-Fehler " + std::to_string(EIO));
    }
    EXPECT_TRUE(ws->PictureLoaded);
    EXPECT_EQ(ws->LoadedPicture[0], kOld);
    EXPECT_EQ(ws->LoadedPicture[kPixels - 1], kOld);
    EXPECT_EQ(OpenFdCount(), fds);
}

// A log of 50 MB without a line end: only the first 80 characters count,
// and the reader must not hold the line in memory.
TEST(Loader, HugeLogLineInBoundedMemory) {
    TempDir dir;
    const std::string path = dir.path() + "/huge.LOG";
    {
        // The inner block closes the stream before the load, so the file is complete on disk, and
        // it also frees the 1 MB chunk before memory is measured.
        std::ofstream out(path, std::ios::binary);
        const std::string chunk(1 << 20, 'A');
        for (int i = 0; i < 50; ++i) out << chunk;
    }
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    auto ws = test::MakeWorkspace();
    ASSERT_EQ(LoadPictureFile(*ws, path), LoadOutcome::Loaded);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is a peak in kilobytes that never falls, so the difference is what the load and
    // its workspace added. The limit of 16 MB lies well under the 50 MB line, which a reader
    // holding the whole line would exceed.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes more at the peak";
    EXPECT_EQ(At(ws->LoadedPicture, 0, 0), 251);
    EXPECT_EQ(At(ws->LoadedPicture, 79, 0), 251);
    EXPECT_EQ(At(ws->LoadedPicture, 0, 1), 255);
    EXPECT_EQ(At(ws->LoadedPicture, 79, 59), 255);
    EXPECT_EQ(At(ws->LoadedPicture, 80, 0), 0);
}

// A path within the limit comes back unchanged; a longer one loses whole leading folders behind
// "...\". The file name itself is never cut, so the result may be longer than the limit: 4 + 43 =
// 47 characters for a limit of 45.
TEST(Loader, ShortenPath) {
    const std::string p45 = "C:\\" + Line('x', 42);
    EXPECT_EQ(ShortenPath(p45, 45), p45);
    const std::string name43 = Line('y', 43);
    EXPECT_EQ(ShortenPath("C:\\" + name43, 45), "...\\" + name43);
    // The path has 50 characters. Dropping "C:\Programme\" leaves 37, and with the 4 of "...\"
    // that is 41, so no further folder has to go.
    EXPECT_EQ(ShortenPath("C:\\Programme\\Ravix\\Bilder\\Urlaub\\Sommer\\strand.VGA", 45),
              "...\\Ravix\\Bilder\\Urlaub\\Sommer\\strand.VGA");
    const std::string name50 = Line('z', 50);
    EXPECT_EQ(ShortenPath(name50, 45), "...\\" + name50);
    EXPECT_EQ(ShortenPath("C:\\dir\\" + name50, 45), "...\\" + name50);
    // Characters, not bytes: 45 letters with umlauts stay as they are.
    std::string umlauts;
    for (int i = 0; i < 45; ++i) umlauts += "ä";
    EXPECT_EQ(ShortenPath(umlauts, 45), umlauts);
}

// Only the letters a to z change. The umlaut and the sharp s keep their bytes, so the text does
// not change its length.
TEST(Loader, UpperCaseText) {
    EXPECT_EQ(UpperCaseText("pict.ppm äß-xlog"), "PICT.PPM äß-XLOG");
}

}  // namespace
}  // namespace ravix
