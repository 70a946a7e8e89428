#include "cli/seams.h"

#ifdef RAVIX_TEST_SEAMS
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace ravix::cli {

#ifdef RAVIX_TEST_SEAMS

std::function<void(const std::string&)> BeforeRenameHook() {
    const char* variable = std::getenv(kPauseBeforeRenameVariable);
    if (!variable || !*variable) return {};
    return [fifo = std::string(variable)](const std::string& tempPath) {
        const int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (w < 0) return;
        // One write: a FIFO takes a line this short whole.
        const std::string line = tempPath + "\n";
        [[maybe_unused]] const ssize_t written = ::write(w, line.data(), line.size());
        ::close(w);
        const int r = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        if (r < 0) return;
        for (char c;;) {
            const ssize_t n = ::read(r, &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
        ::close(r);
    };
}

void BeforePassSeam() {
    static const char* log = std::getenv(kPassLogVariable);
    if (!log || !*log) return;
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t written = ::write(fd, "p", 1);
    ::close(fd);
}

#else

std::function<void(const std::string&)> BeforeRenameHook() { return {}; }

void BeforePassSeam() {}

#endif

}  // namespace ravix::cli
