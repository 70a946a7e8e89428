#include "runner/script.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "runner/catalogue.h"
#include "workspace/file_io.h"
#include "workspace/io_error.h"

namespace ravix {
namespace {

constexpr std::size_t kWordBytes = 2;

std::uint16_t GetLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void PutLe16(unsigned char* p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The system shows creating a file over a folder as refused access.
IoError WriteError(int err) { return IoErrorFromErrno(err == EISDIR ? EACCES : err); }

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A name in the target's folder that no other file uses yet.
UniqueFd CreateTempBeside(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "/.ravix-oms-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        // 0666 lets the umask decide, as for any newly created file.
        UniqueFd fd(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) return fd;
        if (errno != EEXIST) throw WriteError(errno);
    }
    throw IoErrorFromErrno(EEXIST);
}

// Devices, FIFOs and folders are not replaced by a new file: a device is
// written as it is (so /dev/full reports a full disk), a folder is refused.
void WriteInPlace(const std::string& path, const unsigned char* data, std::size_t size) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) throw WriteError(errno);
    if (int err = WriteAll(fd.get(), data, size)) throw WriteError(err);
    if (int err = fd.close()) throw WriteError(err);
}

// Writes a regular file so that the old one stays whole until the new one
// is complete on disk: temporary file, flush, then rename over the target.
void ReplaceRegularFile(const std::string& target, const unsigned char* data, std::size_t size,
                        const struct stat* old) {
    std::string tempPath;
    UniqueFd fd = CreateTempBeside(target, tempPath);
    int err = WriteAll(fd.get(), data, size);
    if (!err && old) ::fchmod(fd.get(), old->st_mode & 07777);  // keep the replaced file's permissions
    if (!err && ::fsync(fd.get()) != 0) err = errno;
    if (int closeErr = fd.close(); !err) err = closeErr;
    if (!err && ::rename(tempPath.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tempPath.c_str());
        throw WriteError(err);
    }
    // Make the rename itself durable; the file is complete either way.
    UniqueFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
}

}  // namespace

ScriptTooLongError::ScriptTooLongError(unsigned count)
    : std::runtime_error("Script too long: " + std::to_string(count) + " steps, at most " +
                         std::to_string(kScriptCapacity) + " are allowed") {}

bool AppendScriptStep(Workspace& ws, unsigned index) {
    if (ws.ScriptLength >= kScriptCapacity) return false;
    ws.ScriptSteps[ws.ScriptLength] = static_cast<std::uint16_t>(index);
    ++ws.ScriptLength;
    return true;
}

void RemoveScriptStep(Workspace& ws, int position) {
    const int m = ws.ScriptLength;
    if (position < 0 || position >= m) return;
    for (int k = position + 1; k < m; ++k) ws.ScriptSteps[k - 1] = ws.ScriptSteps[k];
    --ws.ScriptLength;
}

void ClearScript(Workspace& ws) { ws.ScriptLength = 0; }

void ReadScriptFile(OpenPicture& ws, const std::string& path,
                    const std::function<void(const std::string&)>& addItem) {
    // The old script is gone before the file is even opened; from here on
    // ScriptLength only ever counts steps that were handed to addItem.
    ws.ScriptLength = 0;
    int err = 0;
    UniqueFd fd = OpenRegularForReading(path, err);
    if (!fd) throw IoErrorFromErrno(err);

    unsigned char head[kWordBytes];
    if (ReadUpTo(fd.get(), head, kWordBytes, err) != kWordBytes) {
        if (err) throw IoErrorFromErrno(err);
        throw IoError(IoKind::ReadPastEnd, 100);
    }
    const unsigned count = GetLe16(head);
    if (count > kScriptCapacity) throw ScriptTooLongError(count);

    unsigned char entries[kScriptCapacity * kWordBytes];
    const std::size_t wanted = count * kWordBytes;
    const std::size_t got = ReadUpTo(fd.get(), entries, wanted, err);
    // Entries before a failing read are taken, as a reader going word by
    // word would; a half entry at the end is not.
    for (std::size_t k = 0; k < got / kWordBytes; ++k) {
        const std::uint16_t index = GetLe16(entries + k * kWordBytes);
        const std::string name = FilterName(index);  // throws ListIndexError for 39 and above
        ws.ScriptSteps[k] = index;
        addItem(name);
        ws.ScriptLength = static_cast<std::uint16_t>(k + 1);
    }
    if (got != wanted) {
        if (err) throw IoErrorFromErrno(err);
        throw IoError(IoKind::ReadPastEnd, 100);
    }
    if (int closeErr = fd.close()) throw IoErrorFromErrno(closeErr);
}

std::vector<std::uint16_t> ReadScriptSteps(const std::string& path) {
    auto scratch = std::make_unique<OpenPicture>();
    ReadScriptFile(*scratch, path, [](const std::string&) {});
    return {scratch->ScriptSteps, scratch->ScriptSteps + scratch->ScriptLength};
}

void WriteScriptFile(const Workspace& ws, const std::string& path) {
    unsigned char bytes[kWordBytes * (kScriptCapacity + 1)];
    const unsigned length = ws.ScriptLength;
    PutLe16(bytes, static_cast<std::uint16_t>(length));
    for (unsigned k = 0; k < length; ++k) PutLe16(bytes + kWordBytes * (k + 1), ws.ScriptSteps[k]);
    const std::size_t size = kWordBytes * (length + 1);

    // Replace what the name points at, not a symbolic link on the way to it.
    std::string target = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return WriteInPlace(target, bytes, size);
        return ReplaceRegularFile(target, bytes, size, &st);
    }
    ReplaceRegularFile(target, bytes, size, nullptr);
}

}  // namespace ravix
