#include "core/engine/steps.h"

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"

namespace ravix {

long long RunSteps(Picture& picture, std::span<const Step> steps, PassBuffers& buffers, StepObserver* observer) {
    long long done = 0;
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& step = steps[s];
        for (int pass = 0; pass < step.times; ++pass) {
            if (observer && !observer->BeforePass(s, pass, done)) return done;
            if (step.filter < kFilterCount) RunPass(CatalogueRow(step.filter), picture, buffers.input, buffers.scratch);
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
