/*
 * Relates view pixels to picture pixels through one fraction, num_ / den_, and an offset, and
 * draws the picture into a view with it. The first constructor fits the whole picture into the
 * view; the second takes a given scale and offset. ScalePictureToView takes the nearest pixel when
 * the picture is not shrunk and the mean of a block of pixels when it is. The blocks come from
 * FirstColumn, EndColumn and their row counterparts, which divide the picture without gaps or
 * overlaps.
 */
#include "core/workbench/view_mapping.h"

#include <algorithm>
#include <limits>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace ravix {
namespace {

// Plain division rounds towards zero, which would put -1 / 2 at 0, inside the picture; here it
// gives -1. Points left of or above the shown picture depend on this.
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
    // A 32-bit division is several times quicker, and views' blocks fit it.
    if (sum <= 0xFFFFFFFFu) {
        // Comparing r with c - r avoids doubling r, which could overflow 32 bits. For 5 / 2 the
        // remainder ties and the even 2 stays; for 7 / 2 the odd 3 goes up to 4.
        const auto s = static_cast<std::uint32_t>(sum), c = static_cast<std::uint32_t>(count);
        std::uint32_t q = s / c;
        const std::uint32_t r = s % c;
        if (r > c - r || (r == c - r && (q & 1))) ++q;
        return static_cast<std::uint8_t>(q);
    }
    std::uint64_t q = sum / count;
    const std::uint64_t r2 = 2 * (sum % count);
    if (r2 > count || (r2 == count && (q & 1))) ++q;
    return static_cast<std::uint8_t>(q);
}

}  // namespace

ViewMapping::ViewMapping(int pictureWidth, int pictureHeight, ViewRect view)
    : pictureWidth_(pictureWidth), pictureHeight_(pictureHeight), view_(view) {
    // An empty picture leaves here, so den_ below is at least 1.
    if (pictureWidth <= 0 || pictureHeight <= 0) return;
    // The side that fills the view sets the scale: view.width / W or view.height / H.
    if (static_cast<long long>(view.width) * pictureHeight <= static_cast<long long>(view.height) * pictureWidth) {
        // A 400 x 200 picture in a 300 x 300 view gets 300 / 400 and is shown as 300 x 150. A 200
        // x 400 one takes the other branch, is shown as 150 x 300 and gets offsetX_ 75.
        num_ = view.width;
        den_ = pictureWidth;
    } else {
        num_ = view.height;
        den_ = pictureHeight;
    }
    if (num_ == den_) num_ = den_ = 1;
    // Sizes round down and may reach 0: 1000 x 1 in a 100 x 100 view comes to 100 x 0, and
    // ScalePictureToView then draws nothing but the zero fill.
    shownWidth_ = static_cast<int>(static_cast<long long>(pictureWidth) * num_ / den_);
    shownHeight_ = static_cast<int>(static_cast<long long>(pictureHeight) * num_ / den_);
    offsetX_ = (view.width - shownWidth_) / 2;
    offsetY_ = 0;
}

ViewMapping::ViewMapping(int pictureWidth, int pictureHeight, ViewRect view, int num, int den, int offsetX,
                         int offsetY)
    : pictureWidth_(pictureWidth), pictureHeight_(pictureHeight), view_(view), num_(num), den_(den),
      offsetX_(offsetX), offsetY_(offsetY) {
    if (num_ == den_) num_ = den_ = 1;
    shownWidth_ = ClampToInt(static_cast<long long>(pictureWidth) * num_ / den_);
    shownHeight_ = ClampToInt(static_cast<long long>(pictureHeight) * num_ / den_);
}

// The result is not limited to the picture: a point outside the shown part gives a negative or too
// large coordinate, which the caller must check before reading a pixel.
ViewPoint ViewMapping::ViewToPicture(int x, int y) const {
    return {CentreMap(static_cast<long long>(x) - ShownLeft(), den_, num_),
            CentreMap(static_cast<long long>(y) - ShownTop(), den_, num_)};
}

