// What the picture view shows and how: the view's area on the window (it
// follows the window's size), the zoom and pan, and the comparison with the
// picture as loaded. Fitted by default, as ViewMapping fits; zoomed, the
// scale is one of a ladder of exact fractions from 1/32 to 32, and the
// picture's corner lies at a whole view pixel, so every view pixel maps to
// one picture pixel (or one block of them) exactly.
#pragma once

#include <string>

#include "core/workbench/view_mapping.h"

namespace ravix {

enum class CompareMode { Current, Loaded, Split };

class ViewState {
public:
    static constexpr int kMaxZoom = 32;

    // A new picture size is shown fitted; the same size keeps the zoom.
    void SetPicture(int width, int height);
    // The view's area on the window. A fitted view stays fitted; a zoomed
    // one keeps its scale and the picture's corner.
    void SetArea(ViewRect area);
    const ViewRect& Area() const { return area_; }

    bool Fitted() const { return fitted_; }
    void Fit();
    // One picture pixel per view pixel, the picture point at the view's
    // centre kept there.
    void OneToOne();
    // One step up or down the ladder about a window point: the picture
    // pixel under it stays under it. Out below the fitted scale is the fit.
    void ZoomAbout(int x, int y, int steps);
    // About the view's centre (the keys).
    void ZoomIn() { ZoomAbout(CentreX(), CentreY(), 1); }
    void ZoomOut() { ZoomAbout(CentreX(), CentreY(), -1); }
    void Pan(int dx, int dy);

    ViewMapping Mapping() const;
    // "fit 47%", "300%".
    std::string ZoomText() const;

    CompareMode Compare() const { return compare_; }
    void SetCompare(CompareMode mode);
    // The divider of the split view, a window column: the loaded picture
    // left of it, the current one from it on. Kept inside the area.
    int SplitX() const { return splitX_; }
    void SetSplitX(int x);

    // The window's first view at 640 x 480: 320 x 200 is shown here one
    // pixel for one, from the display frame.
    bool IsPlainView(int pictureWidth, int pictureHeight) const;

private:
    int CentreX() const { return area_.left + area_.width / 2; }
    int CentreY() const { return area_.top + area_.height / 2; }
    // Sets scale and offsets keeping picture pixel (px, py) under window
    // point (x, y).
    void Anchor(int x, int y, int px, int py, long double fx, long double fy, int num, int den);

    // The exact picture point of the last zoom's cursor: zooming on at the
    // same place keeps it, so the rounding of each step does not add up.
    bool anchorKept_ = false;
    int anchorX_ = 0, anchorY_ = 0;
    long double anchorFx_ = 0, anchorFy_ = 0;

    ViewRect area_ = kPictureViewArea;
    int pictureWidth_ = 0, pictureHeight_ = 0;
    bool fitted_ = true;
    int num_ = 1, den_ = 1;
    int offsetX_ = 0, offsetY_ = 0;  // the picture's corner in the area
    CompareMode compare_ = CompareMode::Current;
    int splitX_ = kPictureViewArea.left + kPictureViewArea.width / 2;
    // Until the user moves it, the divider stays in the middle of the view.
    bool splitMoved_ = false;
};

// The status line under the view: "PORTRAIT.VGA  320 x 200  raw  fit 100%",
// and "  x 12  y 34  level 200" when the cursor is over the picture. An
// empty name gives "No file loaded".
std::string ViewStatusText(const std::string& fileName, const std::string& kind, int width, int height,
                           const std::string& zoom, bool overPicture, int x, int y, int level);

}  // namespace ravix
