#include "cli/streaming.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "cli/common.h"
#include "cli/memory.h"
#include "cli/region.h"
#include "ravix/stream.h"

namespace ravix::cli {

const CLI::Validator& MemorySizeCheck() {
    // CLI11 takes an empty string as acceptance and other text as the error.
    static const CLI::Validator check(
        [](const std::string& v) { return ParseMemorySize(v) ? std::string() : "not a memory size: " + v; }, "");
    return check;
}

namespace {

// A FIFO or a device is read whole, once, by the in-memory path.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ShownError(const api::Error& e, const std::string& input, const std::string& output) {
    const std::string what = e.what();
    for (const std::string* path : {&input, &output})
        if (what.starts_with(*path + ": ")) return ShownPath(*path) + what.substr(path->size());
    // The folder of the kept rows, then the output's name.
    const std::string kept = ": cannot write the rows kept for a later sweep of ";
    const std::string name = std::filesystem::path(output).filename().string();
    const std::size_t at = what.find(kept);
    if (at == std::string::npos || what.compare(at + kept.size(), name.size() + 2, name + ": ") != 0) return what;
    return ShownPath(what.substr(0, at)) + kept + ShownPath(name) + what.substr(at + kept.size() + name.size());
}

std::optional<api::RowReader> OpenStreamedRun(const CLI::App& command, const std::string& input,
                                              const std::string& output, const std::vector<api::Step>& steps,
                                              const std::optional<api::Region>& region, long long budget,
                                              const std::function<void(int width, int height)>& checkRegion) {
    if (!api::WritesByRows(output) || !api::ReadsByRows(input) || !IsRegularFile(input)) return std::nullopt;
    std::optional<api::RowReader> reader;
    try {
        reader.emplace(input);
    } catch (const api::Error& e) {
        throw CommandError(command, ShownError(e, input, output));
    }
    checkRegion(reader->width(), reader->height());
    if (!api::StreamsRun(*reader, output, steps, region, budget)) return std::nullopt;
    return reader;
}

std::optional<api::RowReader> OpenIfStreamed(const CLI::App& command, const std::string& path, long long budget) {
    if (!api::ReadsByRows(path) || !IsRegularFile(path)) return std::nullopt;
    std::optional<api::RowReader> reader;
    try {
        reader.emplace(path);
    } catch (const api::Error& e) {
        // The header's own refusals, sizes by the streamed limits; a file that
        // cannot be opened is worded as the in-memory path words it.
        throw CommandError(command, ShownMessage(path, e));
    }
    if (api::FitsInMemory(reader->width(), reader->height(), budget)) return std::nullopt;
    return reader;
}

}  // namespace ravix::cli