// Gives the view pixel under the centre of the picture pixel. At scale 3 / 1 and no offset, pixel
// 2 goes to 7, and ViewToPicture brings 7 back to 2.
ViewPoint ViewMapping::PictureToView(int x, int y) const {
    return {ClampToInt(CentreMap(x, num_, den_) + static_cast<long long>(ShownLeft())),
            ClampToInt(CentreMap(y, num_, den_) + static_cast<long long>(ShownTop()))};
}

// The shown size is worked out anew from the larger numerator, not multiplied, so it regains what
// rounding lost: 3 columns at 1 / 2 show as 1, but at density 2 as 3.
ViewMapping ViewMapping::AtDensity(int scale) const {
    const ViewRect device{view_.left * scale, view_.top * scale, view_.width * scale, view_.height * scale};
    return ViewMapping(pictureWidth_, pictureHeight_, device, ClampToInt(static_cast<long long>(num_) * scale), den_,
                       ClampToInt(static_cast<long long>(offsetX_) * scale),
                       ClampToInt(static_cast<long long>(offsetY_) * scale));
}

// When shrinking, den_ exceeds num_, so successive blocks start at least one column apart and none
// is empty.
int ViewMapping::FirstColumn(int i) const { return static_cast<int>(static_cast<long long>(i) * den_ / num_); }
int ViewMapping::EndColumn(int i) const {
    // The last block runs to the picture's edge to take in what rounding left over. With 10
    // columns at 1 / 3, three are shown and FirstColumn(3) is 9; without this, column 9 would
    // belong to no block.
    return i + 1 >= shownWidth_ ? pictureWidth_ : FirstColumn(i + 1);
}
int ViewMapping::FirstRow(int i) const { return static_cast<int>(static_cast<long long>(i) * den_ / num_); }
int ViewMapping::EndRow(int i) const { return i + 1 >= shownHeight_ ? pictureHeight_ : FirstRow(i + 1); }

