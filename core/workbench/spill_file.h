// An anonymous temporary file that holds pictures out of memory: the undo
// steps of a large picture and the copy that tells whether it was saved.
// It has no name, so it goes with the process however that ends.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/picture/picture.h"

namespace ravix {

class SpillFile {
public:
    // How the bytes reach the file: pwrite, or a test's stand-in for a disk
    // that fills up.
    using Writer = std::function<ssize_t(int fd, const void* data, std::size_t bytes, off_t at)>;

    // `dir` empty: TMPDIR, else /tmp. Nothing is created before the first write.
    explicit SpillFile(std::string dir = {}, Writer write = {}) : dir_(std::move(dir)), write_(std::move(write)) {}
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // Where the picture's levels now lie, or -1 when the file could not be
    // made or written (the picture stays the caller's to keep, the blocks
    // written of it go back to the disk, and Error() tells why).
    long long Write(const Picture& picture);
    // The errno of the last failed Write.
    int Error() const { return error_; }
    // The folder the file is (or would be) made in.
    std::string Folder() const;
    // The levels written at `at` into `picture` (of the size written);
    // false when they cannot be read back.
    bool ReadInto(long long at, Picture& picture) const;
    // Whether the levels at `at` are those of `picture`, read back in pieces.
    bool Equals(long long at, const Picture& picture) const;
    // The space at `at` may be used again; its blocks go back to the disk.
    void Free(long long at, std::size_t bytes);

private:
    bool Open();

    std::string dir_;
    Writer write_;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    long long end_ = 0;
    struct Hole {
        long long at;
        std::size_t bytes;
    };
    std::vector<Hole> holes_;
};

// A picture kept aside: in memory when small, else in a spill file of its
// own (in memory when that fails).
class ParkedPicture {
public:
    static constexpr std::size_t kInMemoryBytes = std::size_t{16} << 20;

    explicit ParkedPicture(std::string dir = {}) : file_(std::move(dir)) {}
    void Take(const Picture& picture);
    bool Equals(const Picture& picture) const;

private:
    SpillFile file_;
    Picture memory_;
    long long at_ = -1;
    std::size_t bytes_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace ravix
