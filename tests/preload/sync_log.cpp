// Preloaded into ravix-cli by the tests (LD_PRELOAD): every request to bring
// files to the disk is noted on standard error as "[fsync]", "[fdatasync]"
// or "[syncfs]" before it is passed on, so a test sees how many there are
// and where they fall among the program's own messages.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace {

template <class Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void Note(const char* text) {
    const ssize_t written = ::write(2, text, std::strlen(text));
    (void)written;
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    Note("[fsync]\n");
    return next(fd);
}

extern "C" int fdatasync(int fd) {
    static const auto next = Next<int (*)(int)>("fdatasync");
    Note("[fdatasync]\n");
    return next(fd);
}

extern "C" int syncfs(int fd) {
    static const auto next = Next<int (*)(int)>("syncfs");
    Note("[syncfs]\n");
    return next(fd);
}
