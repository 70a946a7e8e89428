/*
 * Wraps POSIX open, read, write and close so that failures come back as errno values, either
 * returned or stored in `err`. UniqueFd is the single owner of a descriptor. ReadUpTo and WriteAll
 * take a raw one, leave it open, and loop over short transfers and EINTR.
 */
#include "core/files/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ravix {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

UniqueFd::~UniqueFd() { close(); }

int UniqueFd::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::close() {
    if (fd_ < 0) return 0;
    // On Linux the descriptor is gone even when close fails; never retry.
    int rc = ::close(release());
    return rc == 0 ? 0 : errno;
}

UniqueFd OpenRegularForReading(const std::string& path, int& err, long long* size) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) {
        err = errno;
        return {};
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one read later, even if
    // the name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) {
        err = errno;
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        err = EACCES;
        return {};
    }
    if (size) *size = static_cast<long long>(st.st_size);
    err = 0;
    return fd;
}

std::size_t ReadUpTo(int fd, void* data, std::size_t size, int& err) {
    auto* p = static_cast<unsigned char*>(data);
    std::size_t got = 0;
    err = 0;
    while (got < size) {
        ssize_t n = ::read(fd, p + got, size - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            err = errno;
            break;
        }
    }
    return got;
}

int WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n > 0) {
            p += n;
            size -= static_cast<std::size_t>(n);
        } else if (n == 0) {
            return ENOSPC;
        } else if (errno != EINTR) {
            // Bytes written before the failure stay written; the caller learns the error but not
            // how many went out.
            return errno;
        }
    }
    return 0;
}

}  // namespace ravix
