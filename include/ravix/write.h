// Writing files so that a failure, a crash or a signal never destroys what
// was there: a regular file is replaced only by a complete new one (a
// temporary file `.ravix-<pid>-<n>.tmp` beside it, flushed, renamed over
// it), a symbolic link is followed to the file it names, and what is not a
// regular file (a device, a FIFO, /dev/stdout) is written in place, never
// removed or replaced. A folder is refused. WritePicture writes this way.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ravix/export.h"

namespace ravix::api {

struct WriteOptions {
    // Each file and its folder reach the disk before the call returns.
    bool flush = true;
    // The temporary files that ended processes left in the folder are
    // removed first (RemoveLeftoverTemporaryFiles). Off by default: where
    // the file system has no locks, a process of another machine writing
    // into a shared folder looks ended from here.
    bool removeLeftovers = false;
    // Called with the complete temporary file's path just before it
    // replaces the file (not for a file written in place). What it throws
    // stops the write, the file as it was: an Error as it is, anything else
    // as an Error with its message.
    std::function<void(const std::string& temporary)> beforeReplace;
};

// Writes `size` bytes to `path`. Throws Error (a file's, with the errno in
// systemError()) naming the file: "out.png: cannot write: No space left on
// device"; a regular file is then as it was.
RAVIX_API void WriteFile(const std::string& path, const void* data, std::size_t size, const WriteOptions& options = {});

struct FileBytes {
    std::string path;
    const void* data = nullptr;
    std::size_t size = 0;
};
// Writes the files as one: every temporary file is complete before the
// first file changes, so a failure leaves every file as it was (short of a
// rename failing after another has been done). Throws Error as WriteFile,
// naming the file that failed.
RAVIX_API void WriteFiles(const std::vector<FileBytes>& files, const WriteOptions& options = {});

// Removes from `folder` the temporary files whose writer has ended (killed
// before it could remove them): those no process holds a lock on, or where
// the file system has no locks, those whose name's pid is no process here.
// Returns how many; 0 for a folder that cannot be read.
RAVIX_API int RemoveLeftoverTemporaryFiles(const std::string& folder);

// Brings everything written to the file system that holds `folder` to the
// disk at once: for a program that wrote many files with `flush` off. Throws
// Error (a file's, with the errno in systemError()) naming the folder:
// "out: cannot write: Input/output error".
RAVIX_API void SyncFileSystem(const std::string& folder);

// For a program about to end on a signal: removes every temporary file this
// process is writing and makes every later write of this library fail
// without leaving one. Async-signal-safe: call it from the signal handler.
RAVIX_API void AbandonTemporaryFiles() noexcept;

}  // namespace ravix::api
