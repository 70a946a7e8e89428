#include "core/engine/stream.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/picture/byte_lut.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;
using LevelTable = std::array<Byte, 256>;
using Counts = std::array<std::uint64_t, 256>;

// Rows handed to the sink at a time: whole strips of a TIFF on a few threads.
constexpr long long kChunkBytes = 4LL << 20;

LevelTable Identity() {
    LevelTable t;
    for (int v = 0; v < 256; ++v) t[v] = static_cast<Byte>(v);
    return t;
}

// `second` after `first`.
LevelTable Compose(const LevelTable& first, const LevelTable& second) {
    LevelTable t;
    for (int v = 0; v < 256; ++v) t[v] = second[first[v]];
    return t;
}

LevelTable PointwiseTable(const FilterRow& row) {
    Byte levels[256];
    PointwiseLevels(row, levels);
    LevelTable t;
    std::memcpy(t.data(), levels, 256);
    return t;
}

// A whole-picture pass's table from the level counts of its input.
LevelTable WholePictureTable(const FilterRow& row, const Counts& counts) {
    LevelTable t;
    if (row.levelMap.fromRange) {
        int lo = 255, hi = 0;
        for (int v = 0; v < 256; ++v)
            if (counts[v]) lo = std::min(lo, v), hi = std::max(hi, v);
        const LevelTable levels = Identity();
        row.levelMap.fromRange(levels.data(), t.data(), 256, lo, hi);
        return t;
    }
    if (!row.levelMap.fromCounts) throw std::logic_error("a whole-picture filter without a level map");
    // The counts of a picture in memory fit 32 bits. Beyond that they are
    // replaced by their ranks: the level map from counts orders the levels
    // by count and looks at nothing else.
    std::uint32_t narrow[256];
    const bool fits = std::all_of(counts.begin(), counts.end(), [](std::uint64_t c) { return c <= UINT32_MAX; });
    if (fits) {
        for (int v = 0; v < 256; ++v) narrow[v] = static_cast<std::uint32_t>(counts[v]);
    } else {
        std::vector<std::uint64_t> distinct(counts.begin(), counts.end());
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        for (int v = 0; v < 256; ++v)
            narrow[v] = static_cast<std::uint32_t>(std::lower_bound(distinct.begin(), distinct.end(), counts[v]) -
                                                   distinct.begin());
    }
    std::uint8_t map[256];
    row.levelMap.fromCounts(narrow, map);
    std::memcpy(t.data(), map, 256);
    return t;
}

Counts MappedCounts(const Counts& counts, const LevelTable& table) {
    Counts out{};
    for (int v = 0; v < 256; ++v) out[table[v]] += counts[v];
    return out;
}

// One link of the chain: hands out the next rows of its output in order.
class Stage {
public:
    virtual ~Stage() = default;
    virtual void Pull(Byte* rows, int count) = 0;
};

class SourceStage : public Stage {
public:
    explicit SourceStage(RowSource& source) : source_(source) {}
    void Pull(Byte* rows, int count) override { source_.Read(rows, count); }

private:
    RowSource& source_;
};

class TableStage : public Stage {
public:
    TableStage(std::unique_ptr<Stage> up, const LevelTable& table, int width)
        : up_(std::move(up)), table_(table), width_(width) {}
    void Pull(Byte* rows, int count) override {
        up_->Pull(rows, count);
        MapBytes(rows, rows, static_cast<std::size_t>(count) * width_, table_.data());
    }

private:
    std::unique_ptr<Stage> up_;
    LevelTable table_;
    int width_;
};

// What a part of a band needs: its input rows with their context, the
// output the pass writes, and the pass's scratch. Every pass of a stream
// cuts its bands into the same parts, so these are made once for each part
// of a band, not once for each pass.
struct PartBuffers {
    Picture in, out;
    FilterScratch scratch;
};

// The rows a chain's passes compute at a time and how they are shared among
// the threads: the same for every pass, from the widest context among them
// (more context than a pass reads is harmless).
struct Geometry {
    int above = 0, below = 0;  // the context rows above and below a band
    int bandRows = 0;          // output rows a pass computes at a time
    int partRows = 0;          // output rows of one thread's part of a band
    int partCopy = 0;          // rows of a part's copy: its rows with their context, at least kMinSide
    bool shared = false;       // whether the parts go to the threads
};

