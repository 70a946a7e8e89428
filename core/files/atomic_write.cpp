#include "core/files/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/files/file_io.h"

namespace ravix {
namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// ---- Temporary files in flight, where a signal handler can find them.
//
// A slot names one temporary file by its folder's descriptor and its number
// (the name is ".ravix-<pid>-<number>.tmp"). `seq` is odd while the slot
// changes, so a handler reading it between two equal even values has a
// consistent pair. A writer counts itself in `gCreating`, then looks at
// `gAbandoned`, publishes the slot and creates the file; AbandonTemporaryFiles
// sets the flag, waits for the count to fall and then reads the slots. So a
// file is either created before the slots are read, and found there, or
// never created.

constexpr const char* kTempPrefix = ".ravix-";
constexpr const char* kTempSuffix = ".tmp";

struct TempSlot {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> seq{0};
    std::atomic<int> folderFd{-1};
    std::atomic<unsigned long> number{0};
};

struct SlotBlock {
    TempSlot slots[32];
    std::atomic<SlotBlock*> next{nullptr};
};

static_assert(std::atomic<unsigned long>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<SlotBlock*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler reads these");

SlotBlock gFirstBlock;
std::atomic<bool> gAbandoned{false};
std::atomic<int> gCreating{0};
std::atomic<unsigned long> gCounter{0};

// Blocks are added, never freed: a handler may walk them at any moment.
TempSlot& TakeSlot() {
    for (SlotBlock* block = &gFirstBlock;;) {
        for (TempSlot& slot : block->slots) {
            bool expected = false;
            if (!slot.taken.load(std::memory_order_relaxed) && slot.taken.compare_exchange_strong(expected, true))
                return slot;
        }
        SlotBlock* next = block->next.load();
        if (!next) {
            SlotBlock* fresh = new SlotBlock;
            if (block->next.compare_exchange_strong(next, fresh))
                next = fresh;
            else
                delete fresh;  // another thread added one; `next` now holds it
        }
        block = next;
    }
}

void SetSlot(TempSlot& slot, int folderFd, unsigned long number) {
    slot.seq.fetch_add(1);
    slot.folderFd.store(folderFd);
    slot.number.store(number);
    slot.seq.fetch_add(1);
}

// Writes ".ravix-<pid>-<number>.tmp" into `out` with nothing a signal
// handler may not call.
void FormatTempName(char* out, long pid, unsigned long number) {
    auto append = [&out](unsigned long v) {
        char digits[24];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) != 0);
        while (n > 0) *out++ = digits[--n];
    };
    for (const char* p = kTempPrefix; *p; ++p) *out++ = *p;
    append(static_cast<unsigned long>(pid));
    *out++ = '-';
    append(number);
    for (const char* p = kTempSuffix; *p; ++p) *out++ = *p;
    *out = '\0';
}

// "<digits>-<digits>" between the prefix and the suffix: the pid, or -1.
long PidOfTempName(const char* name) {
    const std::size_t prefix = std::strlen(kTempPrefix), suffix = std::strlen(kTempSuffix);
    const std::size_t length = std::strlen(name);
    if (length <= prefix + suffix || std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + length - suffix, kTempSuffix) != 0)
        return -1;
    const std::string middle(name + prefix, length - prefix - suffix);
    const std::size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9) return -1;
    if (middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
        return -1;
    return std::atol(middle.substr(0, dash).c_str());
}

// A writer holds a lock on its temporary file for the file's whole life, on
// its own open file description, so that the lock says whether the file is
// live wherever the file is seen: the pid in its name means nothing in
// another pid namespace or on another host sharing the folder.
flock WholeFile(short type) {
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;  // l_start 0, l_len 0: all of it, however long it grows
    return lock;
}

// Where the file system (or the kernel) has no such locks; the pid decides.
bool LocksUnsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP; }

