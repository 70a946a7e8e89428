// Plain POSIX file access shared by the picture loader and the script files:
// files that are never waited on, closed on every way out.
#pragma once

#include <cstddef>
#include <string>

namespace ravix {

// Owns a file descriptor and closes it when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    // Closes now and reports the result (0 or an errno value).
    int close();

private:
    int fd_ = -1;
};

// Opens a regular file for reading. Directories, FIFOs and devices are
// refused with EACCES: they have no size to check and reading one could
// wait for a writer or never end. The open itself never blocks. On failure
// the result is empty and `err` holds the errno value. `size`, when given,
// receives the file's size in bytes.
UniqueFd OpenRegularForReading(const std::string& path, int& err, long long* size = nullptr);

// Reads until `size` bytes are in or the file ends; returns how many were
// read. `err` is 0 at the end of the file or when all were read, else the
// errno value of the failing read.
std::size_t ReadUpTo(int fd, void* data, std::size_t size, int& err);

// Writes all bytes; returns 0 or the errno value (ENOSPC when the device
// takes fewer bytes than asked).
int WriteAll(int fd, const void* data, std::size_t size);

}  // namespace ravix
