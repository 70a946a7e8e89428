// One pass of a filter's row over a picture. Passes over large pictures run
// in bands of rows on all cores. Every pass reads a copy of its input, so a
// band of output rows computed from its own rows plus the rows the pass
// reaches above and below gives exactly the bytes of one pass over the whole
// picture, whatever the number of threads.
#pragma once

#include <string>
#include <vector>

#include "core/filters/filter_rows.h"

namespace ravix {

// One pass of the row's fast routine over `picture`; `input` and `scratch`
// are the caller's reusable buffers (a pass in bands exchanges the memory of
// `picture` and `input`: hold no pointer into either across a pass).
// RegionGrow runs nothing.
void RunPass(const FilterRow& row, Picture& picture, Picture& input, FilterScratch& scratch);

// A pointwise pass (not a whole-picture one) changes every pixel by its
// level alone: its table is the pass over a picture holding each level once.
void PointwiseLevels(const FilterRow& row, std::uint8_t (&table)[256]);

// Threads the passes may use: n >= 1, or 0 for as many as the machine has.
// The environment variable RAVIX_THREADS sets the count at start-up.
void SetThreadCount(int n);
int ThreadCount();

// Reads RAVIX_THREADS and RAVIX_CPU now (each is read once) and returns the
// setting warnings not taken yet, for the front-end to show.
std::vector<std::string> ReadEnvironmentSettings();

// When a pass runs in bands: pictures of at least minPixels pixels (on one
// thread a local pass runs its bands in order, in place, and a pointwise or
// whole-picture pass over the whole picture); bands of bandRows rows (0:
// chosen from the width so that a band and its copies stay in the core's
// cache; a pointwise or whole-picture pass takes runs of pixels of that
// size instead, whatever the rows). Tests use small values to force many
// bands on small pictures. The bands a pass hands to the threads count in
// PiecesHandedOut (core/picture/parallel.h).
struct Banding {
    long long minPixels;
    int bandRows;
};
Banding DefaultBanding();
Banding CurrentBanding();
void SetBanding(Banding banding);

}  // namespace ravix
