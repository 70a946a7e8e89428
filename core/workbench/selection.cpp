#include "core/workbench/selection.h"

#include <algorithm>
#include <cstdlib>

namespace ravix {
namespace {

// floor(a * num / den) for a >= 0 or not.
long long ScaledEdge(long long a, long long num, long long den) {
    const long long p = a * num;
    return p >= 0 ? p / den : -((-p + den - 1) / den);
}

bool Near(int a, int b) { return std::abs(a - b) <= kGripReach; }

}  // namespace

std::optional<Region> RegionBetween(ViewPoint a, ViewPoint b, int width, int height) {
    const int left = std::max(0, std::min(a.x, b.x)), right = std::min(width - 1, std::max(a.x, b.x));
    const int top = std::max(0, std::min(a.y, b.y)), bottom = std::min(height - 1, std::max(a.y, b.y));
    if (left > right || top > bottom) return std::nullopt;
    return Region{left, top, right - left + 1, bottom - top + 1};
}

ViewBox SelectionBox(const ViewMapping& m, const Region& r) {
    const long long num = m.ScaleNumerator(), den = m.ScaleDenominator();
    const int left = static_cast<int>(m.ShownLeft() + ScaledEdge(r.x, num, den));
    const int top = static_cast<int>(m.ShownTop() + ScaledEdge(r.y, num, den));
    const int right = static_cast<int>(m.ShownLeft() + ScaledEdge(static_cast<long long>(r.x) + r.width, num, den)) - 1;
    const int bottom =
        static_cast<int>(m.ShownTop() + ScaledEdge(static_cast<long long>(r.y) + r.height, num, den)) - 1;
    return {left, top, std::max(left, right), std::max(top, bottom)};
}

SelectionGrip GripAt(const ViewMapping& m, const Region& r, int x, int y) {
    const ViewBox b = SelectionBox(m, r);
    const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
    const bool l = Near(x, b.left), rt = Near(x, b.right), t = Near(y, b.top), bt = Near(y, b.bottom);
    if (t && l) return SelectionGrip::TopLeft;
    if (t && rt) return SelectionGrip::TopRight;
    if (bt && l) return SelectionGrip::BottomLeft;
    if (bt && rt) return SelectionGrip::BottomRight;
    if (t && Near(x, midX)) return SelectionGrip::Top;
    if (bt && Near(x, midX)) return SelectionGrip::Bottom;
    if (l && Near(y, midY)) return SelectionGrip::Left;
    if (rt && Near(y, midY)) return SelectionGrip::Right;
    if (b.left <= x && x <= b.right && b.top <= y && y <= b.bottom) return SelectionGrip::Move;
    return SelectionGrip::None;
}

std::optional<Region> SelectionDrag::To(ViewPoint to, int width, int height) const {
    const int dx = to.x - from.x, dy = to.y - from.y;
    if (grip == SelectionGrip::None) return RegionBetween(from, to, width, height);
    if (grip == SelectionGrip::Move) {
        // Moved as a whole, and kept inside the picture whole.
        Region r = start;
        r.x = std::clamp(start.x + dx, 0, std::max(0, width - start.width));
        r.y = std::clamp(start.y + dy, 0, std::max(0, height - start.height));
        return r;
    }
    // The gripped edges follow the cursor; the others stay: the rectangle
    // between the far corner and the moved one.
    int left = start.x, top = start.y, right = start.x + start.width - 1, bottom = start.y + start.height - 1;
    const SelectionGrip g = grip;
    if (g == SelectionGrip::Left || g == SelectionGrip::TopLeft || g == SelectionGrip::BottomLeft) left += dx;
    if (g == SelectionGrip::Right || g == SelectionGrip::TopRight || g == SelectionGrip::BottomRight) right += dx;
    if (g == SelectionGrip::Top || g == SelectionGrip::TopLeft || g == SelectionGrip::TopRight) top += dy;
    if (g == SelectionGrip::Bottom || g == SelectionGrip::BottomLeft || g == SelectionGrip::BottomRight) bottom += dy;
    return RegionBetween({left, top}, {right, bottom}, width, height);
}

void DrawSelection(Rgb555* frame, const ViewMapping& m, int density, const Region& r) {
    const ViewRect& area = m.View();
    const int fw = area.width * density, fh = area.height * density;
    const ViewBox b = SelectionBox(m, r);
    constexpr Rgb555 kYellow = PackRgb555(31, 31, 0), kBlack = 0;
    // A window pixel (x, y) of the view as its device block; clipped to the frame.
    auto put = [&](int x, int y, Rgb555 colour) {
        const int fx = (x - area.left) * density, fy = (y - area.top) * density;
        for (int j = 0; j < density; ++j)
            for (int i = 0; i < density; ++i) {
                const int px = fx + i, py = fy + j;
                if (px >= 0 && px < fw && py >= 0 && py < fh) frame[static_cast<std::size_t>(py) * fw + px] = colour;
            }
    };
    // Only the part of the outline in the view is walked.
    auto dash = [](int k) { return (k / 4) % 2 == 0 ? kYellow : kBlack; };
    const int x0 = std::max(b.left, area.left - 1), x1 = std::min(b.right, area.left + area.width);
    const int y0 = std::max(b.top, area.top - 1), y1 = std::min(b.bottom, area.top + area.height);
    for (int x = x0; x <= x1; ++x) {
        put(x, b.top, dash(x - b.left));
        put(x, b.bottom, dash(x - b.left));
    }
    for (int y = y0; y <= y1; ++y) {
        put(b.left, y, dash(y - b.top));
        put(b.right, y, dash(y - b.top));
    }
    const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
    const int hx[] = {b.left, midX, b.right}, hy[] = {b.top, midY, b.bottom};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1) continue;
            // A 5 x 5 square, black round yellow.
            for (int v = -2; v <= 2; ++v)
                for (int u = -2; u <= 2; ++u)
                    put(hx[i] + u, hy[j] + v, std::abs(u) == 2 || std::abs(v) == 2 ? kBlack : kYellow);
        }
}

}  // namespace ravix
