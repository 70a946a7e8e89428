#include "app/hit_test.h"

#include "core/workbench/workspace.h"

namespace ravix::gui {

int HitTest(int x, int y) {
    // minimizeImage, closeImage, menuImage, each tested with the fixed extent 20
    // whatever the picture's size; the first hit makes the point client.
    constexpr int kButtonLefts[] = {585, 608, 8};
    constexpr int kButtonTop = 5;
    for (int left : kButtonLefts) {
        if (PointInRect(x, y, Rect{left, kButtonTop, left + 20, kButtonTop + 20})) return kHitClient;
    }
    constexpr Rect kTitleBarRect{5, 5, 637, 25};
    if (PointInRect(x, y, kTitleBarRect)) return kHitCaption;
    return kHitClient;
}

}  // namespace ravix::gui
