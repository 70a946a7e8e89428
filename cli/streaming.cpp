/*
 * Decides whether an input is streamed by rows or left to the in-memory path, and runs the steps
 * over a streamed one. The decision needs the opened file's declared size, so a source that turns
 * out to fit is dropped again.
 */
#include "cli/streaming.h"

#include "cli/common.h"
#include "cli/memory.h"
#include "core/engine/stream.h"
#include "core/files/io_error.h"
#include "core/files/picture_kinds.h"
#include "core/files/row_files.h"
#include "core/picture/picture.h"

namespace ravix::cli {

const CLI::Validator& MemorySizeCheck() {
    // CLI11 takes an empty string as acceptance and other text as the error.
    static const CLI::Validator check(
        [](const std::string& v) { return ParseMemorySize(v) ? std::string() : "not a memory size: " + v; }, "");
    return check;
}

bool FitsInMemory(long long width, long long height, long long budget) {
    // The size limits are tested first, so the product is formed only for sizes they accept.
    return !PictureSizeProblem(width, height) && InMemoryBytes(width * height) <= budget;
}

void StreamInto(RowSource& source, std::span<const Step> steps, RowFileSink& sink, std::function<void()> beforeEach) {
    ScratchRowStore store(sink.ScratchFolder(), std::move(beforeEach));
    StreamSettings settings;
    // An empty folder leaves settings.store as it was, and the store made above goes unused.
    if (!sink.ScratchFolder().empty()) settings.store = &store;
    StreamSteps(source, steps, sink, settings);
}

std::string StreamedReadText(const std::string& path, const std::exception& e) {
    if (dynamic_cast<const IoError*>(&e)) return ShownPath(path) + ": " + ErrorBoxText(e.what());
    return ShownPath(path) + ": " + e.what();
}

std::unique_ptr<RowSource> OpenIfStreamed(const CLI::App& command, const std::string& path, long long budget) {
    if (!ReadsAsRows(InputKindOf(path))) return nullptr;
    std::unique_ptr<RowSource> source;
    try {
        source = OpenRowFile(path);
    } catch (const RowFileError&) {
        // This handler must precede the general one, which would turn the failure into a
        // CommandError.
        return nullptr;
    } catch (const std::exception& e) {
        // The header's own refusals, sizes by the streamed limits.
        throw CommandError(command, StreamedReadText(path, e));
    }
    if (FitsInMemory(source->width(), source->height(), budget)) return nullptr;
    return source;
}

}  // namespace ravix::cli
