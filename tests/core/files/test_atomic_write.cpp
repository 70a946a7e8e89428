// The one writer behind every output file: what it replaces, what it writes
// in place, and what it leaves alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/held_lock.h"
#include "support/temp_dir.h"
#include "core/files/atomic_write.h"
#include "core/files/file_io.h"

namespace ravix {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

const std::string kNew = "new bytes";

int Write(const std::string& path) { return WriteFileAtomically(path, kNew.data(), kNew.size()); }
std::string Text(const std::string& path) {
    const Bytes b = TempDir::Read(path);
    return {b.begin(), b.end()};
}
std::size_t Entries(const TempDir& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

TEST(AtomicWrite, ReplacesTheFileALinkNamesAndKeepsItsMode) {
    TempDir dir;
    dir.Write("real", "old contents, longer than the new");
    ::chmod(dir.Path("real").c_str(), 0640);
    fs::create_symlink("real", dir.Path("link"));
    fs::create_symlink(dir.Path("later"), dir.Path("dangling"));  // names a file not there yet

    ASSERT_EQ(Write(dir.Path("link")), 0);
    ASSERT_EQ(Write(dir.Path("dangling")), 0);

    EXPECT_TRUE(fs::is_symlink(dir.Path("link")));
    EXPECT_TRUE(fs::is_symlink(dir.Path("dangling")));
    EXPECT_EQ(Text(dir.Path("real")), kNew);
    EXPECT_EQ(Text(dir.Path("later")), kNew);
    struct stat st {};
    ASSERT_EQ(::stat(dir.Path("real").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(dir), 4u);  // no temporary file left
}

TEST(AtomicWrite, RefusalsChangeNothing) {
    TempDir dir;
    fs::create_directory(dir.Path("folder"));
    dir.Write("folder/inside", "kept");
    const std::pair<std::string, int> cases[] = {
        {dir.Path("folder"), EISDIR},
        {dir.Path("none/file"), ENOENT},
        {"", ENOENT},
    };
    for (const auto& [path, err] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Write(path), err);
    }
    EXPECT_EQ(Text(dir.Path("folder/inside")), "kept");
    EXPECT_EQ(Entries(dir), 1u);
}

// A FIFO is written, not replaced; without a reader the open fails at once
// instead of waiting.
TEST(AtomicWrite, FifoIsWrittenInPlace) {
    TempDir dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Write(fifo), ENXIO);

    UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(reader);
    // More than a pipe holds, so the writer must wait for the reader.
    const std::string big(1 << 20, 'x');
    int result = -1;
    std::thread writer([&] { result = WriteFileAtomically(fifo, big.data(), big.size()); });
    std::string got;
    ::fcntl(reader.get(), F_SETFL, 0);
    char buf[65536];
    // Until the writer opens, a read finds no writer and returns 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < big.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::read(reader.get(), buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(got, big);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// /dev/fd/N is the descriptor itself: an append-mode redirection appends.
TEST(AtomicWrite, DescriptorNameWritesThroughTheDescriptor) {
    TempDir dir;
    const std::string log = dir.Write("log", "earlier line\n");
    UniqueFd fd(::open(log.c_str(), O_WRONLY | O_APPEND));
    ASSERT_TRUE(fd);
    ASSERT_EQ(Write("/dev/fd/" + std::to_string(fd.get())), 0);
    EXPECT_EQ(Text(log), "earlier line\n" + kNew);
    EXPECT_EQ(Entries(dir), 1u);
}

// Several outputs: one that cannot be written leaves the others untouched.
TEST(AtomicWrite, SeveralFilesAllOrNone) {
    TempDir dir;
    dir.Write("a", "old a");
    const std::string b = "b";
    std::size_t failed = 99;
    EXPECT_EQ(WriteFilesAtomically({{dir.Path("a"), kNew.data(), kNew.size()},
                                    {dir.Path("none/b"), b.data(), b.size()}},
                                   &failed),
              ENOENT);
    EXPECT_EQ(failed, 1u);
    EXPECT_EQ(Text(dir.Path("a")), "old a");
    EXPECT_EQ(Entries(dir), 1u);

    ASSERT_EQ(WriteFilesAtomically({{dir.Path("a"), kNew.data(), kNew.size()}, {dir.Path("b"), b.data(), b.size()}}),
              0);
    EXPECT_EQ(Text(dir.Path("a")), kNew);
    EXPECT_EQ(Text(dir.Path("b")), b);
}

// A process that is about to end on a signal drops its temporary files: the
// one in hand is removed and no later write leaves one (it fails with
// EINTR). Run in a child process, as the writer stays abandoned.
TEST(AtomicWrite, AbandonedWritesLeaveNoTemporaryFile) {
    TempDir dir;
    dir.Write("a", "old a");
    EXPECT_EXIT(
        {
            WriteOptions options;
            bool gone = false;
            options.beforeRename = [&](const std::string& temp) {
                AbandonTemporaryFiles();
                gone = !fs::exists(temp);
            };
            const int first = WriteFileAtomically(dir.Path("a"), kNew.data(), kNew.size(), options);
            const int later = Write(dir.Path("b"));
            const bool clean = gone && first == ENOENT && later == EINTR && Text(dir.Path("a")) == "old a" &&
                               Entries(dir) == 1;
            std::_Exit(clean ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Entries(dir), 1u);
}

// A temporary file is stale when no writer holds its lock, whatever pid its
// name holds (the pid means nothing in another pid namespace or on another
// host); the pid decides only where there are no locks. Nothing that merely
// looks like a temporary file is touched.
TEST(AtomicWrite, RemovesOnlyStaleTemporaryFiles) {
    const pid_t gone = test::GonePid();
    ASSERT_GT(gone, 0);
    const std::string dead = std::to_string(gone), own = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool locked;
        bool staleByLock, staleByPid;
    };
    const Case cases[] = {
        {".ravix-" + dead + "-0.tmp", false, true, true},
        {".ravix-" + dead + "-123456.tmp", false, true, true},
        {".ravix-" + dead + "-5.tmp", true, false, true},  // a live writer whose pid is no process here
        {".ravix-1-0.tmp", false, true, false},            // a gone writer whose pid is taken again
        {".ravix-" + own + "-0.tmp", false, true, false},
        {".ravix-" + own + "-1.tmp", true, false, false},
        {".ravix-" + dead + "-x.tmp", false, false, false},
        {".ravix-" + dead + ".tmp", false, false, false},
        {"ravix-" + dead + "-0.tmp", false, false, false},
        {".ravix-" + dead + "-0.tmp~", false, false, false},
        {"picture.png", false, false, false},
    };
    for (bool byLock : {true, false}) {
        SCOPED_TRACE(byLock ? "by lock" : "by pid");
        TempDir dir;
        std::vector<UniqueFd> holds;
        int stale = 0;
        for (const Case& c : cases) {
            dir.Write(c.name, "partial");
            if (c.locked) {
                holds.push_back(test::HoldLock(dir.Path(c.name)));
                ASSERT_TRUE(holds.back()) << c.name;
            }
            stale += byLock ? c.staleByLock : c.staleByPid;
        }
        fs::create_directory(dir.Path(".ravix-" + dead + "-1.tmp"));  // not a file
        fs::create_symlink("picture.png", dir.Path(".ravix-" + dead + "-2.tmp"));
        ::mkfifo(dir.Path(".ravix-" + dead + "-3.tmp").c_str(), 0600);

        EXPECT_EQ(byLock ? RemoveStaleTemporaryFiles(dir.path()) : RemoveStaleTemporaryFilesByPid(dir.path()), stale);
        for (const Case& c : cases)
            EXPECT_EQ(fs::exists(dir.Path(c.name)), !(byLock ? c.staleByLock : c.staleByPid)) << c.name;
        EXPECT_EQ(Entries(dir), std::size(cases) + 3 - static_cast<std::size_t>(stale));
    }
}

// The writers' own temporary files hold their lock until they are renamed,
// also after the data is written and closed: a cleaner never takes them.
TEST(AtomicWrite, ALiveWritersTemporaryFilesAreNotStale) {
    TempDir dir;
    AtomicFileStream stream;
    ASSERT_EQ(stream.Open(dir.Path("streamed")), 0);
    ScratchFile scratch;
    ASSERT_EQ(scratch.Open(dir.path()), 0);
    WriteOptions options;
    bool kept = false;
    options.beforeRename = [&](const std::string& temp) {
        EXPECT_EQ(RemoveStaleTemporaryFiles(dir.path()), 0);
        kept = fs::exists(temp);
    };
    ASSERT_EQ(WriteFileAtomically(dir.Path("whole"), kNew.data(), kNew.size(), options), 0);
    EXPECT_TRUE(kept);
    EXPECT_EQ(Text(dir.Path("whole")), kNew);
    EXPECT_EQ(stream.Write(kNew.data(), kNew.size()), 0);
    EXPECT_EQ(scratch.Write(kNew.data(), kNew.size()), 0);
    std::string back(kNew.size(), '\0');
    EXPECT_EQ(scratch.ReadAt(0, back.data(), back.size()), 0);
    EXPECT_EQ(back, kNew);
    EXPECT_EQ(stream.Commit(), 0);
    EXPECT_EQ(Text(dir.Path("streamed")), kNew);
}

}  // namespace
}  // namespace ravix
