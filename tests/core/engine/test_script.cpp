// Scripts in memory and the .OMS file format, with the failures a user can
// meet when loading and saving them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_permissions.h"
#include "support/temp_dir.h"
#include "support/test_util.h"
#include "core/engine/script.h"
#include "core/workbench/script_edit.h"
#include "core/files/io_error.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override { ws_ = test::MakeWorkspace(); }

    std::string Path(const std::string& name) const { return dir_.Path(name); }
    std::string Write(const std::string& name, const Bytes& bytes) const { return dir_.Write(name, bytes); }
    static Bytes Read(const std::string& path) { return test::TempDir::Read(path); }

    // Loads into the workspace; returns the list the user would see and
    // the error text, if any.
    std::vector<std::string> Load(const std::string& path, std::string* error = nullptr) {
        std::vector<std::string> list;
        try {
            ReadScriptFile(*ws_, path, [&](const std::string& name) { list.push_back(name); });
        } catch (const std::exception& e) {
            if (error) *error = BoxTextOf(e);
            else ADD_FAILURE() << "unexpected error: " << e.what();
        }
        return list;
    }

    // Copies just the first ScriptLength entries; slots beyond that can still hold steps that were
    // removed or cleared.
    std::vector<std::uint16_t> Steps() const { return {ws_->ScriptSteps, ws_->ScriptSteps + ws_->ScriptLength}; }

    test::TempDir dir_;
    std::unique_ptr<Workspace> ws_;
};

