#include "core/workbench/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ravix {
namespace {

void Punch(int fd, long long at, std::size_t bytes) {
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(bytes));
}

}  // namespace

SpillFile::~SpillFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string SpillFile::Folder() const {
    if (!dir_.empty()) return dir_;
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

bool SpillFile::Open() {
    if (fd_ >= 0) return true;
    if (failed_) return false;
    const std::string dir = Folder();
    fd_ = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string path = dir + "/ravix-undo-XXXXXX";
        fd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd_ >= 0) ::unlink(path.c_str());
    }
    failed_ = fd_ < 0;
    if (failed_) error_ = errno;
    return !failed_;
}

long long SpillFile::Write(const Picture& picture) {
    if (!Open()) return -1;
    const std::size_t n = picture.size();
    long long at = end_;
    auto hole = std::find_if(holes_.begin(), holes_.end(), [n](const Hole& h) { return h.bytes == n; });
    if (hole != holes_.end()) at = hole->at;
    const auto* p = picture.data();
    for (std::size_t done = 0; done < n;) {
        const off_t to = static_cast<off_t>(at + static_cast<long long>(done));
        const ssize_t w = write_ ? write_(fd_, p + done, n - done, to) : ::pwrite(fd_, p + done, n - done, to);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error_ = w < 0 ? errno : ENOSPC;
            // What did get written would hold a full disk for nothing.
            if (hole != holes_.end() || ::ftruncate(fd_, static_cast<off_t>(end_)) != 0) Punch(fd_, at, n);
            return -1;
        }
        done += static_cast<std::size_t>(w);
    }
    if (hole != holes_.end())
        holes_.erase(hole);
    else
        end_ += static_cast<long long>(n);
    return at;
}

namespace {

bool ReadAt(int fd, long long at, std::uint8_t* to, std::size_t n) {
    for (std::size_t done = 0; done < n;) {
        const ssize_t r = ::pread(fd, to + done, n - done, static_cast<off_t>(at + static_cast<long long>(done)));
        if (r < 0 && errno == EINTR) continue;
        // Zero means the file ended before n bytes were read, which counts as a failure.
        if (r <= 0) return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace

bool SpillFile::ReadInto(long long at, Picture& picture) const {
    return fd_ >= 0 && ReadAt(fd_, at, picture.data(), picture.size());
}

bool SpillFile::Equals(long long at, const Picture& picture) const {
    if (fd_ < 0) return false;
    // Pieces of 1 MiB keep the comparison from needing a second whole picture in memory, and the
    // first difference ends it.
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<std::uint8_t> piece(kPiece);
    for (std::size_t done = 0; done < picture.size(); done += kPiece) {
        const std::size_t n = std::min(kPiece, picture.size() - done);
        if (!ReadAt(fd_, at + static_cast<long long>(done), piece.data(), n)) return false;
        if (std::memcmp(piece.data(), picture.data() + done, n) != 0) return false;
    }
    return true;
}

void SpillFile::Free(long long at, std::size_t bytes) {
    if (fd_ < 0 || at < 0) return;
    Punch(fd_, at, bytes);
    holes_.push_back(Hole{at, bytes});
}

// The previous copy's space is freed first, so a new picture of the same size lands in the same
// place.
void ParkedPicture::Take(const Picture& picture) {
    if (at_ >= 0) file_.Free(at_, bytes_);
    at_ = -1;
    width_ = picture.width();
    height_ = picture.height();
    bytes_ = picture.size();
    // A failed write leaves at_ at -1 and falls through to the copy in memory.
    if (picture.size() > kInMemoryBytes) {
        at_ = file_.Write(picture);
        if (at_ >= 0) {
            memory_ = Picture();
            return;
        }
    }
    memory_.CopyFrom(picture);
}

bool ParkedPicture::Equals(const Picture& picture) const {
    if (at_ < 0) return memory_ == picture;
    // The shape is compared first because the file holds levels only: 200 x 100 and 100 x 200 have
    // equally many.
    return picture.width() == width_ && picture.height() == height_ && file_.Equals(at_, picture);
}

}  // namespace ravix
