#include "core/engine/passes.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <mutex>
#include <utility>

#include "core/engine/pass_context.h"
#include "core/picture/byte_lut.h"
#include "core/picture/cpu_target.h"
#include "core/picture/setting_warnings.h"
#include "core/picture/parallel.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;

// Below this many pixels a pass stays on one thread: for the cheapest banded
// pass, the bands' copies and hand-outs cost more than a second thread
// saves (bench/bench_banding.cpp measures it).
constexpr long long kMinBandedPixels = 1LL << 20;

// A band and its two working copies should stay in the core's second-level
// cache, so a pass reads and writes main memory once.
constexpr long long kBandBytes = 128 * 1024;

std::atomic<long long> gMinPixels{kMinBandedPixels};
std::atomic<int> gBandRows{0};

struct ThreadLimit {
    std::mutex lock;
    std::unique_ptr<tbb::global_control> control;
    std::atomic<int> count{1};

    ThreadLimit() {
        int n = 0;
        if (const char* env = std::getenv("RAVIX_THREADS"); env && *env) {
            char* end = nullptr;
            const long v = std::strtol(env, &end, 10);
            if (*end == '\0' && v >= 0 && v <= 4096)
                n = static_cast<int>(v);
            else
                KeepSettingWarning(std::string("RAVIX_THREADS=") + env + " is not a thread count; using all cores");
        }
        Set(n);
    }
    void Set(int n) {
        std::lock_guard<std::mutex> guard(lock);
        control.reset();
        if (n <= 0) {
            count = tbb::info::default_concurrency();
        } else {
            control = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism,
                                                            static_cast<std::size_t>(n));
            count = n;
        }
    }
};

ThreadLimit& Limit() {
    static ThreadLimit limit;
    return limit;
}

// What one thread needs to run a band: the band's input rows with their
// reach, the output it writes, and the pass's own scratch.
struct BandBuffers {
    Picture in, out;
    FilterScratch scratch;
};

tbb::enumerable_thread_specific<BandBuffers>& Buffers() {
    static tbb::enumerable_thread_specific<BandBuffers> buffers;
    return buffers;
}

struct Bands {
    int rows;   // output rows per band (the last may have fewer)
    int count;
    int Start(int b) const { return b * rows; }
};

Bands Split(int width, int height, int halo) {
    int rows = gBandRows.load(std::memory_order_relaxed);
    if (rows <= 0) {
        const int most = std::max(static_cast<int>(kBandBytes / width) - halo, 1);
        // Equal bands, as many as a multiple of the threads: every copy is
        // as high as the highest band, so a short last band would cost a
        // whole one.
        const int threads = std::max(ThreadCount(), 1);
        int count = (height + most - 1) / most;
        count = (count + threads - 1) / threads * threads;
        rows = (height + count - 1) / count;
        // The reach is computed twice at every seam: keep it a small share.
        rows = std::max({rows, 4 * halo, kMinSide});
    }
    rows = std::max(rows, 1);
    return {rows, (height + rows - 1) / rows};
}

// A local pass's bands. Rows a band needs beyond its own: what the pass
// reads, and enough that the band's rows lie inside the area the pass writes
// in its own copy. Every copy has the same height, at least the smallest
// picture's: a band near an edge takes more rows on the other side, which is
// harmless (more context), and the working pictures are never made again.
struct LocalBands {
    int above;
    Bands bands;
    int copyRows;
};

LocalBands LocalBandsOf(const FilterRow& row, int w, int h) {
    const int above = ContextAbove(row), below = ContextBelow(row);
    const Bands bands = Split(w, h, above + below);
    return {above, bands, std::min(h, std::max(bands.rows + above + below, kMinSide))};
}

// As a band: a streamed window of a narrow picture may be taller than a
// picture in memory may be.
void Ensure(Picture& p, int width, int height) {
    if (p.width() != width || p.height() != height) p = Picture::Band(width, height);
}

// The rows [top, top + rows.height()) of `from` into `to`.
void CopyRows(const Picture& from, int top, Picture& to) {
    std::memcpy(to.data(), from.row(top), to.size());
}

// body(b) for b in [0, count) on the threads.
template <class Body>
void ForEachBand(int count, Body body) {
    NotePiecesHandedOut(static_cast<std::size_t>(count));
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 1),
                      [&](const tbb::blocked_range<int>& r) {
                          for (int b = r.begin(); b < r.end(); ++b) body(b);
                      },
                      tbb::simple_partitioner());
}

// The pieces of a pointwise or whole-picture pass: runs of pixels, not rows
// (nothing is read around a pixel), so a wide picture of few rows is shared
// out as well as any; of bandRows rows where a test asks for them.
struct Spans {
    Byte* data;
    std::size_t size, bytes;
    int count;
    // Span b: its first pixel and its length.
    std::pair<Byte*, std::size_t> operator[](int b) const {
        const std::size_t begin = static_cast<std::size_t>(b) * bytes;
        return {data + begin, std::min(bytes, size - begin)};
    }
};

