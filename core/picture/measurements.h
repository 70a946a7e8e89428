// What is measured of a picture as a whole.
#pragma once

#include <array>
#include <cstdint>

#include "core/picture/picture.h"

namespace ravix {

// The histogram's counts of a picture: level 0 is never counted (always 0).
std::array<std::int32_t, 256> HistogramCountsOf(const Picture& picture);

}  // namespace ravix
