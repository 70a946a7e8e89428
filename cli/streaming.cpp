#include "cli/streaming.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "cli/common.h"
#include "cli/memory.h"
#include "cli/region.h"
#include "core/files/io_error.h"
#include "core/files/picture_kinds.h"
#include "core/files/row_files.h"
#include "core/picture/picture.h"

namespace ravix::cli {

const CLI::Validator& MemorySizeCheck() {
    static const CLI::Validator check(
        [](const std::string& v) { return ParseMemorySize(v) ? std::string() : "not a memory size: " + v; }, "");
    return check;
}

std::string StreamedReadText(const std::string& path, const std::exception& e) {
    if (const auto* io = dynamic_cast<const IoError*>(&e))
        return ShownPath(path) + ": " + FailureReason(*io, path, FileRole::Picture);
    return ShownPath(path) + ": " + e.what();
}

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
                                              const std::optional<Region>& region, long long budget,
                                              const std::function<void(int width, int height)>& checkRegion) {
    if (!WritesAsRows(OutputKindOf(output)) || !ReadsAsRows(InputKindOf(input))) return std::nullopt;
    // A FIFO or a device is read whole, once.
    struct stat st {};
    if (::stat(input.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::optional<api::RowReader> reader;
    try {
        reader.emplace(input);
    } catch (const api::Error& e) {
        throw CommandError(command, ShownError(e, input, output));
    }
    checkRegion(reader->width(), reader->height());
    const std::optional<api::Region> within = region ? std::optional(ApiRegion(*region)) : std::nullopt;
    if (!api::StreamsRun(*reader, output, steps, within, budget)) return std::nullopt;
    return reader;
}

std::unique_ptr<RowSource> OpenIfStreamed(const CLI::App& command, const std::string& path, long long budget) {
    if (!ReadsAsRows(InputKindOf(path))) return nullptr;
    std::unique_ptr<RowSource> source;
    try {
        source = OpenRowFile(path);
    } catch (const RowFileError&) {
        return nullptr;
    } catch (const std::exception& e) {
        // The header's own refusals, sizes by the streamed limits.
        throw CommandError(command, StreamedReadText(path, e));
    }
    if (api::FitsInMemory(source->width(), source->height(), budget)) return nullptr;
    return source;
}

}  // namespace ravix::cli
