#include "cli/streaming.h"

#include <filesystem>
#include <system_error>

#include "cli/common.h"
#include "cli/memory.h"
#include "core/engine/stream.h"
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

bool FitsInMemory(long long width, long long height, long long budget) {
    return !PictureSizeProblem(width, height) && InMemoryBytes(width * height) <= budget;
}

void StreamInto(RowSource& source, std::span<const Step> steps, RowFileSink& sink, std::function<void()> beforeEach) {
    ScratchRowStore store(sink.ScratchFolder(), std::move(beforeEach));
    StreamSettings settings;
    if (!sink.ScratchFolder().empty()) settings.store = &store;
    StreamSteps(source, steps, sink, settings);
}

std::string StreamedReadText(const std::string& path, const std::exception& e) {
    if (const auto* io = dynamic_cast<const IoError*>(&e))
        return ShownPath(path) + ": " + FailureReason(*io, path, FileRole::Picture);
    return ShownPath(path) + ": " + e.what();
}

std::string StreamedWriteText(const std::string& path, const RowFileSink& sink, const RowFileError& e) {
    if (e.step() != RowFileError::Keep) return CannotWriteText(path, e.err());
    // The working folder by its name, not as ".".
    std::error_code ec;
    std::string folder = std::filesystem::absolute(sink.ScratchFolder(), ec).lexically_normal().string();
    if (ec) folder = sink.ScratchFolder();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string name = std::filesystem::path(path).filename().string();
    return ShownPath(folder) + ": " + KeptRowsFailureReason(ShownPath(name), e.err());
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
    if (FitsInMemory(source->width(), source->height(), budget)) return nullptr;
    return source;
}

}  // namespace ravix::cli
