// What the WebAssembly C library leaves out of the system calls the core makes.
#include <unistd.h>

// A file system's data to its disk: each file is already flushed with fsync,
// which is as far as WebAssembly can reach.
extern "C" int syncfs(int) { return 0; }