Spans SpansOf(Picture& picture) {
    const std::size_t n = picture.size();
    const int rows = gBandRows.load(std::memory_order_relaxed);
    std::size_t bytes = static_cast<std::size_t>(rows) * picture.width();
    if (rows <= 0) {
        // As many as a multiple of the threads, as the bands of rows.
        const std::size_t threads = static_cast<std::size_t>(std::max(ThreadCount(), 1));
        std::size_t count = (n + kBandBytes - 1) / kBandBytes;
        count = (count + threads - 1) / threads * threads;
        bytes = (n + count - 1) / count;
    }
    return {picture.data(), n, bytes, static_cast<int>((n + bytes - 1) / bytes)};
}

// body(p, n) over every span, on the threads.
template <class Body>
void ForEachSpan(const Spans& spans, Body body) {
    ForEachBand(spans.count, [&](int b) {
        const auto [p, n] = spans[b];
        body(p, n);
    });
}

// Whole-picture rows: the statistics in parts (the level counts, or only
// the lowest and highest level, as the row's level map asks), then the pass
// over the spans in place.
bool RunLevelMapInBands(const FilterRow& row, Picture& picture) {
    const Spans spans = SpansOf(picture);
    const tbb::blocked_range<int> all(0, spans.count, 1);
    if (row.levelMap.fromRange) {
        NotePiecesHandedOut(static_cast<std::size_t>(spans.count));
        const ByteRange range = tbb::parallel_reduce(
            all, ByteRange{255, 0},
            [&](const tbb::blocked_range<int>& r, ByteRange acc) {
                for (int b = r.begin(); b < r.end(); ++b) {
                    const auto [p, n] = spans[b];
                    const ByteRange part = RangeOfBytes(p, n);
                    acc = {std::min(acc.lo, part.lo), std::max(acc.hi, part.hi)};
                }
                return acc;
            },
            [](ByteRange a, ByteRange b) { return ByteRange{std::min(a.lo, b.lo), std::max(a.hi, b.hi)}; });
        ForEachSpan(spans, [&](Byte* p, std::size_t n) { row.levelMap.fromRange(p, p, n, range.lo, range.hi); });
        return true;
    }
    if (!row.levelMap.fromCounts) return false;
    struct Counts {
        std::uint32_t v[256] = {};
    };
    NotePiecesHandedOut(static_cast<std::size_t>(spans.count));
    const Counts total = tbb::parallel_reduce(
        all, Counts{},
        [&](const tbb::blocked_range<int>& r, Counts acc) {
            for (int b = r.begin(); b < r.end(); ++b) {
                const auto [p, n] = spans[b];
                std::uint32_t part[256];
                CountBytes(p, n, part);
                for (int v = 0; v < 256; ++v) acc.v[v] += part[v];
            }
            return acc;
        },
        [](Counts a, const Counts& b) {
            for (int v = 0; v < 256; ++v) a.v[v] += b.v[v];
            return a;
        });
    Byte map[256];
    row.levelMap.fromCounts(total.v, map);
    ForEachSpan(spans, [&](Byte* p, std::size_t n) { MapBytes(p, p, n, map); });
    return true;
}

// The lookups and counts over whole pictures in core/picture share the
// passes' thread count.
const bool kThreadSourceSet = (SetParallelThreadSource(&ThreadCount), true);

}  // namespace

void PointwiseLevels(const FilterRow& row, std::uint8_t (&table)[256]) {
    // 16 x 16 is the smallest picture and has exactly 256 pixels.
    Picture levels(kMinSide, kMinSide);
    for (int v = 0; v < 256; ++v) levels[static_cast<std::size_t>(v)] = static_cast<Byte>(v);
    FilterScratch scratch;
    row.fast(levels, levels, scratch);
    std::memcpy(table, levels.data(), 256);
}

void SetThreadCount(int n) { Limit().Set(n); }

int ThreadCount() { return Limit().count.load(std::memory_order_relaxed); }

std::vector<std::string> ReadEnvironmentSettings() {
    ThreadCount();
    ActiveCpuTarget();
    return TakeSettingWarnings();
}

Banding DefaultBanding() { return {kMinBandedPixels, 0}; }

Banding CurrentBanding() { return {gMinPixels.load(), gBandRows.load()}; }

void SetBanding(Banding banding) {
    gMinPixels = banding.minPixels;
    gBandRows = banding.bandRows;
}

