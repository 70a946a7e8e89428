// What ravix-cli takes from the library beside the pictures: the filter's
// page, the thread limit, the system's words, the region's text and
// problem, and files written whole or not at all, with the temporary files
// of ended writers and of a signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine/passes.h"
#include "core/engine/region.h"
#include "core/files/io_error.h"
#include "core/workbench/filter_help.h"
#include "ravix/ravix.h"
#include "support/temp_dir.h"

namespace {

namespace api = ravix::api;
namespace fs = std::filesystem;
using ravix::test::TempDir;

std::string Text(const std::string& path) {
    const ravix::test::Bytes bytes = TempDir::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

// The names in the folder, the writer's temporary files among them.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

api::Error ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const api::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return api::Error("");
}

TEST(LibraryTexts, TheFiltersPageIsDescribes) {
    for (unsigned index = 0; index < api::FilterCount(); ++index)
        EXPECT_EQ(api::FilterHelpText(index), ravix::FilterDescriptionText(index)) << index;
    const std::string gauss = api::FilterHelpText(api::FindFilter("Gaußfilter").index);
    EXPECT_EQ(gauss.substr(0, gauss.find('\n')), "Gaußfilter (filter 23; tree: Smoothing > Gaussian Blur)");
    EXPECT_EQ(gauss.back(), '\n');

    const api::Error beyond = ErrorOf([] { api::FilterHelpText(api::FilterCount()); });
    EXPECT_STREQ(beyond.what(), ErrorOf([] { api::FilterAt(api::FilterCount()); }).what());
    EXPECT_EQ(beyond.kind(), api::Error::Kind::Value);
}

TEST(LibraryTexts, TheSystemsWordsAreEnglish) {
    EXPECT_EQ(api::SystemErrorText(ENOSPC), "No space left on device");
    EXPECT_EQ(api::SystemErrorText(ENOENT), "No such file or directory");
    for (int err : {EACCES, EISDIR, EFBIG, 0, 99999}) EXPECT_EQ(api::SystemErrorText(err), ravix::SystemErrorText(err));
}

TEST(LibraryThreads, TheLimitHoldsForLaterCalls) {
    const int before = api::ThreadLimit();
    api::SetThreadLimit(3);
    EXPECT_EQ(api::ThreadLimit(), 3);
    // Every core, as the core's own copy counts them.
    api::SetThreadLimit(0);
    const int coreBefore = ravix::ThreadCount();
    ravix::SetThreadCount(0);
    EXPECT_EQ(api::ThreadLimit(), ravix::ThreadCount());
    ravix::SetThreadCount(coreBefore);

    api::SetThreadLimit(2);
    const api::Error negative = ErrorOf([] { api::SetThreadLimit(-1); });
    EXPECT_STREQ(negative.what(), "the thread limit is -1; it is 0 (every core) or more");
    EXPECT_EQ(negative.kind(), api::Error::Kind::Value);
    EXPECT_EQ(api::ThreadLimit(), 2);
    api::SetThreadLimit(before);
}

TEST(LibraryRegions, TheTextAndTheProblemAreTheOption) {
    for (const char* text : {"120,80,40,30", "0,0,1,1", "-5,3,10,10", "1,2,3", "1,2,3,4,", " 1,2,3,4", "1;2;3;4", "",
                             "9999999999,0,1,1"}) {
        SCOPED_TRACE(text);
        const std::optional<ravix::Region> core = ravix::RegionFromText(text);
        const std::optional<api::Region> region = api::RegionFromText(text);
        ASSERT_EQ(region.has_value(), core.has_value());
        if (core) EXPECT_EQ(std::tie(region->x, region->y, region->width, region->height),
                            std::tie(core->x, core->y, core->width, core->height));
    }
    const api::Picture picture(320, 200);
    for (const api::Region r : {api::Region{300, 0, 40, 10}, api::Region{0, 0, 0, 5}, api::Region{400, 0, 5, 5},
                                api::Region{10, 10, 310, 190}, api::Region{-1, 0, 5, 5}}) {
        SCOPED_TRACE(r.x);
        const std::optional<std::string> problem = api::RegionProblem(r, 320, 200);
        EXPECT_EQ(problem, ravix::RegionProblem({r.x, r.y, r.width, r.height}, 320, 200));
        if (problem) EXPECT_EQ(*problem, ErrorOf([&] { api::StatisticsOf(picture, r); }).what());
        else EXPECT_NO_THROW(api::StatisticsOf(picture, r));
    }
    EXPECT_EQ(*api::RegionProblem({300, 0, 40, 10}, 320, 200),
              "the region 300,0 40x10 reaches outside the picture, which is 320 x 200: it must lie within x 0..319, y 0..199");
    EXPECT_FALSE(api::RegionProblem({0, 0, 40000, 1}, 1LL << 20, 16));
}

TEST(LibraryWrites, ASizeProblemIsWhatEncodingRefuses) {
    struct Case {
        const char* kind;
        int width, height;
        bool refused;
    };
    for (const Case c : {Case{"webp", 16384, 16, true}, Case{".WebP", 16, 16384, true}, Case{"webp", 16383, 16383, false},
                         Case{"png", 32768, 8192, false}, Case{"tif", 16, 16, false}, Case{"gif", 320, 200, true},
                         Case{"ppm", 320, 200, true}}) {
        SCOPED_TRACE(c.kind + std::string(" ") + std::to_string(c.width));
        const std::optional<std::string> problem = api::EncodeSizeProblem(c.kind, c.width, c.height);
        ASSERT_EQ(problem.has_value(), c.refused);
        if (!c.refused || static_cast<long long>(c.width) * c.height > (1 << 20)) continue;
        const api::Picture picture(c.width, c.height);
        EXPECT_EQ(*problem, ErrorOf([&] { api::EncodePicture(picture, c.kind); }).what());
    }
    EXPECT_EQ(*api::EncodeSizeProblem("webp", 16384, 16), "a WebP picture is at most 16383 x 16383 pixels; this one is 16384 x 16");
    EXPECT_EQ(*api::EncodeSizeProblem("gif", 320, 200), "GIF pictures are read, not written");
    EXPECT_STREQ(ErrorOf([] { api::EncodeSizeProblem("bmp", 16, 16); }).what(),
                 ErrorOf([] { api::EncodePicture(api::Picture(16, 16), "bmp"); }).what());
}

TEST(LibraryWrites, AFileIsReplacedOnlyByAWholeOne) {
    TempDir dir;
    const std::string path = dir.Write("out.raw", std::string("old"));
    std::string seen;
    api::WriteOptions options;
    options.beforeReplace = [&](const std::string& temporary) {
        // Complete beside it, the old file still in place, and held by its
        // writer: no one removes it as a leftover.
        EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(dir.path()));
        EXPECT_EQ(fs::path(temporary).filename().string().rfind(".ravix-" + std::to_string(::getpid()) + "-", 0), 0u);
        EXPECT_EQ(Text(temporary), "new bytes");
        EXPECT_EQ(Text(path), "old");
        EXPECT_EQ(api::RemoveLeftoverTemporaryFiles(dir.path()), 0);
        seen = temporary;
    };
    api::WriteFile(path, "new bytes", 9, options);
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(Text(path), "new bytes");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.raw"});
}

