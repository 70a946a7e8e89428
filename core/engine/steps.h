// The one loop that runs filters over a picture, for every front end: the
// workbench's worker, `run` and `batch`, the Python module and scripts.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/filters/filter_api.h"
#include "core/picture/picture.h"

namespace ravix {

// How often one filter may run in a row.
inline constexpr int kFewestTimes = 1;
inline constexpr int kMostTimes = 1000;

// A repeat count written in decimal, nothing else around it, within
// kFewestTimes..kMostTimes.
std::optional<int> RepeatCountFrom(std::string_view text);
// The same for a number already parsed.
std::optional<int> RepeatCountFrom(long long count);
// A filter by its index in the catalogue (0..kFilterCount - 1); names and
// decimal text go through FilterIndexFromText.
std::optional<unsigned> FilterIndexFromNumber(long long index);

// One filter `times` times in a row; a script is a list of steps of one pass each.
struct Step {
    unsigned filter = 0;
    int times = 1;
};

// What a front end does between passes. Both calls come on the thread that
// runs the steps.
class StepObserver {
public:
    virtual ~StepObserver() = default;
    // Before pass `pass` (from 0) of step `step`; `done` passes have run.
    // False stops the loop before that pass.
    virtual bool BeforePass(std::size_t step, int pass, long long done) {
        (void)step, (void)pass, (void)done;
        return true;
    }
    // After that pass; the picture holds its result.
    virtual void AfterPass(std::size_t step, int pass, long long done) { (void)step, (void)pass, (void)done; }
};

// The buffers the passes reuse, so a long run allocates nothing after its
// first pass; one set per thread.
struct PassBuffers {
    Picture input;
    FilterScratch scratch;
};

// Every pass of every step in order over `picture`; an index without a
// routine (RegionGrow, or beyond the catalogue) counts as a pass that
// leaves the picture as it is. Returns the passes that ran: all of them
// unless the observer stopped the loop.
long long RunSteps(Picture& picture, std::span<const Step> steps, PassBuffers& buffers,
                   StepObserver* observer = nullptr);

// The passes the steps make together.
long long PassCount(std::span<const Step> steps);

}  // namespace ravix
