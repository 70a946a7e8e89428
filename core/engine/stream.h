// Steps over pictures too large to hold: rows come from a source in order,
// run through a chain of passes that each keep only the rows their reach
// needs, and leave for a sink as they complete. Every pass computes its
// bands exactly as a banded pass in memory does (passes.h), so the bytes
// are those of RunSteps over the whole picture.
#pragma once

#include <cstdint>
#include <span>

#include "core/engine/steps.h"
#include "core/picture/picture.h"
#include "core/picture/row_stream.h"

namespace ravix {

// Rows a pass computes at a time: 0 chooses them from the width; tests use
// a few rows to force many bands on small pictures.
struct StreamSettings {
    int bandRows = 0;
    // Where the input of a whole-picture pass is kept when the passes before
    // it do more than change levels, so the next sweep reads it instead of
    // computing it again; null: computed again from the source.
    RowStore* store = nullptr;
};

// Every pass of every step over the rows of `source` into `sink`, which
// receives each row once, in order. Returns the sweeps over the source: one,
// plus one for each whole-picture pass whose statistics could not be carried
// over from the pass before it and whose input was not kept in the store.
int StreamSteps(RowSource& source, std::span<const Step> steps, RowSink& sink, StreamSettings settings = {});

}  // namespace ravix