TEST(LibraryWrites, AFailedWriteNamesTheFileAndLeavesIt) {
    TempDir dir;
    const std::string kept = dir.Write("kept.raw", std::string("old"));
    struct Case {
        std::string path;
        int err;
        const char* reason;
    };
    for (const Case& c : {Case{dir.Path("missing/x.raw"), ENOENT, "No such file or directory"},
                          Case{dir.path(), EISDIR, "Is a directory"}, Case{"/dev/full", ENOSPC, "No space left on device"}}) {
        SCOPED_TRACE(c.path);
        const api::Error e = ErrorOf([&] { api::WriteFile(c.path, "abc", 3); });
        EXPECT_EQ(e.what(), c.path + ": cannot write: " + c.reason);
        EXPECT_EQ(e.kind(), api::Error::Kind::File);
        EXPECT_EQ(e.systemError(), c.err);
    }
    // Stopped just before the replace: the old file and no temporary one.
    api::WriteOptions stop;
    stop.beforeReplace = [](const std::string&) { throw api::Error("stopped"); };
    EXPECT_STREQ(ErrorOf([&] { api::WriteFile(kept, "new", 3, stop); }).what(), "stopped");
    stop.beforeReplace = [](const std::string&) { throw std::runtime_error("its own"); };
    EXPECT_STREQ(ErrorOf([&] { api::WriteFile(kept, "new", 3, stop); }).what(), "its own");
    EXPECT_EQ(Text(kept), "old");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"kept.raw"});

    const api::Error none = ErrorOf([&] { api::WriteFile(kept, nullptr, 3); });
    EXPECT_EQ(none.what(), "no bytes were given for " + kept);
    EXPECT_EQ(none.kind(), api::Error::Kind::Value);
    api::WriteFile(dir.Path("empty.raw"), nullptr, 0);
    EXPECT_EQ(Text(dir.Path("empty.raw")), "");
}