Geometry GeometryOf(std::span<const FilterRow* const> passes, int width, int height, int bandRows) {
    Geometry g;
    for (const FilterRow* row : passes) {
        if (row->pointwise) continue;
        g.above = std::max({g.above, row->reachAbove, row->written.top});
        g.below = std::max({g.below, row->reachBelow, row->written.bottom});
    }
    const int context = g.above + g.below;
    const int threads = ThreadCount();
    const Banding banding = CurrentBanding();
    // A part a few rows high whose copy stays in the core's cache, at least
    // twice its context so that the rows computed twice stay a small share.
    g.partRows = banding.bandRows > 0
                     ? banding.bandRows
                     : static_cast<int>(std::max<long long>({(64LL << 10) / width, 2LL * context, 8}));
    g.partRows = std::min(g.partRows, height);
    if (bandRows <= 0) {
        // A part for each thread, at most eight: more threads on a band
        // cost more buffers than they save where reading and writing the
        // files takes longest.
        const long long parts = std::min(threads, 8);
        bandRows = static_cast<int>(std::max<long long>(
            {parts * g.partRows, (1LL << 20) / width, 4LL * context, kMinSide}));
    }
    g.bandRows = std::min(bandRows, height);
    g.partRows = std::min(g.partRows, g.bandRows);
    g.partCopy = std::min(height, std::max(g.partRows + context, kMinSide));
    g.shared = threads > 1 && width <= kMaxSide &&
               static_cast<long long>(g.bandRows) * width >= std::max<long long>(banding.minPixels, 1) &&
               g.bandRows > g.partRows;
    return g;
}

// One pass of a local filter. Each band of output rows is computed from a
// window of the input that holds the band with the rows the passes reach
// and write around it, at least kMinSide rows; the window then slides down,
// keeping the rows the next band shares with it. A band is computed in
// parts on the threads, each from a copy of its rows with their context
// placed inside the window, exactly as a banded pass in memory places its
// bands inside the picture.
class PassStage : public Stage {
public:
    PassStage(std::unique_ptr<Stage> up, const FilterRow& row, int width, int height, const Geometry& g,
              std::vector<PartBuffers>& parts)
        : up_(std::move(up)), row_(row), width_(width), height_(height), g_(g), parts_(parts) {
        copyRows_ = std::min(height, std::max(g.bandRows + g.above + g.below, kMinSide));
        window_ = Picture::Band(width, copyRows_);
        work_ = Picture::Band(width, copyRows_);
    }

    void Pull(Byte* rows, int count) override {
        const std::size_t w = static_cast<std::size_t>(width_);
        while (count > 0) {
            if (readyFrom_ == readyTo_) NextBand();
            const int n = std::min(count, readyTo_ - readyFrom_);
            std::memcpy(rows, work_.row(readyFrom_ - windowTop_), n * w);
            rows += n * w;
            count -= n;
            readyFrom_ += n;
        }
    }

private:
    void NextBand() {
        const int y0 = readyTo_, y1 = std::min(height_, y0 + g_.bandRows);
        const int top = std::clamp(y0 - g_.above, 0, height_ - copyRows_);
        const int held = windowFill_ ? windowTop_ + copyRows_ : 0;  // first row not yet read
        if (top > held) throw std::logic_error("a band's window skips rows");
        const int keep = std::max(0, held - top);
        const std::size_t w = static_cast<std::size_t>(width_);
        if (keep > 0 && top > windowTop_) std::memmove(window_.row(0), window_.row(top - windowTop_), keep * w);
        up_->Pull(window_.row(keep), copyRows_ - keep);
        windowTop_ = top;
        windowFill_ = true;
        if (g_.shared) {
            const int parts = (y1 - y0 + g_.partRows - 1) / g_.partRows;
            tbb::parallel_for(tbb::blocked_range<int>(0, parts, 1), [&](const tbb::blocked_range<int>& r) {
                for (int p = r.begin(); p < r.end(); ++p) {
                    PartBuffers& b = parts_[static_cast<std::size_t>(p)];
                    const int p0 = y0 + p * g_.partRows, p1 = std::min(y1, p0 + g_.partRows);
                    // Inside the window, which lies inside the picture: a
                    // copy meets the picture's edge only where the window does.
                    const int from = std::clamp(p0 - g_.above, windowTop_, windowTop_ + copyRows_ - g_.partCopy);
                    std::memcpy(b.in.data(), window_.row(from - windowTop_), b.in.size());
                    b.out.CopyFrom(b.in);
                    row_.fast(b.in, b.out, b.scratch);
                    std::memcpy(work_.row(p0 - windowTop_), b.out.row(p0 - from), (p1 - p0) * w);
                }
            }, tbb::simple_partitioner());
        } else {
            work_.CopyFrom(window_);
            row_.fast(window_, work_, scratch_);
        }
        readyFrom_ = y0;
        readyTo_ = y1;
    }