void ScalePictureToView(const Picture& picture, const ViewMapping& m, const std::uint16_t* greyLut,
                        std::uint16_t* frame) {
    const ViewRect& v = m.View();
    std::fill(frame, frame + static_cast<std::size_t>(v.width) * v.height, std::uint16_t{0});
    // These are negative when the shown picture starts left of or above the view. With ox = -50, a
    // view 100 wide and 400 shown columns, i runs from 50 to 149 and lands on view columns 0 to
    // 99.
    const int ox = m.ShownLeft() - v.left, oy = m.ShownTop() - v.top;
    // The shown picture's columns i and rows j that lie in the view.
    const int i0 = std::max(0, -ox), i1 = std::min(m.ShownWidth(), v.width - ox);
    const int j0 = std::max(0, -oy), j1 = std::min(m.ShownHeight(), v.height - oy);
    if (i0 >= i1 || j0 >= j1) return;
    if (!m.Shrinks()) {
        // The source column of each view column is the same in every row, so it is worked out once
        // and only looked up in the inner loop.
        std::vector<int> columns(static_cast<std::size_t>(i1 - i0));
        for (int i = i0; i < i1; ++i) columns[i - i0] = CentreMap(i, m.ScaleDenominator(), m.ScaleNumerator());
        for (int j = j0; j < j1; ++j) {
            const std::uint8_t* src = picture.row(CentreMap(j, m.ScaleDenominator(), m.ScaleNumerator()));
            std::uint16_t* out = frame + static_cast<std::size_t>(oy + j) * v.width + ox + i0;
            for (int i = 0; i < i1 - i0; ++i) out[i] = greyLut[src[columns[i]]];
        }
        return;
    }
    // Column sums over a band of rows first, then sums over column blocks:
    // every picture pixel in view is read once. The block edges are worked
    // out once, not per pixel; the bands of view rows go to the cores.
    const int x0 = m.FirstColumn(i0), x1 = m.EndColumn(i1 - 1);
    // One entry more than there are blocks, so block i ends where the next begins. Edges count
    // from x0 because columnSums starts there.
    std::vector<int> edges(static_cast<std::size_t>(i1 - i0) + 1);
    for (int i = i0; i < i1; ++i) edges[i - i0] = m.FirstColumn(i) - x0;
    edges.back() = x1 - x0;
    // The tallest block decides below how wide the column sums must be.
    int tallest = 0;
    for (int j = j0; j < j1; ++j) tallest = std::max(tallest, m.EndRow(j) - m.FirstRow(j));
    std::uint16_t* const out0 = frame + static_cast<std::size_t>(oy) * v.width + ox;
    // The first argument only carries the type of the sums. Each call has its own columnSums, so
    // bands running at the same time share no scratch memory.
    const auto rows = [&](auto sumType, int ja, int jb) {
        using Sum = decltype(sumType);
        std::vector<Sum> columnSums(static_cast<std::size_t>(x1 - x0));
        for (int j = ja; j < jb; ++j) {
            const int y0 = m.FirstRow(j), y1 = m.EndRow(j);
            std::fill(columnSums.begin(), columnSums.end(), Sum{0});
            Sum* const sums = columnSums.data();
            const int n = x1 - x0;
            int y = y0;
            // Eight rows at a time: the sums are loaded and stored an eighth as often.
            for (; y + 8 <= y1; y += 8) {
                const std::uint8_t* r[8];
                for (int k = 0; k < 8; ++k) r[k] = picture.row(y + k) + x0;
                for (int x = 0; x < n; ++x)
                    sums[x] = static_cast<Sum>(sums[x] + ((r[0][x] + r[1][x]) + (r[2][x] + r[3][x])) +
                                               ((r[4][x] + r[5][x]) + (r[6][x] + r[7][x])));
            }
            // Takes up what the eight-row loop left: a block of 15 rows is summed as 8, 4 and then
            // 3 single rows.
            for (; y + 4 <= y1; y += 4) {
                const std::uint8_t* a = picture.row(y) + x0;
                const std::uint8_t* b = picture.row(y + 1) + x0;
                const std::uint8_t* c = picture.row(y + 2) + x0;
                const std::uint8_t* d = picture.row(y + 3) + x0;
                for (int x = 0; x < n; ++x) sums[x] = static_cast<Sum>(sums[x] + a[x] + b[x] + c[x] + d[x]);
            }
            for (; y < y1; ++y) {
                const std::uint8_t* src = picture.row(y) + x0;
                for (int x = 0; x < n; ++x) sums[x] = static_cast<Sum>(sums[x] + src[x]);
            }
            std::uint16_t* out = out0 + static_cast<std::size_t>(j) * v.width;
            const auto height = static_cast<std::uint64_t>(y1 - y0);
            for (int i = i0; i < i1; ++i) {
                const int c0 = edges[i - i0], c1 = edges[i - i0 + 1];
                // The total over a block is kept in 64 bits even when the column sums are 16-bit,
                // as many columns together can exceed the narrower type.
                std::uint64_t sum = 0;
                for (int x = c0; x < c1; ++x) sum += sums[x];
                // The levels are averaged before the table lookup, because its entries are frame
                // values and not levels.
                out[i] = greyLut[RoundedMean(sum, static_cast<std::uint64_t>(c1 - c0) * height)];
            }
        }
    };
    // Sums of up to 257 rows of levels fit 16 bits: twice the lanes of 32.
    const bool narrow = tallest <= 0xFFFF / 0xFF;
    // 257 rows of 255 make exactly 65535; one row more could reach 65790 and wrap around in 16
    // bits.
    const auto band = [&](int ja, int jb) {
        if (narrow)
            rows(std::uint16_t{}, ja, jb);
        else
            rows(std::uint32_t{}, ja, jb);
    };
    // Small views are not worth a task; large ones in bands of 16 view rows.
    if (static_cast<long long>(x1 - x0) * (m.EndRow(j1 - 1) - m.FirstRow(j0)) < (1LL << 20)) {
        band(j0, j1);
        return;
    }
    // Each band writes only its own view rows, so no locking is needed. The call returns when all
    // bands are done, which keeps the locals captured by reference alive long enough.
    tbb::parallel_for(tbb::blocked_range<int>(j0, j1, 16),
                      [&](const tbb::blocked_range<int>& r) { band(r.begin(), r.end()); });
}

}  // namespace ravix