// One pass of `fast` over `picture` in bands of rows on the threads, when the
// picture is large enough and more than one thread may run; false (and
// nothing done) otherwise. The result may be left in `input`'s memory, the
// two pictures exchanged.
static bool RunPassInBands(const FilterRow& row, FilterRoutine fast, Picture& picture, Picture& input) {
    if (static_cast<long long>(picture.size()) < gMinPixels.load(std::memory_order_relaxed) || ThreadCount() < 2)
        return false;
    if (row.wholePicture) return RunLevelMapInBands(row, picture);
    if (row.pointwise) {
        // In place, by the pass's level table: one core alone does not reach
        // the memory's speed on a picture beyond its cache.
        std::uint8_t table[256];
        PointwiseLevels(row, table);
        ForEachSpan(SpansOf(picture), [&](Byte* p, std::size_t n) { MapBytes(p, p, n, table); });
        return true;
    }

    const int w = picture.width(), h = picture.height();
    const LocalBands local = LocalBandsOf(row, w, h);
    const Bands& bands = local.bands;
    const int above = local.above, copyRows = local.copyRows;
    if (bands.count < 2) return false;

    // The bands read the picture and write `input`, which then takes the
    // picture's place: the picture is read and written once, where copying
    // it first for the bands to read (they write rows their neighbours still
    // read) cost two more passes over memory.
    Ensure(input, w, h);
    ForEachBand(bands.count, [&](int b) {
        const int y0 = bands.Start(b), y1 = std::min(h, y0 + bands.rows);
        const int top = std::clamp(y0 - above, 0, h - copyRows);
        BandBuffers& buffers = Buffers().local();
        Ensure(buffers.in, w, copyRows);
        CopyRows(picture, top, buffers.in);
        buffers.out.CopyFrom(buffers.in);
        fast(buffers.in, buffers.out, buffers.scratch);
        std::memcpy(input.row(y0), buffers.out.row(y0 - top), static_cast<std::size_t>(y1 - y0) * w);
    });
    std::swap(picture, input);
    return true;
}

// One pass of a local filter on one thread, band after band from the top,
// in place: the bands are those of a banded pass, and a window holds each
// band's input rows, with the rows it reaches, as they were before the pass
// (the rows it shares with the band before are kept in it, the rest read from
// the picture, where the pass has not written yet). The pass writes straight
// into the picture's rows under the window, so each row is read and written
// once. Those rows must hold the window's levels on entry: the shared rows
// are put back from the window (the band before wrote them beyond its own
// rows), and its finished rows above this band are set aside meanwhile.
// False (nothing done) when the picture makes one band.
static bool RunPassInPlace(const FilterRow& row, FilterRoutine fast, Picture& picture, FilterScratch& scratch) {
    if (static_cast<long long>(picture.size()) < gMinPixels.load(std::memory_order_relaxed)) return false;
    const int w = picture.width(), h = picture.height();
    const LocalBands local = LocalBandsOf(row, w, h);
    const Bands& bands = local.bands;
    const int above = local.above, copyRows = local.copyRows;
    if (bands.count < 2) return false;
    BandBuffers& buffers = Buffers().local();
    Ensure(buffers.in, w, copyRows);
    Ensure(buffers.out, w, copyRows);  // the finished rows set aside
    const std::size_t rowBytes = static_cast<std::size_t>(w);
    int windowTop = 0, held = 0;  // the window's first row, and the first row not read into it
    for (int b = 0; b < bands.count; ++b) {
        const int y0 = bands.Start(b);
        const int top = std::clamp(y0 - above, 0, h - copyRows);
        // Every band's window starts at or above the first row not yet read
        // (its context is at most the rows the band before held below its own).
        const int keep = std::max(0, held - top);
        if (keep > 0 && top > windowTop)
            std::memmove(buffers.in.row(0), buffers.in.row(top - windowTop), keep * rowBytes);
        std::memcpy(buffers.in.row(keep), picture.row(top + keep), (copyRows - keep) * rowBytes);
        windowTop = top;
        held = top + copyRows;
        const std::size_t done = static_cast<std::size_t>(y0 - top) * rowBytes;
        std::memcpy(buffers.out.data(), picture.row(top), done);
        std::memcpy(picture.row(top), buffers.in.data(), keep * rowBytes);
        Picture rows = Picture::RowsOf(picture, top, copyRows);
        fast(buffers.in, rows, scratch);
        std::memcpy(picture.row(top), buffers.out.data(), done);
    }
    return true;
}

void RunPass(const FilterRow& row, Picture& picture, Picture& input, FilterScratch& scratch) {
    const FilterRoutine fast = row.fast;
    if (!fast) return;
    if (RunPassInBands(row, fast, picture, input)) return;
    if (row.pointwise) return fast(picture, picture, scratch);
    if (RunPassInPlace(row, fast, picture, scratch)) return;
    input.CopyFrom(picture);
    fast(input, picture, scratch);
}

}  // namespace ravix