// A temporary file of this process: created in its folder, registered until
// it is renamed or removed.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { Remove(); }

    // Creates a fresh temporary file in `folder`, for writing or also for
    // reading back; 0 or the errno value.
    int Create(const std::string& folder, UniqueFd& fd, int access = O_WRONLY) {
        folder_ = UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder_) return errno;
        folderPath_ = folder;
        slot_ = &TakeSlot();
        struct Creating {
            Creating() { gCreating.fetch_add(1); }
            ~Creating() { gCreating.fetch_sub(1); }
        } creating;
        if (gAbandoned.load()) {
            Release();
            return EINTR;
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            const unsigned long number = gCounter.fetch_add(1);
            char name[64];
            FormatTempName(name, static_cast<long>(::getpid()), number);
            SetSlot(*slot_, folder_.get(), number);
            // 0666 lets the umask decide, as for any newly created file.
            fd = UniqueFd(::openat(folder_.get(), name, access | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (!fd) {
                if (errno == EEXIST) continue;
                const int err = errno;
                Release();
                return err;
            }
            name_ = name;
            if (Claim(fd.get())) return 0;
            // A cleaner took the file for stale between its creation and
            // the lock: it goes, and another name is tried.
            fd.close();
            Remove();
            slot_ = &TakeSlot();
        }
        Release();
        return EEXIST;
    }

    std::string path() const { return folderPath_ + "/" + name_; }

    // Renames the file to `target` (in the same folder); 0 or the errno value.
    int RenameTo(const std::string& target) {
        if (::rename(path().c_str(), target.c_str()) != 0) return errno;
        name_.clear();
        Release();
        return 0;
    }

    int SyncFolder() const { return ::fsync(folder_.get()) == 0 ? 0 : errno; }

private:
    // Locks the new file through a descriptor of its own that lives until
    // the file is renamed or removed (the caller closes `fd` before that),
    // and checks that the name still holds it; false when a cleaner got
    // there first.
    bool Claim(int fd) {
        lock_ = UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!lock_) return true;  // no descriptor to spare: unlocked, as where locks are unsupported
        flock lock = WholeFile(F_WRLCK);
        if (::fcntl(lock_.get(), F_OFD_SETLK, &lock) != 0) {
            const int err = errno;
            lock_.close();
            return LocksUnsupported(err);
        }
        struct stat mine {}, named {};
        return ::fstat(fd, &mine) == 0 && ::fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
               mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    }
    void Remove() {
        if (!name_.empty()) ::unlinkat(folder_.get(), name_.c_str(), 0);
        name_.clear();
        Release();
    }
    void Release() {
        lock_.close();
        if (!slot_) return;
        SetSlot(*slot_, -1, 0);
        slot_->taken.store(false);
        slot_ = nullptr;
    }

    UniqueFd folder_;
    UniqueFd lock_;     // holds the lock while the file is ours
    std::string folderPath_;
    std::string name_;  // empty once renamed or removed
    TempSlot* slot_ = nullptr;
};

// /dev/stdout and its kin name a descriptor this process already holds;
// writing to that descriptor keeps the shell's redirection (append mode,
// offset) as the user set it up. -1 for any other name.
int DescriptorNamedBy(const std::string& path) {
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (!StartsWith(path, prefix)) continue;
        const std::string digits = path.substr(std::char_traits<char>::length(prefix));
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::atoi(digits.c_str());
    }
    return -1;
}

// Follows symbolic links to the name they end at, even when no file of that
// name exists yet, so that a link is never replaced by a plain file.
// `descriptor` receives the descriptor when a name on the way is one.
std::string FollowLinks(const std::string& path, int& descriptor) {
    std::string p = path;
    for (int hops = 0; hops < 40; ++hops) {
        if ((descriptor = DescriptorNamedBy(p)) >= 0) return p;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof buf) break;
        const std::string link(buf, static_cast<std::size_t>(n));
        p = link[0] == '/' ? link : FolderOf(p) + "/" + link;
    }
    return p;
}

// One output between its preparation and its commit. A regular file is
// prepared as a complete temporary file; an in-place target is only opened,
// so a failure elsewhere leaves it unwritten.
class StagedOutput {
public:
    bool inPlace() const { return inPlace_; }

    int Prepare(const FileOutput& out, const WriteOptions& options) {
        out_ = out;
        options_ = &options;
        if (out.path.empty()) return ENOENT;
        int descriptor = -1;
        target_ = FollowLinks(out.path, descriptor);
        if (descriptor >= 0) {
            inPlace_ = true;
            heldFd_ = descriptor;
            return ::fcntl(descriptor, F_GETFL) < 0 ? errno : 0;
        }
        struct stat st {};
        if (::stat(target_.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) return OpenInPlace();
            return WriteTemporary(&st);
        }
        if (errno != ENOENT) return errno;
        return WriteTemporary(nullptr);
    }

