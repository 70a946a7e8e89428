#include "core/engine/region.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/pass_context.h"
#include "core/engine/passes.h"
#include "core/picture/byte_lut.h"
#include "core/picture/row_stream.h"

namespace ravix {
namespace {

using Byte = std::uint8_t;

// The columns each filter's pass reads beside a pixel, by index; the rows
// are the table's reachAbove and reachBelow. Laplace's last tap in the
// last inner column wraps to the first pixel of the row after next, which
// RunStepsInRegion gives it apart.
constexpr ReachAcross kReachAcross[] = {
    {1, 1},  // Blur
    {0, 2},  // Laplace: columns x..x+2
    {1, 1},  // Hextract
    {1, 1},  // Vextract
    {1, 1},  // Hex&Vex
    {0, 0},  // Lighten
    {0, 0},  // Darken
    {6, 6},  // MyKantenFinder: Hex&Vex, then five Blurs
    {0, 0},  // KesAlg
    {0, 3},  // GradientMapH
    {0, 0},  // GradientMapV
    {0, 3},  // GradientMixed
    {0, 1},  // ReliefH
    {0, 0},  // ReliefV
    {0, 1},  // ReliefMixed
    {0, 3},  // FaltenH: the 4 x 4 block right of and below the pixel
    {0, 3},  // FaltenV
    {0, 3},  // FaltenM
    {0, 3},  // FaltenMed1
    {0, 3},  // FaltenMed2
    {0, 3},  // FaltenMedM
    {0, 0},  // Threshold
    {0, 3},  // FaltenAllDir
    {2, 2},  // Gaußfilter
    {1, 1},  // SobelX
    {1, 1},  // SobelY
    {1, 1},  // SobelMagnitude
    {0, 0},  // Kontrast++
    {1, 1},  // Erosion
    {1, 1},  // Dilation
    {1, 0},  // ThresWindow: the pixel and its left, upper and upper-left neighbours
    {1, 1},  // SobelAngle
    {1, 1},  // SemiKante
    {6, 6},  // Marr-Hildreth: the 11 x 11 window, then the neighbours' responses
    {2, 2},  // GaußH
    {0, 0},  // GaußV
    {1, 1},  // Prewitt
    {0, 0},  // RegionGrow
    {3, 3},  // Hurst Operator
};
static_assert(std::size(kReachAcross) == kFilterCount);

constexpr unsigned kLaplace = 1;

// [lo, hi) widened to at least `least` (at most `size`), staying in 0..size.
void Widen(int& lo, int& hi, int size, int least) {
    const int need = std::min(least, size) - (hi - lo);
    if (need <= 0) return;
    lo -= need / 2;
    hi += need - need / 2;
    if (lo < 0) hi -= lo, lo = 0;
    if (hi > size) lo -= hi - size, hi = size;
}

Region Grown(const Region& r, int left, int top, int right, int bottom, int w, int h) {
    int x0 = std::max(0, r.x - left), x1 = std::min(w, r.x + r.width + right);
    int y0 = std::max(0, r.y - top), y1 = std::min(h, r.y + r.height + bottom);
    Widen(x0, x1, w, kMinSide);
    Widen(y0, y1, h, kMinSide);
    return {x0, y0, x1 - x0, y1 - y0};
}

Region Union(const Region& a, const Region& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The rows of `r` of `from` into `to` at (toX, toY).
void CopyRect(const Picture& from, const Region& r, Picture& to, int toX, int toY) {
    for (int y = 0; y < r.height; ++y)
        std::memcpy(to.row(toY + y) + toX, from.row(r.y + y) + r.x, static_cast<std::size_t>(r.width));
}

// A whole-picture row's pass over the region alone: its statistics from the
// region's pixels, its level map applied to them, on the region's rows laid
// end to end in `levels` (one call each rather than one per row).
void MapInside(const FilterRow& row, Picture& picture, const Region& r, std::vector<Byte>& levels) {
    const auto w = static_cast<std::size_t>(r.width);
    const std::size_t n = w * static_cast<std::size_t>(r.height);
    levels.resize(n);
    for (int y = 0; y < r.height; ++y) std::memcpy(levels.data() + y * w, picture.row(r.y + y) + r.x, w);
    if (row.levelMap.fromRange) {
        const ByteRange range = RangeOfBytes(levels.data(), n);
        row.levelMap.fromRange(levels.data(), levels.data(), n, range.lo, range.hi);
    } else if (row.levelMap.fromCounts) {
        std::uint32_t counts[256];
        CountBytes(levels.data(), n, counts);
        Byte map[256];
        row.levelMap.fromCounts(counts, map);
        MapBytes(levels.data(), levels.data(), n, map);
    } else {
        throw std::logic_error(std::string(row.listName) + " has no level map");
    }
    for (int y = 0; y < r.height; ++y) std::memcpy(picture.row(r.y + y) + r.x, levels.data() + y * w, w);
}

bool ComputesAround(const FilterRow& row) { return row.fast && !row.wholePicture; }

}  // namespace

std::optional<Region> RegionFromText(std::string_view text) {
    int v[4];
    const char* p = text.data();
    const char* end = p + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
        auto [next, ec] = std::from_chars(p, end, v[i]);
        if (ec != std::errc()) return std::nullopt;
        p = next;
    }
    if (p != end) return std::nullopt;
    return Region{v[0], v[1], v[2], v[3]};
}

std::string RegionText(const Region& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

std::optional<std::string> RegionProblem(const Region& r, long long w, long long h) {
    const std::string named = "the region " + RegionText(r);
    if (r.width < 1 || r.height < 1) return named + " is empty: its width and height must be at least 1";
    const long long x1 = static_cast<long long>(r.x) + r.width, y1 = static_cast<long long>(r.y) + r.height;
    if (r.x >= 0 && r.y >= 0 && x1 <= w && y1 <= h) return std::nullopt;
    const std::string size = std::to_string(w) + " x " + std::to_string(h);
    if (x1 <= 0 || y1 <= 0 || r.x >= w || r.y >= h) return named + " lies outside the picture, which is " + size;
    return named + " reaches outside the picture, which is " + size + ": it must lie within x 0.." +
           std::to_string(w - 1) + ", y 0.." + std::to_string(h - 1);
}

ReachAcross ReachAcrossOf(unsigned index) { return index < kFilterCount ? kReachAcross[index] : ReachAcross{0, 0}; }

Region PassArea(const FilterRow& row, const Region& region, int w, int h) {
    const ReachAcross across = ReachAcrossOf(row.index);
    // As a band takes its rows (pass_context.h): what the pass reads, and
    // enough that the region lies inside what the pass writes in the crop,
    // whose cut edges are edges to the pass.
    return Grown(region, std::max(across.left, row.written.left), ContextAbove(row),
                 std::max(across.right, row.written.right), ContextBelow(row), w, h);
}

namespace {

// What a run inside a region reads of the picture: one crop for every pass,
// the widest any step needs (more context than a pass needs changes nothing
// inside the region), and whether Laplace needs the picture's first column
// beside it.
struct Crop {
    Region area;
    bool firstColumn = false;
};

Crop CropOf(std::span<const Step> steps, const Region& region, int w, int h) {
    Crop crop{Grown(region, 0, 0, 0, 0, w, h)};
    bool laplace = false;
    for (const Step& step : steps) {
        if (step.filter >= kFilterCount || !ComputesAround(CatalogueRow(step.filter))) continue;
        crop.area = Union(crop.area, PassArea(CatalogueRow(step.filter), region, w, h));
        laplace = laplace || step.filter == kLaplace;
    }
    // Laplace's wrapped tap in the picture's last inner column reads the
    // picture's first column, which a crop from further right does not hold
    // in its own; its first column is not read otherwise (the region lies
    // at least one column right of it), so it takes the picture's there.
    crop.firstColumn = laplace && crop.area.x > 0 && crop.area.x + crop.area.width == w;
    return crop;
}

// The passes over `work`, which holds the picture's pixels of the crop's
// area, and `firstColumn` the picture's first column beside its rows when
// the crop asks for it. The crop keeps the outside as it was and the inside
// as the last pass left it, which is what the next pass reads; after each
// pass, `kept` is handed the crop and where the region lies in it.
template <class Kept>
long long RunOnCrop(Picture& work, const Crop& crop, const Region& region, const std::vector<Byte>& firstColumn,
                    std::span<const Step> steps, PassBuffers& buffers, StepObserver* observer, Kept kept) {
    const Region inside{region.x - crop.area.x, region.y - crop.area.y, region.width, region.height};
    Picture pass;
    std::vector<Byte> levels;
    long long done = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& step = steps[s];
        for (int n = 0; n < step.times; ++n) {
            if (observer && !observer->BeforePass(s, n, done)) return done;
            const FilterRow* row = step.filter < kFilterCount ? &CatalogueRow(step.filter) : nullptr;
            if (row && row->fast && row->wholePicture) {
                MapInside(*row, work, inside, levels);
                kept(work, inside);
            } else if (row && row->fast) {
                pass.CopyFrom(work);
                if (step.filter == kLaplace && crop.firstColumn)
                    for (int y = 0; y < pass.height(); ++y) pass.at(0, y) = firstColumn[static_cast<std::size_t>(y)];
                RunPass(*row, pass, buffers.input, buffers.scratch);
                CopyRect(pass, inside, work, inside.x, inside.y);
                kept(pass, inside);
            }
            ++done;
            if (observer) observer->AfterPass(s, n, done);
        }
    }
    return done;
}

}  // namespace

long long RunStepsInRegion(Picture& picture, const Region& region, std::span<const Step> steps, PassBuffers& buffers,
                           StepObserver* observer) {
    const int w = picture.width(), h = picture.height();
    if (region == Region{0, 0, w, h}) return RunSteps(picture, steps, buffers, observer);
    const Crop crop = CropOf(steps, region, w, h);
    Picture work(crop.area.width, crop.area.height);
    CopyRect(picture, crop.area, work, 0, 0);
    std::vector<Byte> firstColumn;
    for (int y = 0; crop.firstColumn && y < crop.area.height; ++y) firstColumn.push_back(picture.at(0, crop.area.y + y));
    // The picture holds each pass's result as soon as it is made, as RunSteps leaves it.
    return RunOnCrop(work, crop, region, firstColumn, steps, buffers, observer,
                     [&](const Picture& from, const Region& inside) { CopyRect(from, inside, picture, region.x, region.y); });
}

void StreamStepsInRegion(RowSource& source, const Region& region, std::span<const Step> steps, RowSink& sink,
                         PassBuffers& buffers) {
    const int w = source.width(), h = source.height();
    const Crop crop = CropOf(steps, region, w, h);
    const Region& area = crop.area;
    if (auto problem = PictureSizeProblem(area.width, area.height))
        throw PictureSizeError("the region " + RegionText(region) + " and the filters' reach around it (" +
                               std::to_string(area.width) + " x " + std::to_string(area.height) +
                               ") are too large to hold in memory: " + *problem);
    const int bandRows = std::clamp((4 << 20) / w, 1, h);
    std::vector<Byte> band(static_cast<std::size_t>(bandRows) * static_cast<std::size_t>(w));
    // Each band of rows from the top, down to row `end`.
    auto forEachBand = [&](int end, auto take) {
        source.Restart();
        for (int top = 0; top < end; top += bandRows) {
            const int count = std::min(bandRows, h - top);
            source.Read(band.data(), count);
            take(top, count);
        }
    };
    // First the crop, read down to its last row; then every row through,
    // the region's pixels from the crop.
    Picture work(area.width, area.height);
    std::vector<Byte> firstColumn(crop.firstColumn ? static_cast<std::size_t>(area.height) : 0);
    forEachBand(area.y + area.height, [&](int top, int count) {
        for (int y = std::max(top, area.y); y < std::min(top + count, area.y + area.height); ++y) {
            const Byte* row = band.data() + static_cast<std::size_t>(y - top) * w;
            std::memcpy(work.row(y - area.y), row + area.x, static_cast<std::size_t>(area.width));
            if (crop.firstColumn) firstColumn[static_cast<std::size_t>(y - area.y)] = row[0];
        }
    });
    RunOnCrop(work, crop, region, firstColumn, steps, buffers, nullptr, [](const Picture&, const Region&) {});
    const Region inside{region.x - area.x, region.y - area.y, region.width, region.height};
    forEachBand(h, [&](int top, int count) {
        for (int y = std::max(top, region.y); y < std::min(top + count, region.y + region.height); ++y)
            std::memcpy(band.data() + static_cast<std::size_t>(y - top) * w + region.x,
                        work.row(inside.y + y - region.y) + inside.x, static_cast<std::size_t>(region.width));
        sink.Write(band.data(), count);
    });
}

std::array<std::int32_t, 256> HistogramCountsIn(const Picture& picture, const Region& r) {
    std::uint32_t counts[256] = {};
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint32_t part[256];
        CountBytes(picture.row(y) + r.x, static_cast<std::size_t>(r.width), part);
        for (int v = 0; v < 256; ++v) counts[v] += part[v];
    }
    std::array<std::int32_t, 256> result{};
    for (int v = 1; v < 256; ++v) result[static_cast<std::size_t>(v)] = static_cast<std::int32_t>(counts[v]);
    return result;
}

}  // namespace ravix
