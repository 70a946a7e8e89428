// Erosion and dilation with the five-pixel cross. Like the other masks
// (masks3x3.cpp) they read the input picture and write its inner area
// x = 1..W-2, y = 1..H-2; the outermost rows and columns keep their levels.
// Their own file, because the browser build compiles the other filters
// without load PRE (web/CMakeLists.txt), which here would cost the row loop
// the one load it shares between neighbouring pixels.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/filters/filter_api.h"
#include "core/picture/target_ns.h"
#include "core/filters/inner_run.h"

namespace ravix::inline RAVIX_TARGET_NS {
namespace {

using Row = const std::uint8_t* __restrict;
using OutRow = std::uint8_t* __restrict;

#ifdef RAVIX_BASELINE_COPY
// CrossElement, row i weighing window row y + i - 1, column j window column
// x + j - 1.
constexpr int kCrossElement[3][3] = {{0, 255, 0}, {255, 255, 255}, {0, 255, 0}};

// Writes output(x, y) into every inner pixel; the window never leaves the
// picture.
template <class Output>
void ReferencePass(const Picture& in, Picture& out, Output output) {
    for (int y = 1; y <= in.height() - 2; ++y)
        for (int x = 1; x <= in.width() - 2; ++x) out.at(x, y) = static_cast<std::uint8_t>(output(in, x, y));
}
#endif

}  // namespace

// Minimum over the cross: CrossElement's diagonal cells (weight 0)
// contribute pixel + 255 ≥ 255, which never undercuts the start value 255,
// so only the pixel and its four direct neighbours count.
void Erosion(const Picture& in, Picture& out, FilterScratch&) {
    MaskPass(in, out, [](Row up, Row mid, Row down, OutRow o, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            std::uint8_t m = mid[i + 1];
            m = up[i + 1] < m ? up[i + 1] : m;
            m = down[i + 1] < m ? down[i + 1] : m;
            m = mid[i] < m ? mid[i] : m;
            m = mid[i + 2] < m ? mid[i + 2] : m;
            o[i] = m;
        }
    });
}

#ifdef RAVIX_BASELINE_COPY
void ErosionReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out, [](const Picture& p, int x, int y) {
        int m = 255;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m = std::min(m, p.at(x + j - 1, y + i - 1) - kCrossElement[i][j] + 255);
        return m;
    });
}
#endif

// Maximum over the cross; the diagonal cells contribute pixel - 255 ≤ 0.
void Dilation(const Picture& in, Picture& out, FilterScratch&) {
    MaskPass(in, out, [](Row up, Row mid, Row down, OutRow o, std::ptrdiff_t n) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            std::uint8_t m = mid[i + 1];
            m = up[i + 1] > m ? up[i + 1] : m;
            m = down[i + 1] > m ? down[i + 1] : m;
            m = mid[i] > m ? mid[i] : m;
            m = mid[i + 2] > m ? mid[i + 2] : m;
            o[i] = m;
        }
    });
}

#ifdef RAVIX_BASELINE_COPY
void DilationReference(const Picture& in, Picture& out, FilterScratch&) {
    ReferencePass(in, out, [](const Picture& p, int x, int y) {
        int m = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m = std::max(m, p.at(x + j - 1, y + i - 1) + kCrossElement[i][j] - 255);
        return m;
    });
}
#endif

}  // namespace ravix::RAVIX_TARGET_NS
