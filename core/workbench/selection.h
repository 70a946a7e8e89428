// The selection: a rectangle of the picture, in picture coordinates, made,
// moved and resized by dragging in the view at any zoom, and drawn on the
// view's frame with its handles. Runs with a selection change only its
// pixels (RunStepsInRegion).
#pragma once

#include <optional>

#include "core/engine/region.h"
#include "core/workbench/graph_drawing.h"
#include "core/workbench/view_mapping.h"

namespace ravix {

// What a press takes hold of: a handle, the inside (a move), or nothing (a
// new selection).
enum class SelectionGrip { None, Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// How near (window pixels) a press must come to a handle to take it.
constexpr int kGripReach = 4;

// The rectangle with picture pixels a and b as opposite corners (both
// inside it), clipped to a picture of this size; empty when it misses it.
std::optional<Region> RegionBetween(ViewPoint a, ViewPoint b, int width, int height);

// The view pixels the region's pixels cover under the mapping, window
// coordinates, inclusive; at least one pixel each way.
struct ViewBox {
    int left, top, right, bottom;
};
ViewBox SelectionBox(const ViewMapping& mapping, const Region& region);

// What a press at window point (x, y) takes of the shown region.
SelectionGrip GripAt(const ViewMapping& mapping, const Region& region, int x, int y);

// A drag begun on a grip of `start` (or anew, grip None) at picture pixel
// `from`; To gives the rectangle with the cursor at picture pixel `to`,
// always inside the picture and at least 1 x 1.
struct SelectionDrag {
    SelectionGrip grip = SelectionGrip::None;
    Region start;
    ViewPoint from{0, 0};
    std::optional<Region> To(ViewPoint to, int width, int height) const;
};

// Draws the region's outline (dashes of yellow and black, a window pixel
// wide) and its eight handles onto `frame`, the view's area at `density`
// device pixels per window pixel as `mapping` (window pixels) shows it.
void DrawSelection(Rgb555* frame, const ViewMapping& mapping, int density, const Region& region);

}  // namespace ravix