// Builds file contents from 16-bit words, low byte first: 1000 is 0x03E8 and becomes E8 03. Bits
// above the sixteenth are dropped.
Bytes Words(std::initializer_list<unsigned> words) {
    Bytes b;
    for (unsigned w : words) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

TEST_F(ScriptFiles, RoundTrips) {
    WriteScriptFile(*ws_, Path("empty.OMS"));
    EXPECT_EQ(Read(Path("empty.OMS")), (Bytes{0x00, 0x00}));
    EXPECT_TRUE(Load(Path("empty.OMS")).empty());
    EXPECT_EQ(ws_->ScriptLength, 0);

    // Three steps give an eight-byte file: the count 3, then the indices 0, 1 and 0, two bytes
    // each. The repeated 0 shows that duplicates and order are kept.
    for (unsigned index : {0u, 1u, 0u}) ASSERT_TRUE(AppendScriptStep(*ws_, index));
    WriteScriptFile(*ws_, Path("blur.OMS"));
    EXPECT_EQ(Read(Path("blur.OMS")), (Bytes{0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}));

    // The load goes into a new workspace, so the steps compared below can only have come from the
    // file.
    auto fresh = test::MakeWorkspace();
    std::swap(ws_, fresh);
    EXPECT_EQ(Load(Path("blur.OMS")), (std::vector<std::string>{"Blur", "Laplace", "Blur"}));
    EXPECT_EQ(Steps(), (std::vector<std::uint16_t>{0, 1, 0}));
}

// Every load: what the list shows, the error, and ScriptLength matching the
// list whatever happened.
TEST_F(ScriptFiles, LoadTable) {
    const std::string pastEnd = "Versuch hinter dem Dateiende zu lesen";
    Bytes full = Words({1000});
    std::vector<std::string> fullNames;
    for (unsigned k = 0; k < 1000; ++k) {
        const unsigned index = k % 3 == 0 ? 23 : 38;
        Bytes w = Words({index});
        full.insert(full.end(), w.begin(), w.end());
        fullNames.push_back(index == 23 ? "Gaußfilter" : "Hurst Operator");
    }
    Bytes bytes2001(full.begin(), full.begin() + 2001);
    std::vector<std::string> names999(fullNames.begin(), fullNames.begin() + 999);

    struct Case {
        const char* label;
        Bytes bytes;
        std::vector<std::string> list;
        std::string error;  // empty: none
    };
    const Case cases[] = {
        {"count 2, three entries", Words({2, 0, 1, 4}), {"Blur", "Laplace"}, ""},
        {"count 3, one entry", Words({3, 5}), {"Lighten"}, pastEnd},
        {"entry 2", Words({1, 2}), {"Hextract"}, ""},
        {"entry 37", Words({1, 37}), {"RegionGrow"}, ""},
        {"entry 39", Words({3, 0, 39, 1}), {"Blur"}, "Der Index der Liste überschreitet das Maximum (39)"},
        {"entry 65535", Words({1, 65535}), {}, "Der Index der Liste überschreitet das Maximum (65535)"},
        {"count 0 with trailing bytes", Words({0, 7}), {}, ""},
        {"count 1000", full, fullNames, ""},
        {"count 1001", Words({1001, 0}), {}, "the script has 1001 steps; at most 1000 are allowed"},
        {"count 65535", Words({65535, 0}), {}, "the script has 65535 steps; at most 1000 are allowed"},
        {"0 bytes", {}, {}, pastEnd},
        {"1 byte", {0x05}, {}, pastEnd},
        {"3 bytes", {0x01, 0x00, 0x02}, {}, pastEnd},
        {"2001 bytes", bytes2001, names999, pastEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (unsigned index : {4u, 5u, 6u}) AppendScriptStep(*ws_, index);  // an old script to discard
        std::string error;
        EXPECT_EQ(Load(Write("t.OMS", c.bytes), &error), c.list);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ws_->ScriptLength, c.list.size());
    }
}

TEST_F(ScriptFiles, ErrorBoxAddsFullStop) {
    std::string error;
    Load(Write("short.OMS", Words({3, 5})), &error);
    EXPECT_EQ(ErrorBoxText(error), "Versuch hinter dem Dateiende zu lesen.");
    // A text that ends in a closing bracket is passed through without a full stop.
    EXPECT_EQ(ErrorBoxText("Der Index der Liste überschreitet das Maximum (39)"),
              "Der Index der Liste überschreitet das Maximum (39)");
}

TEST_F(ScriptFiles, LoadFromWhatIsNoScript) {
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so
    // the load has to turn it down without waiting.
    ASSERT_EQ(::mkfifo(Path("pipe.OMS").c_str(), 0600), 0);
    fs::create_directory(Path("dir.OMS"));
    for (const std::string& p : {Path("missing.OMS"), Path("pipe.OMS"), Path("dir.OMS")}) {
        SCOPED_TRACE(p);
        // Gives the failed load something to discard; otherwise a ScriptLength of 0 would prove
        // nothing.
        AppendScriptStep(*ws_, 1);
        std::string error;
        Load(p, &error);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(ws_->ScriptLength, 0);
    }
    std::string error;
    Load(Path("missing.OMS"), &error);
    EXPECT_EQ(error, "Datei nicht gefunden");
}

TEST_F(ScriptFiles, EditingInMemory) {
    for (unsigned index : {0u, 1u, 4u}) AppendScriptStep(*ws_, index);
    RemoveScriptStep(*ws_, 0);
    EXPECT_EQ(Steps(), (std::vector<std::uint16_t>{1, 4}));

    ClearScript(*ws_);
    for (unsigned index : {0u, 1u, 4u}) AppendScriptStep(*ws_, index);
    RemoveScriptStep(*ws_, 2);
    EXPECT_EQ(Steps(), (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(ws_->ScriptSteps[2], 4);  // removing the last step moves nothing
    // Two steps are left, so index 2 is just past the end even though its slot still holds the 4.
    // Both calls must be ignored.
    RemoveScriptStep(*ws_, -1);
    RemoveScriptStep(*ws_, 2);
    EXPECT_EQ(Steps(), (std::vector<std::uint16_t>{0, 1}));

    ClearScript(*ws_);
    EXPECT_EQ(ws_->ScriptLength, 0);
    EXPECT_EQ(ws_->ScriptSteps[0], 0);  // the steps themselves stay
    EXPECT_EQ(ws_->ScriptSteps[1], 1);
    // After clearing, appending starts again at slot 0 and overwrites the old step there.
    ASSERT_TRUE(AppendScriptStep(*ws_, 23));
    EXPECT_EQ(Steps(), (std::vector<std::uint16_t>{23}));
}

TEST_F(ScriptFiles, FullScriptRefusesMore) {
    for (int k = 0; k < 1000; ++k) ASSERT_TRUE(AppendScriptStep(*ws_, 5));
    EXPECT_FALSE(AppendScriptStep(*ws_, 6));
    EXPECT_EQ(ws_->ScriptLength, 1000);
    // The refused step 6 must not have replaced the last accepted one.
    EXPECT_EQ(ws_->ScriptSteps[999], 5);
    WriteScriptFile(*ws_, Path("full.OMS"));
    EXPECT_EQ(Read(Path("full.OMS")).size(), 2002u);
}

TEST_F(ScriptFiles, SaveReplacesAndLeavesNoTemporaryFile) {
    // The old file has six bytes and the new one four, so leftovers of the old contents would show
    // in the comparison.
    const std::string target = Write("s.OMS", Words({2, 7, 8}));
    AppendScriptStep(*ws_, 36);
    WriteScriptFile(*ws_, target);
    EXPECT_EQ(Read(target), Words({1, 36}));
    // The folder must hold one entry, the script itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(ScriptFiles, SaveToFullDevice) {
    struct stat st {};
    if (::stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
    AppendScriptStep(*ws_, 1);
    try {
        WriteScriptFile(*ws_, "/dev/full");
        ADD_FAILURE() << "a save to /dev/full claimed success";
    } catch (const IoError& e) {
        EXPECT_EQ(e.kind(), IoKind::DiskFull);
        EXPECT_EQ(e.BoxText(), "Zu wenig Speicherplatz");
    }
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(ws_->ScriptLength, 1);
}

TEST_F(ScriptFiles, FailedSavesChangeNothing) {
    AppendScriptStep(*ws_, 12);
    fs::create_directory(Path("dir.OMS"));
    const std::pair<std::string, std::string> cases[] = {
        {Path("no such folder/s.OMS"), "Datei nicht gefunden"},
        {Path("dir.OMS"), "Dateizugriff verweigert"},
        {"/proc/ravix-test.OMS", ""},
    };
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        try {
            WriteScriptFile(*ws_, path);
            ADD_FAILURE() << "saved";
        } catch (const IoError& e) {
            if (!text.empty()) {
                EXPECT_EQ(e.BoxText(), text);
            }
        }
    }
    EXPECT_EQ(Steps(), (std::vector<std::uint16_t>{12}));
    EXPECT_TRUE(fs::is_directory(Path("dir.OMS")));
}

TEST_F(ScriptFiles, ReadOnlyFolderKeepsOldFile) {
    const Bytes old = Words({1, 2});
    const std::string target = Write("s.OMS", old);
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec);
    AppendScriptStep(*ws_, 3);
    const bool ran = test::WithFileModesEnforced([&] {
        try {
            WriteScriptFile(*ws_, target);
            ADD_FAILURE() << "the save claimed success";
        } catch (const IoError& e) {
            EXPECT_EQ(ErrorBoxText(e), "Dateizugriff verweigert.");
        }
    });
    if (!ran) GTEST_SKIP() << "file modes cannot be enforced here";
    EXPECT_EQ(Read(target), old);
}

TEST_F(ScriptFiles, UnreadableFileGivesAccessText) {
    const std::string path = Write("locked.OMS", Words({1, 0}));
    ::chmod(path.c_str(), 0);
    std::vector<std::string> names;
    const bool ran = test::WithFileModesEnforced([&] {
        try {
            ReadScriptFile(*ws_, path, [&](const std::string& n) { names.push_back(n); });
            ADD_FAILURE() << "an unreadable file loaded";
        } catch (const IoError& e) {
            EXPECT_EQ(ErrorBoxText(e), "Dateizugriff verweigert.");
        }
    });
    if (!ran) GTEST_SKIP() << "file modes cannot be enforced here";
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(ws_->ScriptLength, 0);
}

}  // namespace
}  // namespace ravix