    std::unique_ptr<Stage> up_;
    const FilterRow& row_;
    int width_, height_;
    Geometry g_;
    std::vector<PartBuffers>& parts_;
    int copyRows_ = 0;
    Picture window_, work_;
    FilterScratch scratch_;
    int windowTop_ = 0;
    bool windowFill_ = false;
    int readyFrom_ = 0, readyTo_ = 0;
};

// The passes in order; RegionGrow and indices beyond the catalogue run
// nothing and are left out.
std::vector<const FilterRow*> Passes(std::span<const Step> steps) {
    std::vector<const FilterRow*> passes;
    for (const Step& step : steps) {
        if (step.filter >= kFilterCount) continue;
        const FilterRow& row = CatalogueRow(step.filter);
        if (!row.fast) continue;
        for (int t = 0; t < step.times; ++t) passes.push_back(&row);
    }
    return passes;
}

}  // namespace

int StreamSteps(RowSource& source, std::span<const Step> steps, RowSink& sink, StreamSettings settings) {
    const int w = source.width(), h = source.height();
    const std::vector<const FilterRow*> passes = Passes(steps);
    // The tables of the pointwise passes, whole-picture ones once their
    // statistics are known.
    std::vector<std::optional<LevelTable>> tables(passes.size());
    for (std::size_t i = 0; i < passes.size(); ++i)
        if (passes[i]->pointwise && !passes[i]->wholePicture) tables[i] = PointwiseTable(*passes[i]);

    const Geometry geometry = GeometryOf(passes, w, h, settings.bandRows);
    // Made here rather than on the threads, each of which would keep what it
    // freed for itself.
    std::vector<PartBuffers> parts(
        geometry.shared ? static_cast<std::size_t>((geometry.bandRows + geometry.partRows - 1) / geometry.partRows) : 0);
    for (PartBuffers& part : parts) {
        part.in = Picture::Band(w, geometry.partCopy);
        part.out = Picture::Band(w, geometry.partCopy);
    }
    const int chunkRows = std::clamp(static_cast<int>(kChunkBytes / w), 1, h);
    std::vector<Byte> chunk(static_cast<std::size_t>(chunkRows) * w);
    // Each sweep reads `from` and runs the passes from `start`; `from` is
    // the source or the rows kept by the sweep before.
    RowSource* from = &source;
    std::size_t start = 0;
    std::unique_ptr<StoredRows> kept;
    int sourceSweeps = 0;
    for (bool first = true;; first = false) {
        if (!first) from->Restart();
        if (from == &source) ++sourceSweeps;
        // The chain up to the first whole-picture pass without its table;
        // runs of pointwise passes become one table.
        std::unique_ptr<Stage> chain = std::make_unique<SourceStage>(*from);
        std::optional<LevelTable> pending;
        bool local = false;
        std::size_t i = start;
        for (; i < passes.size(); ++i) {
            const FilterRow& row = *passes[i];
            if (row.pointwise) {
                if (!tables[i]) break;
                pending = pending ? Compose(*pending, *tables[i]) : *tables[i];
                continue;
            }
            if (pending) chain = std::make_unique<TableStage>(std::move(chain), *pending, w), pending.reset();
            chain = std::make_unique<PassStage>(std::move(chain), row, w, h, geometry, parts);
            local = true;
        }
        if (pending) chain = std::make_unique<TableStage>(std::move(chain), *pending, w);

        if (i == passes.size()) {
            for (int y = 0; y < h; y += chunkRows) {
                const int n = std::min(chunkRows, h - y);
                chain->Pull(chunk.data(), n);
                sink.Write(chunk.data(), n);
            }
            return sourceSweeps;
        }
        // Level tables alone cost less to apply again than to keep.
        std::unique_ptr<StoredRows> keeping = local && settings.store ? settings.store->Make(w, h) : nullptr;
        // Gather the counts where the chain stops; they carry through the
        // pointwise passes after it, so every whole-picture pass up to the
        // next local pass gets its table from this one sweep.
        Counts counts{};
        for (int y = 0; y < h; y += chunkRows) {
            const int n = std::min(chunkRows, h - y);
            chain->Pull(chunk.data(), n);
            if (keeping) keeping->Write(chunk.data(), n);
            std::uint32_t part[256];
            CountBytes(chunk.data(), static_cast<std::size_t>(n) * w, part);
            for (int v = 0; v < 256; ++v) counts[v] += part[v];
        }
        const std::size_t stop = i;
        for (; i < passes.size() && passes[i]->pointwise; ++i) {
            if (!tables[i]) tables[i] = WholePictureTable(*passes[i], counts);
            counts = MappedCounts(counts, *tables[i]);
        }
        if (keeping) {
            // The rows read through are given up with the chain reading them.
            chain.reset();
            kept = std::move(keeping);
            from = &kept->ReadBack();
            start = stop;
        }
    }
}

