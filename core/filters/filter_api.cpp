#include "core/filters/filter_api.h"

namespace ravix {

Picture& FilterScratch::Buffer(int slot, int width, int height) {
    Picture& p = buffers_.at(static_cast<std::size_t>(slot));
    if (p.width() != width || p.height() != height) p = Picture::Band(width, height);  // as wide as the band it serves
    return p;
}

}  // namespace ravix
