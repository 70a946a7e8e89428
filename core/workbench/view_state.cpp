#include "core/workbench/view_state.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ravix {
namespace {

struct Fraction {
    int num, den;
};

// Nearest-neighbour above 1:1 and block means below stay exact on these.
constexpr Fraction kLadder[] = {{1, 32}, {1, 24}, {1, 16}, {1, 12}, {1, 8}, {1, 6}, {1, 4},
                                {1, 3},  {1, 2},  {2, 3},  {1, 1},  {3, 2}, {2, 1}, {3, 1},
                                {4, 1},  {6, 1},  {8, 1},  {12, 1}, {16, 1}, {24, 1}, {32, 1}};

// Cross-multiplies in 64 bits, so no rounding enters: 2/3 < 1/1 because 2 * 1 < 1 * 3. Both
// denominators must be positive.
bool Less(Fraction a, Fraction b) { return static_cast<long long>(a.num) * b.den < static_cast<long long>(b.num) * a.den; }

// The view index (counted from the picture's corner) covers picture index p:
// the pixel under its centre when enlarging, its block when shrinking.
bool Covers(const ViewMapping& m, bool alongX, long long k, int p) {
    const int extent = alongX ? m.ShownWidth() : m.ShownHeight();
    // The index is tested while still 64 bits wide, so narrowing it below cannot wrap.
    if (k < 0 || k >= extent) return false;
    const int i = static_cast<int>(k);
    if (!m.Shrinks()) {
        const int left = alongX ? m.ShownLeft() : m.ShownTop();
        // ViewToPicture takes window coordinates, so the shown picture's edge is added back; the
        // other axis is not looked at and is passed as 0.
        const ViewPoint at = alongX ? m.ViewToPicture(left + i, 0) : m.ViewToPicture(0, left + i);
        return (alongX ? at.x : at.y) == p;
    }
    const int first = alongX ? m.FirstColumn(i) : m.FirstRow(i);
    const int end = alongX ? m.EndColumn(i) : m.EndRow(i);
    return first <= p && p < end;
}

}  // namespace

void ViewState::SetPicture(int width, int height) {
    if (width == pictureWidth_ && height == pictureHeight_) return;
    pictureWidth_ = width;
    pictureHeight_ = height;
    Fit();
}

void ViewState::SetArea(ViewRect area) {
    area_ = area;
    anchorKept_ = false;
    splitX_ = splitMoved_ ? std::clamp(splitX_, area_.left, area_.left + area_.width - 1)
                          : area_.left + area_.width / 2;
    if (fitted_) Fit();
}

void ViewState::Fit() {
    fitted_ = true;
    anchorKept_ = false;
    const ViewMapping m(std::max(pictureWidth_, 1), std::max(pictureHeight_, 1), area_);
    num_ = m.ScaleNumerator();
    den_ = m.ScaleDenominator();
    // A tiny picture is fitted no larger than the ladder's top.
    if (static_cast<long long>(num_) > static_cast<long long>(kMaxZoom) * den_) {
        // A 4 x 4 picture in a 320 x 240 area would fit at 60; held at 32 it is 128 wide and
        // starts at column (320 - 128) / 2 = 96.
        num_ = kMaxZoom;
        den_ = 1;
        const ViewMapping z(pictureWidth_, pictureHeight_, area_, num_, den_, 0, 0);
        offsetX_ = (area_.width - z.ShownWidth()) / 2;
        offsetY_ = 0;
        return;
    }
    // The mapping answers in window coordinates; taking off the area's corner leaves the offset
    // that Mapping() passes back in.
    offsetX_ = m.ShownLeft() - area_.left;
    offsetY_ = m.ShownTop() - area_.top;
}

ViewMapping ViewState::Mapping() const {
    return ViewMapping(std::max(pictureWidth_, 1), std::max(pictureHeight_, 1), area_, num_, den_, offsetX_,
                       offsetY_);
}

// Solves offset + point * scale = window point for the offset. From 1:1 at offset 0 with the
// area's left at 23, column 183 has fx 160.5; at 3/2 that gives 160.5 - 240.75 = -80.25, rounded
// to -80, and view index 240 falls in pixel 160 again. The scale is stored first because the
// checks below go through Mapping().
void ViewState::Anchor(int x, int y, int px, int py, long double fx, long double fy, int num, int den) {
    num_ = num;
    den_ = den;
    fitted_ = false;
    // Where the picture point lands at the new scale, to the nearest whole
    // view pixel; then a neighbour if that one would show another pixel.
    const long double s = static_cast<long double>(num) / den;
    const long long ox = std::llround(x + 0.5L - area_.left - fx * s);
    const long long oy = std::llround(y + 0.5L - area_.top - fy * s);
    offsetX_ = static_cast<int>(ox);
    offsetY_ = static_cast<int>(oy);
    // Each trial offset is stored before Covers is asked, since Mapping() reads it. If neither
    // neighbour covers the pixel, the rounded offset is what remains.
    for (long long d : {0LL, -1LL, 1LL}) {
        offsetX_ = static_cast<int>(ox + d);
        if (Covers(Mapping(), true, x - area_.left - offsetX_, px)) break;
        offsetX_ = static_cast<int>(ox);
    }
    for (long long d : {0LL, -1LL, 1LL}) {
        offsetY_ = static_cast<int>(oy + d);
        if (Covers(Mapping(), false, y - area_.top - offsetY_, py)) break;
        offsetY_ = static_cast<int>(oy);
    }
}

