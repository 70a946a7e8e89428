// Writing output files so that a failure or a crash never destroys what was
// there: a regular file is replaced only by a complete new one (temporary
// file beside it, flushed to disk, renamed over it), symbolic links are
// followed to the file they name, and anything that is not a regular file
// (a device, a FIFO, an open descriptor such as /dev/stdout) is written in
// place and never removed or replaced. A folder is refused (EISDIR).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ravix {

// Writes `size` bytes to `path`. Returns 0 or the errno value of the step
// that failed; on failure every path is as it was before the call.
int WriteFileAtomically(const std::string& path, const void* data, std::size_t size);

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
int WriteFilesAtomically(const std::vector<FileOutput>& outputs, std::size_t* failed = nullptr);

// Tests stop the writer between the complete temporary file and its rename:
// when this environment variable names a FIFO, the writer opens it for
// writing, writes the temporary file's path and a new line, closes it, then
// opens it for reading and waits for end of file before renaming.
inline constexpr const char* kPauseBeforeRenameVariable = "RAVIX_TEST_PAUSE_BEFORE_RENAME";

}  // namespace ravix
