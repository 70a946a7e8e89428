#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <system_error>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/region.h"
#include "core/engine/stream.h"
#include "core/files/io_error.h"
#include "core/files/picture_kinds.h"
#include "core/files/row_files.h"
#include "lib/internal.h"
#include "ravix/stream.h"

namespace ravix::api {
namespace {

// Thrown through the stream when progress asks it to stop.
struct Stopped {};

// The rows of the reader's source, progress asked before each read.
class WatchedSource : public ravix::RowSource {
public:
    WatchedSource(ravix::RowSource& from, const std::function<bool()>& keepGoing) : from_(from), keepGoing_(keepGoing) {}
    int width() const override { return from_.width(); }
    int height() const override { return from_.height(); }
    void Restart() override { from_.Restart(); }
    void Read(std::uint8_t* rows, int count) override {
        if (!keepGoing_()) throw Stopped{};
        from_.Read(rows, count);
    }
    void Skip(int count) override { from_.Skip(count); }

private:
    ravix::RowSource& from_;
    const std::function<bool()>& keepGoing_;
};

// The output's rows, counted for progress.
class CountedSink : public ravix::RowSink {
public:
    explicit CountedSink(ravix::RowFileSink& to) : to_(to) {}
    void Write(const std::uint8_t* rows, int count) override {
        to_.Write(rows, count);
        written += count;
    }
    long long written = 0;

private:
    ravix::RowFileSink& to_;
};

Error FileError(const std::string& path, const std::string& reason, int err = 0) {
    return Error(path + ": " + reason, Error::Kind::File, err);
}

// The folder of the rows kept for a later sweep, by its name, not as ".".
std::string KeptFolder(const ravix::RowFileSink& sink) {
    std::error_code ec;
    std::string folder = std::filesystem::absolute(sink.ScratchFolder(), ec).lexically_normal().string();
    if (ec) folder = sink.ScratchFolder();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

long long DefaultMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 1LL << 30;
    return static_cast<long long>(pages) * pageSize / 4;
}

bool FitsInMemory(long long width, long long height, long long memory) {
    return !ravix::PictureSizeProblem(width, height) && 3 * width * height <= memory;
}

bool WritesByRows(const std::string& path) { return ravix::WritesAsRows(ravix::OutputKindOf(path)); }

bool StreamsRun(const RowReader& input, const std::string& output, const std::vector<Step>& steps,
                const std::optional<Region>& region, long long memory) {
    if (!ravix::WritesAsRows(ravix::OutputKindOf(output))) return false;
    const ravix::RowSource& source = *RowReaderAccess::Of(input).source;
    const int w = source.width(), h = source.height();
    if (!FitsInMemory(w, h, memory)) return true;
    // A TIFF streamed completes its header last: into a FIFO or a device it
    // is written whole when it can be.
    struct stat st {};
    if (ravix::OutputKindOf(output) == ravix::PictureKind::Tiff && ::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    if (region && !(region->x == 0 && region->y == 0 && region->width == w && region->height == h)) return false;
    for (const Step& step : steps)
        if (step.filter < ravix::kFilterCount && ravix::CatalogueRow(step.filter).wholePicture) return false;
    return true;
}

bool StreamRun(RowReader& input, const std::string& output, const std::vector<Step>& steps,
               const StreamOptions& options) {
    RowReader::Data& reader = RowReaderAccess::Of(input);
    const std::vector<ravix::Step> core = CoreSteps(steps);
    ravix::RowSource& source = *reader.source;
    const int w = source.width(), h = source.height();
    std::optional<ravix::Region> region;
    if (options.region) {
        const ravix::Region r{options.region->x, options.region->y, options.region->width, options.region->height};
        if (const auto problem = ravix::RegionProblem(r, w, h)) throw Error(reader.path + ": " + *problem);
        if (!(r == ravix::Region{0, 0, w, h})) region = r;
    }
    ravix::WriteOptions writing;
    writing.flush = options.flush;
    writing.removeStale = options.removeLeftovers;
    writing.beforeRename = options.beforeReplace;
    ravix::RowFileSink file;
    if (const int err = file.Open(output, w, h, writing))
        throw FileError(output,
                        err == ESPIPE ? "cannot write: a TIFF streamed in bands needs a file it can seek in, not a pipe or terminal"
                                      : ravix::WriteFailureReason(err),
                        err);
    CountedSink sink(file);
    const std::function<bool()> keepGoing = [&] { return !options.progress || options.progress(sink.written, h); };
    // The reader's place is unknown once the stream has read from it.
    if (reader.next != 0) source.Restart();
    reader.next = INT_MAX;
    try {
        OnThreads(options.threads, [&] {
            // Decoding overlaps the passes where a second thread may run and
            // the picture is more than a few bands (a thread costs more than
            // it saves on a small one).
            std::optional<ravix::ReadAheadSource> ahead;
            if (ravix::ThreadCount() > 1 && options.threads != 1 && static_cast<long long>(w) * h >= (8LL << 20))
                ahead.emplace(source);
            WatchedSource watched(ahead ? static_cast<ravix::RowSource&>(*ahead) : source, keepGoing);
            if (region) {
                ravix::PassBuffers buffers;
                ravix::StreamStepsInRegion(watched, *region, core, sink, buffers);
                return;
            }
            // Kept rows go beside the output, not beside one written in
            // place (a device's folder is no place for them).
            ravix::ScratchRowStore store(file.ScratchFolder(), [&] {
                if (!keepGoing()) throw Stopped{};
            });
            ravix::StreamSettings settings;
            if (!file.ScratchFolder().empty()) settings.store = &store;
            ravix::StreamSteps(watched, core, sink, settings);
        });
    } catch (const Stopped&) {
        return false;
    } catch (const ravix::RowFileError& e) {
        if (e.step() != ravix::RowFileError::Keep) throw FileError(output, ravix::WriteFailureReason(e.err()), e.err());
        const std::string name = std::filesystem::path(output).filename().string();
        throw FileError(KeptFolder(file), ravix::KeptRowsFailureReason(name, e.err()), e.err());
    } catch (const ravix::IoError& e) {
        throw FileError(reader.path, ravix::FailureReason(e, reader.path, ravix::FileRole::Picture), e.err());
    } catch (const std::bad_alloc&) {
        throw Error("there is not enough memory", Error::Kind::Memory);
    } catch (const std::exception& e) {
        throw FileError(reader.path, e.what());
    }
    if (!keepGoing()) return false;
    if (const int err = file.Finish()) throw FileError(output, ravix::WriteFailureReason(err), err);
    return true;
}

}  // namespace ravix::api