void ViewState::ZoomAbout(int x, int y, int steps) {
    if (steps == 0 || pictureWidth_ <= 0) return;
    const ViewMapping m = Mapping();
    const Fraction now{num_, den_};
    const Fraction fit{ViewMapping(pictureWidth_, pictureHeight_, area_).ScaleNumerator(),
                       ViewMapping(pictureWidth_, pictureHeight_, area_).ScaleDenominator()};
    Fraction next = now;
    for (int n = 0; n < std::abs(steps); ++n) {
        if (steps > 0) {
            // The ladder ascends, so the first larger entry is the next step: from a fit of 6/25,
            // which is not on the ladder, it is 1/4. At the top nothing is found and the scale
            // stays.
            const auto it = std::find_if(std::begin(kLadder), std::end(kLadder), [&](Fraction f) { return Less(next, f); });
            if (it == std::end(kLadder)) break;
            next = *it;
        } else {
            const Fraction* found = nullptr;
            // There is no break: in an ascending ladder the last smaller entry is the nearest one.
            for (const Fraction& f : kLadder)
                if (Less(f, next)) found = &f;
            // Out to the fit, or to 1:1 for a picture the fit enlarges.
            const Fraction lowest = Less(fit, Fraction{1, 1}) ? fit : Fraction{1, 1};
            // A 1000 x 1000 picture fits a 320 x 240 area at 6/25; a step out from 1/4 finds 1/6,
            // which is below that, so the view is fitted and the remaining steps are dropped.
            if (!found || Less(*found, lowest)) {
                if (Less(fit, Fraction{1, 1})) Fit();
                return;
            }
            next = *found;
        }
    }
    if (next.num == now.num && next.den == now.den) return;
    // The picture point under the cursor's centre, exactly, and its pixel.
    if (!anchorKept_ || anchorX_ != x || anchorY_ != y) {
        // m still holds the scale and offset from before the zoom, so this is the point the user
        // sees under the cursor now.
        anchorFx_ = (x + 0.5L - m.ShownLeft()) * m.ScaleDenominator() / m.ScaleNumerator();
        anchorFy_ = (y + 0.5L - m.ShownTop()) * m.ScaleDenominator() / m.ScaleNumerator();
        anchorX_ = x;
        anchorY_ = y;
    }
    // floor rather than a plain cast, since points left of or above the picture are negative:
    // -0.25 belongs to pixel -1, not 0.
    Anchor(x, y, static_cast<int>(std::floor(anchorFx_)), static_cast<int>(std::floor(anchorFy_)), anchorFx_,
           anchorFy_, next.num, next.den);
    anchorKept_ = true;
}

void ViewState::OneToOne() {
    if (pictureWidth_ <= 0) return;
    const ViewMapping m = Mapping();
    const int x = CentreX(), y = CentreY();
    const long double fx = (x + 0.5L - m.ShownLeft()) * m.ScaleDenominator() / m.ScaleNumerator();
    const long double fy = (y + 0.5L - m.ShownTop()) * m.ScaleDenominator() / m.ScaleNumerator();
    const ViewPoint p = m.ViewToPicture(x, y);
    Anchor(x, y, p.x, p.y, fx, fy, 1, 1);
    // The point used here was not stored in anchorFx_ and anchorFy_, so the next zoom has to work
    // out its own.
    anchorKept_ = false;
}

void ViewState::Pan(int dx, int dy) {
    // With the flag left set, the next SetArea would refit and lose the pan.
    fitted_ = false;
    anchorKept_ = false;
    offsetX_ += dx;
    offsetY_ += dy;
}

std::string ViewState::ZoomText() const {
    // Rounded for display alone: 2/3 reads 67% and 1/32 reads 3%.
    const long long percent = std::llround(100.0L * num_ / den_);
    return (fitted_ ? "fit " : "") + std::to_string(percent) + "%";
}

void ViewState::SetCompare(CompareMode mode) { compare_ = mode; }

void ViewState::SetSplitX(int x) {
    splitX_ = std::clamp(x, area_.left, area_.left + area_.width - 1);
    splitMoved_ = true;
}

// The fitted flag is not asked: a zoomed view that is back at 1:1 with offset 0 is plain too.
bool ViewState::IsPlainView(int pictureWidth, int pictureHeight) const {
    return pictureWidth == 320 && pictureHeight == 200 && compare_ == CompareMode::Current && num_ == den_ &&
           offsetX_ == 0 && offsetY_ == 0 && area_.width == kPictureViewArea.width &&
           area_.height == kPictureViewArea.height && area_.left == kPictureViewArea.left &&
           area_.top == kPictureViewArea.top;
}

std::string ViewStatusText(const std::string& fileName, const std::string& kind, int width, int height,
                           const std::string& zoom, bool overPicture, int x, int y, int level) {
    // Without a name the kind is dropped as well, while the size and zoom still follow.
    std::string text = fileName.empty() ? std::string("No file loaded") : fileName + "  " + kind;
    text += "  " + std::to_string(width) + " x " + std::to_string(height) + "  " + zoom;
    if (overPicture)
        text += "  x " + std::to_string(x) + "  y " + std::to_string(y) + "  level " + std::to_string(level);
    return text;
}

}  // namespace ravix
