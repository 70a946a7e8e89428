#include "core/engine/stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/picture/byte_lut.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;
using LevelTable = std::array<Byte, 256>;
using Counts = std::array<std::uint64_t, 256>;

// A band's window should be large enough that a banded pass may still share
// it among the threads, and small enough that a chain of passes holds little.
constexpr long long kBandBytes = 4LL << 20;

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

// One pass of a local filter. Each band of output rows is computed from a
// window of the input that holds the band with the rows the pass reaches
// and writes around it, at least kMinSide rows, placed as a banded pass in
// memory places it; the window then slides down, keeping the rows the next
// band shares with it.
class PassStage : public Stage {
public:
    PassStage(std::unique_ptr<Stage> up, const FilterRow& row, int width, int height, int bandRows)
        : up_(std::move(up)), row_(row), width_(width), height_(height) {
        above_ = std::max(row.reachAbove, row.written.top);
        below_ = std::max(row.reachBelow, row.written.bottom);
        if (bandRows <= 0)
            bandRows = static_cast<int>(std::max<long long>({kBandBytes / width, 4LL * (above_ + below_), kMinSide}));
        bandRows_ = std::min(bandRows, height);
        copyRows_ = std::min(height, std::max(bandRows_ + above_ + below_, kMinSide));
        window_ = Picture::Band(width, copyRows_);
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
        const int y0 = readyTo_, y1 = std::min(height_, y0 + bandRows_);
        const int top = std::clamp(y0 - above_, 0, height_ - copyRows_);
        const int held = windowFill_ ? windowTop_ + copyRows_ : 0;  // first row not yet read
        if (top > held) throw std::logic_error("a band's window skips rows");
        const int keep = std::max(0, held - top);
        if (keep > 0 && top > windowTop_) std::memmove(window_.row(0), window_.row(top - windowTop_), keep * static_cast<std::size_t>(width_));
        up_->Pull(window_.row(keep), copyRows_ - keep);
        windowTop_ = top;
        windowFill_ = true;
        work_.CopyFrom(window_);
        // A large window is shared among the threads as a banded pass in
        // memory; otherwise one copy is enough.
        if (ThreadCount() > 1 && width_ <= kMaxSide &&
            static_cast<long long>(window_.size()) >= CurrentBanding().minPixels)
            RunPass(row_, work_, spare_, scratch_);
        else
            row_.fast(window_, work_, scratch_);
        readyFrom_ = y0;
        readyTo_ = y1;
    }

    std::unique_ptr<Stage> up_;
    const FilterRow& row_;
    int width_, height_;
    int above_ = 0, below_ = 0, bandRows_ = 0, copyRows_ = 0;
    Picture window_, work_, spare_;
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

    const int chunkRows = std::clamp(static_cast<int>(kBandBytes / w), 1, h);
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
            chain = std::make_unique<PassStage>(std::move(chain), row, w, h, settings.bandRows);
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

}  // namespace ravix
