/*
 * Saves bytes so that the target name shows either the old content or the complete new content,
 * and turns picture data into CSV text or RGB bytes. A save resolves the path, then checks what is
 * there: a regular or absent file goes through a temporary file and a rename, anything else is
 * written directly. Failures are thrown as IoError. The export functions only build buffers in
 * memory.
 */
#include "workspace/save_file.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "workspace/file_io.h"
#include "workspace/io_error.h"

namespace ravix {
namespace {

// The system shows creating a file over a folder as refused access.
IoError WriteError(int err) { return IoErrorFromErrno(err == EISDIR ? EACCES : err); }

// "a/b.txt" gives "a", "/b.txt" gives "/", and a bare "b.txt" gives ".".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Serves devices and pipes, where a rename would put a plain file in place of the node. O_NONBLOCK
// keeps the open from hanging on a pipe without a reader.
void WriteInPlace(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) throw WriteError(errno);
    if (int err = WriteAll(fd.get(), bytes.data(), bytes.size())) throw WriteError(err);
    if (int err = fd.close()) throw WriteError(err);
}

void ReplaceRegularFile(const std::string& target, const std::vector<std::uint8_t>& bytes, const struct stat* old) {
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target);
    std::string tempPath;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
        // The temporary file shares the target's folder because rename cannot cross file systems.
        // The pid separates processes, the counter separates calls within one.
        tempPath = folder + "/.ravix-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = UniqueFd(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd && errno != EEXIST) throw WriteError(errno);
    }
    if (!fd) throw IoErrorFromErrno(EEXIST);
    int err = WriteAll(fd.get(), bytes.data(), bytes.size());
    if (!err && old) ::fchmod(fd.get(), old->st_mode & 07777);
    // Data must reach the disk before the rename, or a crash could leave the name on an incomplete
    // file.
    if (!err && ::fsync(fd.get()) != 0) err = errno;
    if (int closeErr = fd.close(); !err) err = closeErr;
    if (!err && ::rename(tempPath.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tempPath.c_str());
        throw WriteError(err);
    }
    // Syncing the folder makes the rename itself durable. Errors are ignored since the new file is
    // already in place.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Replace what the name points at, not a symbolic link on the way to it.
    std::string target = path;
    // A null result, as for a file that doesn't exist yet, leaves the path as given.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return WriteInPlace(target, bytes);
        return ReplaceRegularFile(target, bytes, &st);
    }
    ReplaceRegularFile(target, bytes, nullptr);
}

std::string HistogramCsv(const std::int32_t (&counts)[256]) {
    std::string out = "level,count\n";
    for (int level = 0; level < 256; ++level)
        out += std::to_string(level) + ',' + std::to_string(counts[level]) + '\n';
    return out;
}

std::string BrightnessRunCsv(const std::vector<RunSample>& samples) {
    std::string out = "x,y,level\n";
    for (const RunSample& s : samples)
        out += std::to_string(s.x) + ',' + std::to_string(s.y) + ',' + std::to_string(s.level) + '\n';
    return out;
}

std::vector<std::uint8_t> GraphFrameRgb(const PictureView& view) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(std::size_t{kGraphWidth} * kGraphHeight * 3);
    // Repeating the top bits stretches 0..31 over the full 0..255: 31 gives 248 | 7 = 255, 16
    // gives 128 | 4 = 132.
    auto widen = [](int c) { return static_cast<std::uint8_t>((c << 3) | (c >> 2)); };
    for (Rgb555 px : view.GraphFrame) {
        rgb.push_back(widen((px >> 10) & 31));
        rgb.push_back(widen((px >> 5) & 31));
        rgb.push_back(widen(px & 31));
    }
    return rgb;
}

}  // namespace ravix