namespace ravix {
namespace {

// The engine's reader and writer work on plain lists of indices.
TEST(ScriptSteps, ListsRoundTripWithoutAWorkspace) {
    test::TempDir dir;
    const std::vector<std::uint16_t> steps = {0, 23, 38, 37, 1};
    WriteScriptSteps(dir.Path("s.OMS"), steps);
    EXPECT_EQ(test::TempDir::Read(dir.Path("s.OMS")),
              (Bytes{0x05, 0x00, 0x00, 0x00, 0x17, 0x00, 0x26, 0x00, 0x25, 0x00, 0x01, 0x00}));
    EXPECT_EQ(ReadScriptSteps(dir.Path("s.OMS")), steps);

    const std::vector<std::uint16_t> tooMany(kMaxScriptSteps + 1, 4);
    // The length is checked before the file is created: one step over the limit throws and leaves
    // no file behind.
    EXPECT_THROW(WriteScriptSteps(dir.Path("long.OMS"), tooMany), ScriptTooLongError);
    EXPECT_FALSE(fs::exists(dir.Path("long.OMS")));
}

TEST(ScriptSteps, StepsBeforeABadIndexAreHandedOver) {
    test::TempDir dir;
    const std::string path = dir.Write("bad.OMS", Words({3, 5, 39, 1}));
    std::vector<std::uint16_t> taken;
    // Each index is passed on as it is read, so 5 arrives before 39 throws, and the 1 after it
    // isn't delivered.
    EXPECT_THROW(ReadScriptSteps(path, [&](std::uint16_t index) { taken.push_back(index); }), ListIndexError);
    EXPECT_EQ(taken, (std::vector<std::uint16_t>{5}));
    // Without a callback the same file throws too, rather than returning a shortened list.
    EXPECT_THROW(ReadScriptSteps(path), ListIndexError);
}

}  // namespace
}  // namespace ravix
