#include "core/workbench/view_mapping.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace ravix {
namespace {

long long FloorDiv(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The pixel at scale num/den under the centre of pixel i: floor((i + 1/2) * num / den).
int CentreMap(long long i, long long num, long long den) { return ClampToInt(FloorDiv((2 * i + 1) * num, 2 * den)); }

// sum / count rounded to the nearest level, ties to the even one.
std::uint8_t RoundedMean(std::uint64_t sum, std::uint64_t count) {
    std::uint64_t q = sum / count;
    const std::uint64_t r2 = 2 * (sum % count);
    if (r2 > count || (r2 == count && (q & 1))) ++q;
    return static_cast<std::uint8_t>(q);
}

}  // namespace

ViewMapping::ViewMapping(int pictureWidth, int pictureHeight, ViewRect view)
    : pictureWidth_(pictureWidth), pictureHeight_(pictureHeight), view_(view) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return;
    // The side that fills the view sets the scale: view.width / W or view.height / H.
    if (static_cast<long long>(view.width) * pictureHeight <= static_cast<long long>(view.height) * pictureWidth) {
        num_ = view.width;
        den_ = pictureWidth;
    } else {
        num_ = view.height;
        den_ = pictureHeight;
    }
    if (num_ == den_) num_ = den_ = 1;
    shownWidth_ = static_cast<int>(static_cast<long long>(pictureWidth) * num_ / den_);
    shownHeight_ = static_cast<int>(static_cast<long long>(pictureHeight) * num_ / den_);
    offsetX_ = (view.width - shownWidth_) / 2;
    offsetY_ = 0;
}

ViewPoint ViewMapping::ViewToPicture(int x, int y) const {
    return {CentreMap(static_cast<long long>(x) - ShownLeft(), den_, num_),
            CentreMap(static_cast<long long>(y) - ShownTop(), den_, num_)};
}

ViewPoint ViewMapping::PictureToView(int x, int y) const {
    return {ClampToInt(CentreMap(x, num_, den_) + static_cast<long long>(ShownLeft())),
            ClampToInt(CentreMap(y, num_, den_) + static_cast<long long>(ShownTop()))};
}

int ViewMapping::FirstColumn(int i) const { return static_cast<int>(static_cast<long long>(i) * den_ / num_); }
int ViewMapping::EndColumn(int i) const {
    return i + 1 >= shownWidth_ ? pictureWidth_ : FirstColumn(i + 1);
}
int ViewMapping::FirstRow(int i) const { return static_cast<int>(static_cast<long long>(i) * den_ / num_); }
int ViewMapping::EndRow(int i) const { return i + 1 >= shownHeight_ ? pictureHeight_ : FirstRow(i + 1); }

void ScalePictureToView(const Picture& picture, const ViewMapping& m, const std::uint16_t* greyLut,
                        std::uint16_t* frame) {
    const ViewRect& v = m.View();
    std::fill(frame, frame + static_cast<std::size_t>(v.width) * v.height, std::uint16_t{0});
    const int ox = m.ShownLeft() - v.left, oy = m.ShownTop() - v.top;
    const int sw = m.ShownWidth(), sh = m.ShownHeight();
    if (!m.Shrinks()) {
        std::vector<int> columns(static_cast<std::size_t>(sw));
        for (int i = 0; i < sw; ++i) columns[i] = CentreMap(i, m.ScaleDenominator(), m.ScaleNumerator());
        for (int j = 0; j < sh; ++j) {
            const std::uint8_t* src = picture.row(CentreMap(j, m.ScaleDenominator(), m.ScaleNumerator()));
            std::uint16_t* out = frame + static_cast<std::size_t>(oy + j) * v.width + ox;
            for (int i = 0; i < sw; ++i) out[i] = greyLut[src[columns[i]]];
        }
        return;
    }
    // Column sums over a band of rows first, then sums over column blocks:
    // every picture pixel is read once.
    std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(picture.width()));
    for (int j = 0; j < sh; ++j) {
        const int y0 = m.FirstRow(j), y1 = m.EndRow(j);
        std::fill(columnSums.begin(), columnSums.end(), 0u);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* src = picture.row(y);
            for (int x = 0; x < picture.width(); ++x) columnSums[x] += src[x];
        }
        std::uint16_t* out = frame + static_cast<std::size_t>(oy + j) * v.width + ox;
        for (int i = 0; i < sw; ++i) {
            const int x0 = m.FirstColumn(i), x1 = m.EndColumn(i);
            std::uint64_t sum = 0;
            for (int x = x0; x < x1; ++x) sum += columnSums[x];
            const auto count = static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
            out[i] = greyLut[RoundedMean(sum, count)];
        }
    }
}

}  // namespace ravix
