// One pass over a picture held in parts (the blocks of a Dask array, a
// program's bands of rows), giving the bytes of the pass over the whole:
// a pass that reads only nearby rows runs on each part with the rows of
// context its neighbours lend it; a pass that reads statistics of the whole
// picture first gathers them from every part, then maps each part's levels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ravix/export.h"

namespace ravix::api {

struct PassParts {
    enum class Kind {
        Nothing,      // the filter runs nothing (RegionGrow)
        Context,      // reads only its context rows: run it on a part with them
        LevelCounts,  // a level map from the whole picture's level counts
        LevelRange,   // a level map from the whole picture's lowest and highest level
        Whole,        // needs the whole picture at once
    };
    Kind kind = Kind::Nothing;
    // The rows beyond its own a part needs above and below, so that its rows
    // come out as in the pass over the whole picture (0 for a level map).
    int contextAbove = 0;
    int contextBelow = 0;
};
// Throws Error for an index beyond the last filter.
RAVIX_API PassParts PassPartsOf(unsigned filter);

// Adds the count of each level among `count` levels (any number of them) to
// `counts`; the counts of the parts added up are the picture's.
RAVIX_API void CountLevels(const std::uint8_t* levels, std::size_t count, std::array<std::uint64_t, 256>& counts);

// The lowest and the highest level; {255, 0} for no levels, which leaves
// the range of the others as it is when joined with them.
struct LevelRange {
    int lowest = 255;
    int highest = 0;
};
RAVIX_API LevelRange LevelRangeOf(const std::uint8_t* levels, std::size_t count);

// The pass over `count` levels of a part, from the whole picture's counts
// (a LevelCounts filter) or range (a LevelRange filter); `in` and `out` may
// be the same. Throws Error for a filter of another kind, counts of more
// than 2^32 - 1 pixels (the pass counts in 32 bits), or a range that is not
// a picture's (lowest > highest, outside 0..255).
RAVIX_API void MapLevels(unsigned filter, const std::array<std::uint64_t, 256>& counts, const std::uint8_t* in,
                         std::uint8_t* out, std::size_t count);
RAVIX_API void MapLevels(unsigned filter, LevelRange range, const std::uint8_t* in, std::uint8_t* out,
                         std::size_t count);

}  // namespace ravix::api