    int Commit() {
        if (inPlace_) {
            int err = WriteAll(heldFd_ >= 0 ? heldFd_ : fd_.get(), out_.data, out_.size);
            if (int closeErr = fd_.close(); !err) err = closeErr;
            return err;
        }
        if (options_->beforeRename) options_->beforeRename(temp_.path());
        if (int err = temp_.RenameTo(target_)) return err;
        // Makes the rename itself durable; the file is complete either way.
        if (options_->flush) temp_.SyncFolder();
        return 0;
    }

private:
    // Devices and FIFOs are written as they are (so /dev/full reports a full
    // disk); a folder fails to open for writing (EISDIR). O_NONBLOCK keeps a
    // FIFO without a reader from hanging the open; the writes then block.
    int OpenInPlace() {
        inPlace_ = true;
        fd_ = UniqueFd(::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd_) return errno;
        const int flags = ::fcntl(fd_.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return errno;
        return 0;
    }

    // A new file in the target's folder written with the data (and flushed
    // to disk unless the caller syncs later).
    int WriteTemporary(const struct stat* old) {
        const std::string folder = FolderOf(target_);
        if (options_->removeStale) RemoveStaleTemporaryFiles(folder);
        UniqueFd fd;
        if (int err = temp_.Create(folder, fd)) return err;
        int err = WriteAll(fd.get(), out_.data, out_.size);
        if (!err && old) {
            // The replaced file's owner (where allowed) and permissions; the
            // owner first, as a change of owner clears set-id bits.
            if (::fchown(fd.get(), old->st_uid, old->st_gid) != 0 && errno != EPERM) err = errno;
            if (!err && ::fchmod(fd.get(), old->st_mode & 07777) != 0) err = errno;
        }
        if (!err && options_->flush && ::fsync(fd.get()) != 0) err = errno;
        if (int closeErr = fd.close(); !err) err = closeErr;
        return err;
    }

    FileOutput out_{};
    const WriteOptions* options_ = nullptr;
    std::string target_;
    TempFile temp_;   // removed unless renamed
    UniqueFd fd_;     // an in-place target opened by name
    int heldFd_ = -1; // an in-place target named by its descriptor
    bool inPlace_ = false;
};

}  // namespace

int WriteFilesAtomically(const std::vector<FileOutput>& outputs, std::size_t* failed, const WriteOptions& options) {
    std::vector<StagedOutput> staged(outputs.size());
    auto fail = [&](std::size_t i, int err) {
        if (failed) *failed = i;
        return err;
    };
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (int err = staged[i].Prepare(outputs[i], options)) return fail(i, err);
    // In-place writes can fail halfway (a full disk) and cannot be undone,
    // so they go first; a rename within a folder hardly ever fails.
    for (bool inPlacePass : {true, false})
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (staged[i].inPlace() == inPlacePass)
                if (int err = staged[i].Commit()) return fail(i, err);
    return 0;
}

struct AtomicFileStream::State {
    WriteOptions options;
    std::string target;
    TempFile temp;
    UniqueFd fd;
    int heldFd = -1;
    bool inPlace = false;
    bool hadOld = false;
    struct stat old {};
    int Fd() const { return heldFd >= 0 ? heldFd : fd.get(); }
};

AtomicFileStream::AtomicFileStream() : state_(new State) {}
AtomicFileStream::~AtomicFileStream() { delete state_; }

