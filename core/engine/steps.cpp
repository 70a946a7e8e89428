/*
 * Checks repeat counts and filter indices given as text or wide integers, then runs a list of
 * steps over one picture in place, pass by pass, with an optional observer consulted around each
 * pass.
 */
#include "core/engine/steps.h"

#include <charconv>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"

namespace ravix {

std::optional<int> RepeatCountFrom(std::string_view text) {
    int count = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    // Parsing stops at the first non-digit, so "12x" yields 12 with ptr short of end and is
    // refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return RepeatCountFrom(count);
}

std::optional<int> RepeatCountFrom(long long count) {
    if (count < kFewestTimes || count > kMostTimes) return std::nullopt;
    return static_cast<int>(count);
}

std::optional<unsigned> FilterIndexFromNumber(long long index) {
    // Compared before narrowing: 4294967296 cast to a 32-bit unsigned would become index 0.
    if (index < 0 || index >= static_cast<long long>(kFilterCount)) return std::nullopt;
    return static_cast<unsigned>(index);
}

long long RunSteps(Picture& picture, std::span<const Step> steps, PassBuffers& buffers, StepObserver* observer) {
    long long done = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& step = steps[s];
        for (int pass = 0; pass < step.times; ++pass) {
            if (observer && !observer->BeforePass(s, pass, done)) return done;
            if (step.filter < kFilterCount) RunPass(CatalogueRow(step.filter), picture, buffers.input, buffers.scratch);
            // Skipped filters count too, keeping an unstopped run equal to PassCount for
            // non-negative times.
            ++done;
            if (observer) observer->AfterPass(s, pass, done);
        }
    }
    return done;
}

long long PassCount(std::span<const Step> steps) {
    long long total = 0;
    for (const Step& step : steps) total += step.times;
    return total;
}

}  // namespace ravix