ReadAheadSource::ReadAheadSource(RowSource& from)
    : from_(from), bandRows_(std::clamp(static_cast<int>((1 << 20) / std::max(1, from.width())), 1, std::max(1, from.height()))) {
    for (Buffer& b : buffers_) b.rows.resize(static_cast<std::size_t>(bandRows_) * static_cast<std::size_t>(from.width()));
}

ReadAheadSource::~ReadAheadSource() { Stop(); }

void ReadAheadSource::Start() {
    started_ = true;
    try {
        thread_ = std::thread([this] { Produce(); });
    } catch (const std::system_error&) {
        inPlace_ = true;
    }
}

void ReadAheadSource::Stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (Buffer& b : buffers_) b.count = 0, b.failure = nullptr;
    started_ = stopping_ = inPlace_ = false;
    reading_ = taken_ = 0;
}

void ReadAheadSource::Restart() {
    Stop();
    from_.Restart();
}

// The bands in turn into the two buffers, each once it is free.
void ReadAheadSource::Produce() {
    const int h = from_.height();
    for (int y = 0, next = 0; y < h; y += bandRows_, next ^= 1) {
        Buffer& b = buffers_[next];
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [&] { return stopping_ || b.count == 0; });
            if (stopping_) return;
        }
        const int n = std::min(bandRows_, h - y);
        std::exception_ptr failure;
        try {
            from_.Read(b.rows.data(), n);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard guard(lock_);
            b.count = n;
            b.failure = failure;
        }
        changed_.notify_all();
        if (failure) return;
    }
}

void ReadAheadSource::Read(std::uint8_t* rows, int count) {
    if (!started_) Start();
    if (inPlace_) return from_.Read(rows, count);
    const std::size_t w = static_cast<std::size_t>(from_.width());
    while (count > 0) {
        Buffer& b = buffers_[reading_];
        {
            std::unique_lock guard(lock_);
            changed_.wait(guard, [&] { return b.count > 0; });
        }
        if (b.failure) std::rethrow_exception(b.failure);
        const int n = std::min(count, b.count - taken_);
        std::memcpy(rows, b.rows.data() + static_cast<std::size_t>(taken_) * w, static_cast<std::size_t>(n) * w);
        rows += static_cast<std::size_t>(n) * w;
        count -= n;
        taken_ += n;
        if (taken_ == b.count) {
            {
                std::lock_guard guard(lock_);
                b.count = 0;
            }
            changed_.notify_all();
            reading_ ^= 1;
            taken_ = 0;
        }
    }
}

}  // namespace ravix