TEST(LibraryWrites, FilesAreWrittenAllOrNone) {
    TempDir dir;
    const std::string a = dir.Write("a.raw", std::string("old a"));
    const std::string b = dir.Path("missing/b.raw");
    const api::Error e = ErrorOf([&] { api::WriteFiles({{a, "new a", 5}, {b, "new b", 5}}); });
    EXPECT_EQ(e.what(), b + ": cannot write: No such file or directory");
    EXPECT_EQ(e.systemError(), ENOENT);
    EXPECT_EQ(Text(a), "old a");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"a.raw"});

    const std::string c = dir.Path("c.raw");
    api::WriteFiles({{a, "new a", 5}, {c, "c", 1}});
    EXPECT_EQ(Text(a), "new a");
    EXPECT_EQ(Text(c), "c");
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"a.raw", "c.raw"}));
}

TEST(LibraryWrites, LeftoversOfEndedWritersGoWhenAsked) {
    TempDir dir;
    const std::string leftover = ".ravix-999999-3.tmp";
    dir.Write(leftover, std::string("half"));
    dir.Write("mine.tmp", std::string("not a writer's"));
    api::WriteFile(dir.Path("a.raw"), "a", 1);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{leftover, "mine.tmp", "a.raw"}));
    api::WriteOptions options;
    options.removeLeftovers = true;
    api::WriteFile(dir.Path("a.raw"), "b", 1, options);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"mine.tmp", "a.raw"}));

    dir.Write(leftover, std::string("half"));
    dir.Write(".ravix-1-9.tmp", std::string("half"));
    EXPECT_EQ(api::RemoveLeftoverTemporaryFiles(dir.path()), 2);
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"mine.tmp", "a.raw"}));
    EXPECT_EQ(api::RemoveLeftoverTemporaryFiles(dir.Path("missing")), 0);
}

// As a signal handler does, during a write: the temporary file goes, the
// old file stays, every later write fails (EINTR). 0, or which check failed.
int AbandonDuringAWrite(const TempDir& dir, const std::string& path) {
    api::WriteOptions options;
    bool gone = false;
    options.beforeReplace = [&](const std::string& temporary) {
        api::AbandonTemporaryFiles();
        gone = !fs::exists(temporary);
    };
    const api::Error first = ErrorOf([&] { api::WriteFile(path, "new", 3, options); });
    if (!gone || first.kind() != api::Error::Kind::File) return 1;
    if (Text(path) != "old" || Names(dir.path()) != std::set<std::string>{"out.raw"}) return 2;
    const api::Error later = ErrorOf([&] { api::WriteFile(dir.Path("later.raw"), "x", 1); });
    if (later.systemError() != EINTR || fs::exists(dir.Path("later.raw"))) return 3;
    return 0;
}

// In a process of its own, as the writer stays abandoned.
TEST(LibraryWritesDeathTest, AbandoningRemovesTheTemporaryFileInFlight) {
    TempDir dir;
    const std::string path = dir.Write("out.raw", std::string("old"));
    EXPECT_EXIT(std::_Exit(AbandonDuringAWrite(dir, path)), testing::ExitedWithCode(0), "");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.raw"});
}

}  // namespace
