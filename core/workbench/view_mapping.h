// Where a picture of any size lies in the 320 x 240 picture view, and the
// view's scaled copy of it. The picture is fitted with its aspect kept,
// centred across, at the top of the view: the rows below it stay black as
// the band under a 320 x 200 picture always was, so 320 x 200 is shown one
// pixel for one.
#pragma once

#include <cstdint>

#include "core/picture/picture.h"

namespace ravix {

struct ViewRect {
    int left, top, width, height;  // window client coordinates
};
inline constexpr ViewRect kPictureViewArea{23, 50, 320, 240};

struct ViewPoint {
    int x, y;
    friend bool operator==(ViewPoint, ViewPoint) = default;
};

class ViewMapping {
public:
    ViewMapping(int pictureWidth, int pictureHeight, ViewRect view = kPictureViewArea);
    // A given scale num / den with the picture's corner at (offsetX, offsetY)
    // of the view, anywhere: zoomed and panned.
    ViewMapping(int pictureWidth, int pictureHeight, ViewRect view, int num, int den, int offsetX, int offsetY);

    // The scale is ScaleNumerator / ScaleDenominator view pixels per picture
    // pixel, exactly.
    int ScaleNumerator() const { return num_; }
    int ScaleDenominator() const { return den_; }
    bool OneToOne() const { return num_ == den_; }
    bool Shrinks() const { return num_ < den_; }

    // The shown picture's rectangle, window coordinates; it may reach
    // beyond the view when zoomed.
    int ShownLeft() const { return view_.left + offsetX_; }
    int ShownTop() const { return view_.top + offsetY_; }
    int ShownWidth() const { return shownWidth_; }
    int ShownHeight() const { return shownHeight_; }
    const ViewRect& View() const { return view_; }

    // The picture pixel under a window pixel's centre; outside the shown
    // picture the result lies outside the picture (never clipped).
    ViewPoint ViewToPicture(int x, int y) const;
    // The window pixel under a picture pixel's centre. When the view shrinks,
    // PictureToView(ViewToPicture(p)) == p; when it enlarges,
    // ViewToPicture(PictureToView(p)) == p.
    ViewPoint PictureToView(int x, int y) const;

    // The same view on a screen of `scale` device pixels per window pixel,
    // in device pixels: the view's area, the scale and the picture's corner
    // all times `scale`, so window pixel (x, y) is the device block from
    // (x, y) * scale and the marks drawn on the window's copy line up. A
    // large picture shown shrunk keeps `scale` times the detail; one picture
    // pixel per window pixel stays that (scale x scale device pixels).
    ViewMapping AtDensity(int scale) const;

    // The picture columns [first, end) that view column i of the shown
    // picture covers when shrinking (the last one reaches the picture's
    // edge); rows alike.
    int FirstColumn(int i) const;
    int EndColumn(int i) const;
    int FirstRow(int i) const;
    int EndRow(int i) const;

private:
    int pictureWidth_, pictureHeight_;
    ViewRect view_;
    int num_ = 1, den_ = 1;
    int shownWidth_ = 0, shownHeight_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
};

// Fills `frame` (view width x height, row-major) with the picture as the view
// shows it through `greyLut`: each view pixel the mean level (rounded half to
// even) of the picture pixels it covers when shrinking, the nearest picture
// pixel when enlarging; black around it. Only the part inside the view is
// read, so a zoomed view of a large picture costs what the view shows.
void ScalePictureToView(const Picture& picture, const ViewMapping& mapping, const std::uint16_t* greyLut,
                        std::uint16_t* frame);

}  // namespace ravix
