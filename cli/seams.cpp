#include "cli/seams.h"

#ifdef RAVIX_TEST_SEAMS
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/files/file_io.h"
#endif

namespace ravix::cli {

#ifdef RAVIX_TEST_SEAMS

std::function<void(const std::string&)> BeforeRenameHook() {
    const char* variable = std::getenv(kPauseBeforeRenameVariable);
    if (!variable || !*variable) return {};
    return [fifo = std::string(variable)](const std::string& tempPath) {
        {
            UniqueFd w(::open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
            if (!w) return;
            const std::string line = tempPath + "\n";
            WriteAll(w.get(), line.data(), line.size());
        }
        UniqueFd r(::open(fifo.c_str(), O_RDONLY | O_CLOEXEC));
        char c;
        while (r) {
            const ssize_t n = ::read(r.get(), &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
    };
}

void BeforePassSeam() {
    static const char* log = std::getenv(kPassLogVariable);
    if (!log || !*log) return;
    UniqueFd fd(::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd) WriteAll(fd.get(), "p", 1);
}

#else

std::function<void(const std::string&)> BeforeRenameHook() { return {}; }

void BeforePassSeam() {}

#endif

}  // namespace ravix::cli
