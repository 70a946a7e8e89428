// The rows beyond its own that a band of output rows needs to come out as
// one pass over the whole picture gives it: what the pass reads above and
// below, and enough that the band lies inside the area the pass writes in
// its copy (a copy's cut edge is an edge to the pass). Bands on threads and
// blocks on a Dask cluster both take their context from here.
#pragma once

#include <algorithm>

#include "core/filters/filter_rows.h"

namespace ravix {

inline int ContextAbove(const FilterRow& row) { return std::max(row.reachAbove, row.written.top); }
inline int ContextBelow(const FilterRow& row) { return std::max(row.reachBelow, row.written.bottom); }

}  // namespace ravix
