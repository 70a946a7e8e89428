// A writer's hold on a temporary file as another process has it (of another
// pid namespace, say): a lock on an open file description of its own.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/files/file_io.h"

namespace ravix::test {

// Null when the file cannot be opened or locked.
inline UniqueFd HoldLock(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (!fd || ::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0) return UniqueFd();
    return fd;
}

// The pid of a process that has ended and been reaped: no process here has it.
inline pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0) std::_Exit(0);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace ravix::test
