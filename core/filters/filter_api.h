// What every filter routine is: one pass from an input picture to an output
// picture of the same size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>
#include <vector>

#include "core/picture/picture.h"

namespace ravix {

// Pictures a pass may use for its own intermediate results. The caller keeps
// one per worker and hands it to every pass, so large pictures are not
// allocated again on each pass. Slots: 0 for composites (a pass that runs
// other passes), 1 and up for a family's own temporaries.
class FilterScratch {
public:
    static constexpr int kSlots = 4;
    // A picture of the given size in the slot; its levels are unspecified.
    Picture& Buffer(int slot, int width, int height);
    Picture& Buffer(int slot, const Picture& sizeOf) { return Buffer(slot, sizeOf.width(), sizeOf.height()); }

    // Working arrays of wider elements (response rows, counts), by the same
    // slot numbers but apart from the pictures: `count` elements on a 64-byte
    // boundary, values unspecified, memory kept for the next pass. T is one of
    // the element types of arrays_ below.
    template <class T>
    std::span<T> Array(int slot, std::size_t count) {
        auto& v = std::get<Slots<T>>(arrays_).at(static_cast<std::size_t>(slot));
        if (v.size() < count) v.resize(count);
        return {v.data(), count};
    }

private:
    template <class T>
    using Slots = std::array<std::vector<T, CacheLineAllocator<T>>, kSlots>;

    std::array<Picture, kSlots> buffers_;
    std::tuple<Slots<std::int16_t>, Slots<std::uint16_t>, Slots<std::int32_t>, Slots<std::uint32_t>,
               Slots<std::int64_t>, Slots<float>, Slots<double>>
        arrays_;
};

// One pass. On entry `out` holds the same levels as `in` (the caller copies),
// so a routine writes only the pixels it computes and everything else keeps
// its level. `in` and `out` are distinct pictures, except for rows marked
// pointwise, where the caller may pass one picture as both.
using FilterRoutine = void (*)(const Picture& in, Picture& out, FilterScratch& scratch);

// Columns and rows at each edge that a pass leaves as they were.
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

}  // namespace ravix
