// Filtering and measuring a rectangle of a picture. Each pass is computed
// as over the whole picture and kept inside the rectangle, the pixels
// outside keeping their levels, so a pass reads the inside as the pass
// before left it and the outside as it was; a whole-picture filter takes its
// statistics from the inside alone. Only the rectangle grown by the passes'
// reach is computed, so a small region of a large picture costs about a
// small picture.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/engine/steps.h"
#include "core/filters/filter_rows.h"
#include "core/picture/picture.h"

namespace ravix {

class RowSource;
class RowSink;

// A rectangle in picture coordinates: columns x..x+width-1, rows y..y+height-1.
struct Region {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Region&, const Region&) = default;
};

// "X,Y,W,H": four decimal numbers, nothing around them. Empty for anything
// else; an empty or outside region is left to RegionProblem.
std::optional<Region> RegionFromText(std::string_view text);

// "120,80 400x300", as history lines and messages name a region.
std::string RegionText(const Region& region);

// Empty when the region is at least 1 x 1 and lies inside a picture of
// this size; otherwise why not, naming the region and the picture's size.
std::optional<std::string> RegionProblem(const Region& region, long long pictureWidth, long long pictureHeight);

// The columns a pass of filter `index` reads left and right of a pixel, as
// reachAbove and reachBelow give the rows (0 for an index without a row).
struct ReachAcross {
    int left, right;
};
ReachAcross ReachAcrossOf(unsigned index);

// The rectangle a pass of the row over `region` computes: the region grown
// by what the pass needs around it, clamped to the picture, at least
// kMinSide a side.
Region PassArea(const FilterRow& row, const Region& region, int pictureWidth, int pictureHeight);

// RunSteps inside the region, which RegionProblem accepts; the same
// observer calls, the same count returned.
long long RunStepsInRegion(Picture& picture, const Region& region, std::span<const Step> steps, PassBuffers& buffers,
                           StepObserver* observer = nullptr);

// The same over the rows of `source` into `sink`, holding only the region
// grown by the steps' reach: the source is read down to that crop's last
// row, the passes run on the crop, then every row is read again and written
// with the region's pixels from the crop. Throws PictureSizeError when the
// crop is beyond the in-memory limits, and what the source and sink throw.
void StreamStepsInRegion(RowSource& source, const Region& region, std::span<const Step> steps, RowSink& sink,
                         PassBuffers& buffers);

// The histogram's counts of the region's pixels (level 0 never counted).
std::array<std::int32_t, 256> HistogramCountsIn(const Picture& picture, const Region& region);

}  // namespace ravix
