// What the WebAssembly C library leaves out of the system calls the core makes.
#include <string.h>
#include <unistd.h>

// A file system's data to its disk: each file is already flushed with fsync,
// which is as far as WebAssembly can reach.
extern "C" int syncfs(int) { return 0; }

// glibc's text of an errno value, without a translation; this C library's
// strerror gives the same kind of text.
extern "C" const char* strerrordesc_np(int err) { return strerror(err); }
