// Where the tests stop ravix-cli. Only the test build (ravix-cli-seams,
// never installed) has these hooks; in the shipped program they do nothing.
#pragma once

#include <functional>
#include <string>

namespace ravix {

// When this environment variable names a FIFO, the writer, holding a
// complete temporary file, opens it for writing, writes the temporary file's
// path and a new line, closes it, then opens it for reading and waits for
// end of file before renaming.
inline constexpr const char* kPauseBeforeRenameVariable = "RAVIX_TEST_PAUSE_BEFORE_RENAME";

// When this environment variable names a file, every pass over a picture
// appends one byte to it before it runs.
inline constexpr const char* kPassLogVariable = "RAVIX_TEST_PASS_LOG";

namespace cli {

// What the writer calls before each rename (see WriteOptions).
std::function<void(const std::string&)> BeforeRenameHook();

// Called before every pass.
void BeforePassSeam();

}  // namespace cli
}  // namespace ravix
