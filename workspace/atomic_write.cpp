#include "workspace/atomic_write.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace/file_io.h"

namespace ravix {
namespace {

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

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

// Lets a test catch the writer with a complete temporary file not yet renamed.
void PauseBeforeRename(const std::string& tempPath) {
    const char* fifo = std::getenv(kPauseBeforeRenameVariable);
    if (!fifo || !*fifo) return;
    {
        UniqueFd w(::open(fifo, O_WRONLY | O_CLOEXEC));
        if (!w) return;
        const std::string line = tempPath + "\n";
        WriteAll(w.get(), line.data(), line.size());
    }
    UniqueFd r(::open(fifo, O_RDONLY | O_CLOEXEC));
    char c;
    while (r) {
        const ssize_t n = ::read(r.get(), &c, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
}

// One output between its preparation and its commit. A regular file is
// prepared as a complete temporary file; an in-place target is only opened,
// so a failure elsewhere leaves it unwritten.
class StagedOutput {
public:
    StagedOutput() = default;
    StagedOutput(const StagedOutput&) = delete;
    StagedOutput& operator=(const StagedOutput&) = delete;
    ~StagedOutput() {
        if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    }

    bool inPlace() const { return inPlace_; }

    int Prepare(const FileOutput& out) {
        out_ = out;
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
        PauseBeforeRename(tempPath_);
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) return errno;
        tempPath_.clear();
        // Make the rename itself durable; the file is complete either way.
        UniqueFd folder(::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder) ::fsync(folder.get());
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

    // A name in the target's folder that no other file uses yet, written
    // with the data and flushed to disk.
    int WriteTemporary(const struct stat* old) {
        static std::atomic<unsigned> counter{0};
        const std::string folder = FolderOf(target_);
        UniqueFd fd;
        for (int attempt = 0; !fd; ++attempt) {
            if (attempt == 100) return EEXIST;
            const std::string name =
                folder + "/.ravix-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
            // 0666 lets the umask decide, as for any newly created file.
            fd = UniqueFd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (fd) {
                tempPath_ = name;
            } else if (errno != EEXIST) {
                return errno;
            }
        }
        int err = WriteAll(fd.get(), out_.data, out_.size);
        if (!err && old) {
            // The replaced file's owner (where allowed) and permissions; the
            // owner first, as a change of owner clears set-id bits.
            if (::fchown(fd.get(), old->st_uid, old->st_gid) != 0 && errno != EPERM) err = errno;
            if (!err && ::fchmod(fd.get(), old->st_mode & 07777) != 0) err = errno;
        }
        if (!err && ::fsync(fd.get()) != 0) err = errno;
        if (int closeErr = fd.close(); !err) err = closeErr;
        return err;
    }

    FileOutput out_{};
    std::string target_;
    std::string tempPath_;  // removed unless renamed
    UniqueFd fd_;           // an in-place target opened by name
    int heldFd_ = -1;       // an in-place target named by its descriptor
    bool inPlace_ = false;
};

}  // namespace

int WriteFilesAtomically(const std::vector<FileOutput>& outputs, std::size_t* failed) {
    std::vector<StagedOutput> staged(outputs.size());
    auto fail = [&](std::size_t i, int err) {
        if (failed) *failed = i;
        return err;
    };
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (int err = staged[i].Prepare(outputs[i])) return fail(i, err);
    // In-place writes can fail halfway (a full disk) and cannot be undone,
    // so they go first; a rename within a folder hardly ever fails.
    for (bool inPlacePass : {true, false})
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (staged[i].inPlace() == inPlacePass)
                if (int err = staged[i].Commit()) return fail(i, err);
    return 0;
}

int WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
    return WriteFilesAtomically({FileOutput{path, data, size}});
}

}  // namespace ravix
