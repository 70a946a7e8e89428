#include "app/hit_test.h"

#include "core/workbench/workspace.h"

namespace ravix::gui {

int HitTest(int x, int y, int width) {
    // minimizeImage, closeImage, menuImage, each tested with the fixed extent 20
    // whatever the picture's size; the first hit makes the point client.
    const int dw = width - 640;
    const int buttonLefts[] = {585 + dw, 608 + dw, 8};
    constexpr int kButtonTop = 5;
    for (int left : buttonLefts) {
        if (PointInRect(x, y, Rect{left, kButtonTop, left + 20, kButtonTop + 20})) return kHitClient;
    }
    const Rect titleBarRect{5, 5, 637 + dw, 25};
    if (PointInRect(x, y, titleBarRect)) return kHitCaption;
    return kHitClient;
}

int ResizeEdgesAt(int x, int y, int width, int height) {
    constexpr int kBevel = 5, kCorner = 16;
    const bool nearLeft = x < kBevel, nearRight = x >= width - kBevel;
    const bool nearTop = y < kBevel, nearBottom = y >= height - kBevel;
    if (!(nearLeft || nearRight || nearTop || nearBottom)) return 0;
    // Along an edge near a corner the press takes both sides.
    const bool left = nearLeft || ((nearTop || nearBottom) && x < kCorner);
    const bool right = nearRight || ((nearTop || nearBottom) && x >= width - kCorner);
    const bool top = nearTop || ((nearLeft || nearRight) && y < kCorner);
    const bool bottom = nearBottom || ((nearLeft || nearRight) && y >= height - kCorner);
    return (top ? 1 : 0) | (left ? 2 : 0) | (right ? 4 : 0) | (bottom ? 8 : 0);
}

}  // namespace ravix::gui
