// Writing output files so that a failure or a crash never destroys what was
// there: a regular file is replaced only by a complete new one (temporary
// file beside it, flushed to disk, renamed over it), symbolic links are
// followed to the file they name, and anything that is not a regular file
// (a device, a FIFO, an open descriptor such as /dev/stdout) is written in
// place and never removed or replaced. A folder is refused (EISDIR).
//
// Temporary files are named `.ravix-<pid>-<n>.tmp`, and their writer holds a
// lock on each for as long as it lives (an open-file-description lock). Those
// whose writer has gone (killed before it could clean up) are removed by a
// later writer that asks for it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ravix {

struct WriteOptions {
    // Each file and its folder reach the disk before the call returns. A
    // caller writing many files may turn this off and sync once at the end
    // (SyncFileSystemOf); the renames still leave only whole files.
    bool flush = true;
    // Removes the temporary files of gone processes from the folder before
    // writing into it. Off by default: where the file system has no locks, a
    // process of another machine or pid namespace writing into a shared
    // folder looks gone from here.
    bool removeStale = false;
    // Called with the complete temporary file's path right before it takes
    // the target's place.
    std::function<void(const std::string&)> beforeRename;
};

// Writes `size` bytes to `path`. Returns 0 or the errno value of the step
// that failed; on failure every path is as it was before the call.
int WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                        const WriteOptions& options = {});

struct FileOutput {
    std::string path;
    const void* data;
    std::size_t size;
};

// Writes several files as one: all temporary files are complete before the
// first target changes, and files written in place go before the renames, so
// a failure leaves every target as it was (short of a rename failing after
// another has succeeded). Returns 0 or the errno value; `failed`, when
// given, receives the index of the output that failed.
int WriteFilesAtomically(const std::vector<FileOutput>& outputs, std::size_t* failed = nullptr,
                         const WriteOptions& options = {});

// One file written piece by piece with the same guarantee: a regular file
// (or a new one) is written as a temporary file beside it and takes its
// place only on Commit; until then, or when the stream is destroyed without
// it, the target is as it was and the temporary file is removed (on
// signals too: AbandonTemporaryFiles). A device or FIFO is written in place.
class AtomicFileStream {
public:
    AtomicFileStream();
    ~AtomicFileStream();
    AtomicFileStream(const AtomicFileStream&) = delete;
    AtomicFileStream& operator=(const AtomicFileStream&) = delete;

    // 0 or the errno value.
    int Open(const std::string& path, const WriteOptions& options = {});
    int Write(const void* data, std::size_t size);
    // Over bytes already written, `offset` from the start (a header
    // completed at the end); the next Write still goes to the end. Fails
    // (ESPIPE) on a FIFO or terminal.
    int WriteAt(long long offset, const void* data, std::size_t size);
    // Whether WriteAt can work: false for a FIFO, pipe or terminal written in place.
    bool Seekable() const;
    int Commit();
    // The folder of the temporary file, where other temporary files of the
    // same write belong; empty for a target written in place.
    std::string TemporaryFolder() const;

private:
    struct State;
    State* state_;
};

// A file of this process's own, under a temporary name in a folder, for
// data too large to hold: read back with ReadAt, never renamed, removed
// when destroyed and on signals (AbandonTemporaryFiles).
class ScratchFile {
public:
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Each of these: 0 or the errno value.
    int Open(const std::string& folder);
    int Write(const void* data, std::size_t size);  // at the end
    int ReadAt(long long offset, void* data, std::size_t size) const;

private:
    struct State;
    State* state_;
};

// For a process about to end on a signal: removes every temporary file this
// process is writing, and makes every later write fail (EINTR) without
// leaving one. Async-signal-safe.
void AbandonTemporaryFiles() noexcept;

// Removes from `folder` the temporary files whose writer is gone: those
// whose lock can be taken, whatever pid their name holds; where locks are
// not supported, those whose pid is no process here. Returns how many.
int RemoveStaleTemporaryFiles(const std::string& folder);
// The judgement by pid alone, as where locks are not supported.
int RemoveStaleTemporaryFilesByPid(const std::string& folder);

// Brings everything written to the file system holding `folder` to the
// disk (syncfs). 0 or the errno value.
int SyncFileSystemOf(const std::string& folder);

}  // namespace ravix
