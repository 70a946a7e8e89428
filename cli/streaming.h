// Which pictures the commands stream row by row instead of holding them
// whole: one rule for run, batch, info, histogram and profile.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "core/engine/steps.h"
#include "core/files/row_files.h"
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

// The steps over the rows of `source` into `sink`. Rows a later sweep would
// otherwise compute again are kept beside the output, not beside one written
// in place (a device's folder is no place for them); `beforeEach` is called
// before each read of kept rows. Throws as StreamSteps does.
void StreamInto(RowSource& source, std::span<const Step> steps, RowFileSink& sink,
                std::function<void()> beforeEach = {});

// The message for a failure while the rows of `path` are read.
std::string StreamedReadText(const std::string& path, const std::exception& e);

// The message for a failed write into `sink`, the output `path`: it names
// the output, or the folder of the rows kept for a later sweep.
std::string StreamedWriteText(const std::string& path, const RowFileSink& sink, const RowFileError& e);

}  // namespace ravix::cli
