#include <exception>
#include <span>

#include "core/engine/catalogue.h"
#include "core/engine/passes.h"
#include "core/engine/script.h"
#include "core/engine/steps.h"
#include "core/files/io_error.h"
#include "lib/internal.h"
#include "ravix/filters.h"
#include "ravix/run.h"

namespace ravix::api {
namespace {

int CheckedTimes(int times) {
    if (!ravix::RepeatCountFrom(static_cast<long long>(times)))
        throw Error("the count " + std::to_string(times) + " is out of range: a filter runs 1 to 1000 times in a row");
    return times;
}

unsigned CheckedFilter(unsigned filter) {
    if (filter >= ravix::kFilterCount) throw Error(ravix::ListIndexError(filter).what());
    return filter;
}

// The caller's beforePass between the passes; what it throws is kept and
// thrown again as it was, once the passes have stopped.
class CallerObserver : public ravix::StepObserver {
public:
    CallerObserver(const RunOptions& options, long long total) : options_(options), total_(total) {}
    bool BeforePass(std::size_t, int, long long done) override {
        try {
            return options_.beforePass(done, total_);
        } catch (...) {
            thrown_ = std::current_exception();
            return false;
        }
    }
    void RethrowIfThrown() const {
        if (thrown_) std::rethrow_exception(thrown_);
    }

private:
    const RunOptions& options_;
    long long total_;
    std::exception_ptr thrown_;
};

long long Run(Picture& picture, std::span<const ravix::Step> steps, const RunOptions& options) {
    if (options.threads < 0) throw Error("the thread count is " + std::to_string(options.threads) + "; it is 0 or more");
    if (Core(picture).empty()) throw Error("the picture is empty");
    const std::optional<ravix::Region> region =
        options.region ? std::optional(CheckedRegion(*options.region, Core(picture))) : std::nullopt;
    CallerObserver observer(options, ravix::PassCount(steps));
    ravix::PassBuffers buffers;
    auto passes = [&] {
        ravix::StepObserver* seen = options.beforePass ? &observer : nullptr;
        return region ? ravix::RunStepsInRegion(Core(picture), *region, steps, buffers, seen)
                      : ravix::RunSteps(Core(picture), steps, buffers, seen);
    };
    const long long ran = Guarded([&] { return OnThreads(options.threads, passes); });
    observer.RethrowIfThrown();
    return ran;
}

// A script file's failure as the command line words it: the file, then why.
template <class Body>
auto ScriptFile(const std::string& path, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const ravix::IoError& e) {
        throw Error(path + ": " + ravix::FailureReason(e, path, ravix::FileRole::Script), Error::Kind::File, e.err());
    } catch (const std::bad_alloc&) {
        throw Error("there is not enough memory", Error::Kind::Memory);
    } catch (const std::exception& e) {
        throw Error(path + ": " + e.what());
    }
}

}  // namespace

std::optional<int> TimesFromText(std::string_view text) { return ravix::RepeatCountFrom(text); }

std::vector<ravix::Step> CoreSteps(const std::vector<Step>& steps) {
    std::vector<ravix::Step> out;
    out.reserve(steps.size());
    for (const Step& step : steps) out.push_back({CheckedFilter(step.filter), CheckedTimes(step.times)});
    return out;
}

long long Apply(Picture& picture, unsigned filter, int times, const RunOptions& options) {
    const ravix::Step step{CheckedFilter(filter), CheckedTimes(times)};
    return Run(picture, std::span(&step, 1), options);
}

long long Apply(Picture& picture, std::string_view filter, int times, const RunOptions& options) {
    return Apply(picture, FindFilter(filter).index, times, options);
}

long long RunScript(Picture& picture, const std::vector<Step>& steps, const RunOptions& options) {
    return Run(picture, CoreSteps(steps), options);
}

std::vector<Step> ReadScript(const std::string& path) {
    const std::vector<std::uint16_t> indices = ScriptFile(path, [&] { return ravix::ReadScriptSteps(path); });
    std::vector<Step> steps;
    for (std::uint16_t index : indices) steps.push_back({index, 1});
    return steps;
}

long long RunScriptFile(Picture& picture, const std::string& path, const RunOptions& options) {
    return RunScript(picture, ReadScript(path), options);
}

void WriteScript(const std::string& path, const std::vector<Step>& steps) {
    std::vector<std::uint16_t> indices;
    for (const ravix::Step& step : CoreSteps(steps))
        indices.insert(indices.end(), static_cast<std::size_t>(step.times), static_cast<std::uint16_t>(step.filter));
    ScriptFile(path, [&] { ravix::WriteScriptSteps(path, indices); });
}

std::vector<std::string> SettingWarnings() { return Guarded([] { return ravix::ReadEnvironmentSettings(); }); }

}  // namespace ravix::api
