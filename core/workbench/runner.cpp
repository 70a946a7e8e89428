#include "core/workbench/runner.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/engine/catalogue.h"
#include "core/engine/steps.h"

namespace ravix {

int RepeatCountFromText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || end != text.data() + text.size()) return 1;
    if (ec == std::errc::result_out_of_range) return text.front() == '-' ? kMinRepeat : kMaxRepeat;
    if (ec != std::errc()) return 1;
    if (value < kMinRepeat) return kMinRepeat;
    if (value > kMaxRepeat) return kMaxRepeat;
    return static_cast<int>(value);
}

std::string HistoryEntryText(unsigned index, int count) {
    return FilterName(index) + " x " + std::to_string(count);
}

std::string RunHistoryText(unsigned index, long long done, int requested) {
    if (done >= requested) return HistoryEntryText(index, requested);
    return FilterName(index) + " x " + std::to_string(done) + " of " + std::to_string(requested);
}

std::string ScriptHistoryText(std::span<const std::uint16_t> steps, long long done) {
    const long long total = static_cast<long long>(steps.size());
    if (done > total) done = total;
    std::string text = "Script (";
    if (done < total) text += std::to_string(done) + " of ";
    text += std::to_string(total) + (total == 1 ? " step)" : " steps)");
    for (long long s = 0; s < done; ++s) {
        text += s == 0 ? ": " : ", ";
        // A step past the catalogue ran as nothing; it still has its number.
        const unsigned index = steps[static_cast<std::size_t>(s)];
        text += index < kFilterCount ? FilterName(index) : "#" + std::to_string(index);
    }
    return text;
}

std::string InRegionText(const std::string& line, const std::optional<Region>& region) {
    return region ? line + " in " + RegionText(*region) : line;
}

std::string DurationText(double seconds) {
    const long long whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
    char buffer[48];
    if (whole < 60)
        std::snprintf(buffer, sizeof buffer, "%lld s", whole);
    else if (whole < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld min %02lld s", whole / 60, whole % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", whole / 3600, whole % 3600 / 60);
    return buffer;
}

std::string ProgressText(ProgressUnit unit, int position, int total, double elapsedSeconds) {
    std::string text = (unit == ProgressUnit::Pass ? "Pass " : "Step ") + std::to_string(position + 1) + " of " +
                       std::to_string(total);
    // Before the first pass has ended there is no pace to go by.
    constexpr double kQuietSeconds = 2.0;
    if (elapsedSeconds >= kQuietSeconds && position > 0 && position < total) {
        const double perPass = elapsedSeconds / position;
        text += ", about " + DurationText(perPass * (total - position)) + " left";
    }
    return text;
}

namespace {

// What the worker does around each pass of THE step loop. Single mode:
// progress and the Abort check before each pass, a render after it. Script
// mode (one pass a step): progress before each step, Abort checked after
// each step, a render and one with the histogram after it.
// A picture other than 320 x 200 is rendered at most once a screen refresh
// while the passes run, and only when the window has shown the last frame:
// many short passes over a large picture do not each pay a whole render.
// The run's result is always shown.
class WorkerObserver : public StepObserver {
public:
    WorkerObserver(Workspace& ws, CalcSink* sink, bool single, long long total)
        : ws_(ws), sink_(sink), single_(single), total_(total),
          classic_(ws.CurrentPicture.width() == kWidth && ws.CurrentPicture.height() == kHeight) {}

    bool BeforePass(std::size_t step, int pass, long long) override {
        if (single_) {
            if (sink_) sink_->Progress(pass);
            return !ws_.AbortRequested;
        }
        if (step > 0 && ws_.AbortRequested) return false;
        if (sink_) sink_->Progress(static_cast<int>(step));
        return true;
    }

    void AfterPass(std::size_t, int, long long done) override {
        if (classic_) {
            RenderFromWorker(ws_, false);
            if (!single_) RenderFromWorker(ws_, true);
            return;
        }
        shown_ = false;
        // The single run's own last render follows at once.
        if (single_ && done == total_) return;
        const auto now = std::chrono::steady_clock::now();
        if (done != total_ && (now - lastRender_ < kRefresh || (ws_.ViewDC && !ws_.ViewDC->FrameWanted()))) return;
        RenderFromWorker(ws_, !single_);
        lastRender_ = std::chrono::steady_clock::now();
        shown_ = true;
    }

    // The last pass that ran has been shown (a script stopped by Abort).
    bool Shown() const { return shown_; }

private:
    static constexpr std::chrono::milliseconds kRefresh{16};
    Workspace& ws_;
    CalcSink* sink_;
    bool single_;
    long long total_;
    bool classic_;
    bool shown_ = true;
    std::chrono::steady_clock::time_point lastRender_{};
};

long long RunIn(Workspace& ws, std::span<const Step> steps, StepObserver& observer) {
    if (ws.RunRegion) return RunStepsInRegion(ws.CurrentPicture, *ws.RunRegion, steps, ws.Buffers, &observer);
    return RunSteps(ws.CurrentPicture, steps, ws.Buffers, &observer);
}

}  // namespace

void SingleFilterWorker(Workspace& ws, unsigned index, int passes, CalcSink* sink,
                        std::shared_ptr<const Picture> result) {
    ws.SingleRunActive = true;
    const Step step{index, passes};
    WorkerObserver observer(ws, sink, true, passes);
    if (result) {
        ws.CurrentPicture = *result;
        ws.PassesDone = passes;
    } else {
        ws.PassesDone = RunIn(ws, {&step, 1}, observer);
    }
    // Also after Abort: the graph shows the picture the passes left.
    RenderFromWorker(ws, true);
    ws.SingleRunActive = false;
    if (sink) sink->Finished();
}

void ScriptWorker(Workspace& ws, CalcSink* sink) {
    std::vector<Step> steps;
    for (int s = 0; s < ws.ScriptLength; ++s) steps.push_back(Step{ws.ScriptSteps[s], 1});
    WorkerObserver observer(ws, sink, false, PassCount(steps));
    ws.PassesDone = RunIn(ws, steps, observer);
    if (!observer.Shown()) RenderFromWorker(ws, true);
    if (sink) sink->Finished();
}

Calculation::~Calculation() {
    if (thread_.joinable()) thread_.join();
}

void Calculation::StartSingle(Workspace& ws, unsigned index, int passes, CalcSink* sink,
                              std::optional<Region> region, std::shared_ptr<const Picture> result) {
    Join();
    ws.RunRegion = region;
    ws.LastRun = RunKind::Filter;
    ws.AbortRequested = false;
    ws.PassesDone = 0;
    thread_ = std::thread([&ws, index, passes, sink, result = std::move(result)] {
        SingleFilterWorker(ws, index, passes, sink, result);
    });
}

void Calculation::StartScript(Workspace& ws, CalcSink* sink, std::optional<Region> region) {
    Join();
    ws.RunRegion = region;
    ws.LastRun = RunKind::Script;
    ws.AbortRequested = false;
    ws.PassesDone = 0;
    thread_ = std::thread([&ws, sink] { ScriptWorker(ws, sink); });
}

void Calculation::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace ravix
