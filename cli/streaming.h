// Which pictures the commands stream row by row instead of holding them
// whole: one rule for run, batch, info, histogram and profile.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ravix/files.h"
#include "ravix/run.h"
#include "ravix/stream.h"

namespace ravix::cli {

// Refuses a --memory value that ParseMemorySize does not take.
const CLI::Validator& MemorySizeCheck();

// The input as rows when it is to be streamed: a regular file of a kind
// read as rows whose header declares a picture that does not fit in memory.
// Empty for the in-memory path, which also reads what is not a regular file.
// A header's refusal becomes a CommandError naming the file.
std::optional<api::RowReader> OpenIfStreamed(const CLI::App& command, const std::string& path, long long budget);

// The input of `run` or of a picture of `batch` as rows when the library
// streams the run (api::StreamsRun: by default whenever the kinds and the
// steps allow it), else empty: for the in-memory path, which also reads what
// is not a regular file and words the refusal of an input that cannot be
// opened. `region` is checked against the picture's size by `checkRegion`
// first, which throws to refuse it. A header's refusal becomes a
// CommandError naming the file.
std::optional<api::RowReader> OpenStreamedRun(const CLI::App& command, const std::string& input,
                                              const std::string& output, const std::vector<api::Step>& steps,
                                              const std::optional<api::Region>& region, long long budget,
                                              const std::function<void(int width, int height)>& checkRegion);

// A library error's message as the commands show it: the file it names
// first (the input, the output, or the folder of the rows kept for a later
// sweep of the output) escaped as ShownPath escapes it.
std::string ShownError(const api::Error& e, const std::string& input, const std::string& output);

}  // namespace ravix::cli