int AtomicFileStream::Open(const std::string& path, const WriteOptions& options) {
    State& s = *state_;
    s.options = options;
    if (path.empty()) return ENOENT;
    int descriptor = -1;
    s.target = FollowLinks(path, descriptor);
    if (descriptor >= 0) {
        s.inPlace = true;
        s.heldFd = descriptor;
        return ::fcntl(descriptor, F_GETFL) < 0 ? errno : 0;
    }
    if (::stat(s.target.c_str(), &s.old) == 0) {
        if (!S_ISREG(s.old.st_mode)) {
            s.inPlace = true;
            s.fd = UniqueFd(::open(s.target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
            return s.fd ? 0 : errno;
        }
        s.hadOld = true;
    } else if (errno != ENOENT) {
        return errno;
    }
    const std::string folder = FolderOf(s.target);
    if (options.removeStale) RemoveStaleTemporaryFiles(folder);
    return s.temp.Create(folder, s.fd);
}

int AtomicFileStream::Write(const void* data, std::size_t size) { return WriteAll(state_->Fd(), data, size); }

int AtomicFileStream::WriteAt(long long offset, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(state_->Fd(), p, size, static_cast<off_t>(offset));
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            offset += n;
        } else if (n == 0) {
            return ENOSPC;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

bool AtomicFileStream::Seekable() const { return ::lseek(state_->Fd(), 0, SEEK_CUR) >= 0; }

int AtomicFileStream::Commit() {
    State& s = *state_;
    if (s.inPlace) return s.heldFd >= 0 ? 0 : s.fd.close();
    int err = 0;
    if (s.hadOld) {
        if (::fchown(s.fd.get(), s.old.st_uid, s.old.st_gid) != 0 && errno != EPERM) err = errno;
        if (!err && ::fchmod(s.fd.get(), s.old.st_mode & 07777) != 0) err = errno;
    }
    if (!err && s.options.flush && ::fsync(s.fd.get()) != 0) err = errno;
    if (int closeErr = s.fd.close(); !err) err = closeErr;
    if (err) return err;
    if (s.options.beforeRename) s.options.beforeRename(s.temp.path());
    if ((err = s.temp.RenameTo(s.target))) return err;
    if (s.options.flush) s.temp.SyncFolder();
    return 0;
}

std::string AtomicFileStream::TemporaryFolder() const {
    return state_->inPlace ? std::string() : FolderOf(state_->target);
}

struct ScratchFile::State {
    TempFile temp;
    UniqueFd fd;
};

ScratchFile::ScratchFile() : state_(new State) {}
ScratchFile::~ScratchFile() { delete state_; }

int ScratchFile::Open(const std::string& folder) {
    // Only this process reads it.
    return state_->temp.Create(folder, state_->fd, O_RDWR);
}

int ScratchFile::Write(const void* data, std::size_t size) { return WriteAll(state_->fd.get(), data, size); }

int ScratchFile::ReadAt(long long offset, void* data, std::size_t size) const {
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::pread(state_->fd.get(), p, size, static_cast<off_t>(offset));
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
            offset += n;
        } else if (n == 0) {
            return EIO;  // shorter than what was written: changed behind our back
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int WriteFileAtomically(const std::string& path, const void* data, std::size_t size, const WriteOptions& options) {
    return WriteFilesAtomically({FileOutput{path, data, size}}, nullptr, options);
}

void AbandonTemporaryFiles() noexcept {
    gAbandoned.store(true);
    // A creation under way ends within a system call. Bounded, as this may
    // run on the very thread that is creating (a signal handler).
    for (int wait = 0; wait < 100 && gCreating.load() > 0; ++wait) {
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    const long pid = static_cast<long>(::getpid());
    for (SlotBlock* block = &gFirstBlock; block; block = block->next.load()) {
        for (TempSlot& slot : block->slots) {
            const unsigned before = slot.seq.load();
            if (before % 2 != 0) continue;  // not created yet, or renamed
            const int folder = slot.folderFd.load();
            const unsigned long number = slot.number.load();
            if (folder < 0 || slot.seq.load() != before) continue;
            char name[64];
            FormatTempName(name, pid, number);
            ::unlinkat(folder, name, 0);
        }
    }
}

namespace {

// Whether the process named `pid` is gone, as seen from here.
bool PidGone(long pid) {
    if (pid == static_cast<long>(::getpid())) return false;
    // A process we may not signal is alive all the same.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int RemoveStale(const std::string& folder, bool tryLocks) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const long pid = PidOfTempName(entry->d_name);
        if (pid <= 0) continue;
        // O_NONBLOCK: a FIFO under such a name must not hang the open.
        UniqueFd fd(::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        bool stale = false;
        flock lock = WholeFile(F_RDLCK);
        if (tryLocks && ::fcntl(fd.get(), F_OFD_SETLK, &lock) == 0) {
            // No writer holds it; while we do, none can claim it, so the
            // name is removed only if it is still this very file.
            struct stat named {};
            stale = ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                    named.st_dev == st.st_dev && named.st_ino == st.st_ino;
        } else if (!tryLocks || LocksUnsupported(errno)) {
            stale = PidGone(pid);
        }
        if (stale && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

int RemoveStaleTemporaryFiles(const std::string& folder) { return RemoveStale(folder, true); }

int RemoveStaleTemporaryFilesByPid(const std::string& folder) { return RemoveStale(folder, false); }

int SyncFileSystemOf(const std::string& folder) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return errno;
    return ::syncfs(fd.get()) == 0 ? 0 : errno;
}

}  // namespace ravix
