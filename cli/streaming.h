// Which pictures the commands stream row by row instead of holding them
// whole: one rule for run, batch, info, histogram and profile.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "core/picture/row_stream.h"

namespace ravix::cli {

// Refuses a --memory value that ParseMemorySize does not take.
const CLI::Validator& MemorySizeCheck();

// Whether a picture of this size is held in memory under `budget` bytes:
// it is within the in-memory limits and InMemoryBytes fits.
bool FitsInMemory(long long width, long long height, long long budget);

// The input as rows when it is to be streamed: a kind read as rows whose
// header declares a picture that does not fit in memory. Null for the
// in-memory path, which also words the refusal of a file that cannot be
// opened. A header's refusal or a failed read becomes a CommandError naming
// the file.
std::unique_ptr<RowSource> OpenIfStreamed(const CLI::App& command, const std::string& path, long long budget);

// The message for a failure while the rows of `path` are read.
std::string StreamedReadText(const std::string& path, const std::exception& e);

}  // namespace ravix::cli
