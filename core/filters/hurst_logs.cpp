/*
 * Computes 256 logarithms once during static initialisation, so other files' static initialisers
 * cannot rely on them.
 */
#include "core/filters/hurst_logs.h"

#include <cmath>

namespace ravix {

const std::array<double, 256> kLog10OfRange = [] {
    std::array<double, 256> v;
    for (int r = 1; r <= 256; ++r) v[r - 1] = std::log10(static_cast<double>(r));
    return v;
}();

}  // namespace ravix
