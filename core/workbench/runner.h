// The two kinds of calculation worker.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <optional>
#include <thread>

#include "core/workbench/workspace.h"

namespace ravix {

// Messages from the worker to the user interface. Both are called on the
// worker thread and must not wait for the user-interface thread.
class CalcSink {
public:
    virtual ~CalcSink() = default;
    virtual void Progress(int position) = 0;
    virtual void Finished() = 0;
};

constexpr int kMinRepeat = kFewestTimes;
constexpr int kMaxRepeat = kMostTimes;

// The repeat count from the spin edit's text: not a whole number counts as 1,
// values outside 1..1000 go to the nearer limit.
int RepeatCountFromText(std::string_view text);

// "Blur x 3"
std::string HistoryEntryText(unsigned index, int count);
// The history line of a single run: "Blur x 3" when all passes ran,
// "Gaußfilter x 267 of 1000" when Abort stopped it after 267.
std::string RunHistoryText(unsigned index, long long done, int requested);
// The history line of a script run: "Script (2 steps): Blur, Darken", or
// "Script (1 of 2 steps): Blur" when Abort stopped it.
std::string ScriptHistoryText(std::span<const std::uint16_t> steps, long long done);

// A run's history line with the region it ran in: "Blur x 3 in 120,80 400x300";
// the line itself without one.
std::string InRegionText(const std::string& line, const std::optional<Region>& region);

// What the progress dialog says before pass (or step) `position` (from 0)
// of `total`: "Pass 3 of 10", and once the run has gone on for two
// seconds, the time the remaining passes will take at the pace so far:
// "Pass 268 of 1000, about 41 s left".
enum class ProgressUnit { Pass, Step };
std::string ProgressText(ProgressUnit unit, int position, int total, double elapsedSeconds);
// "41 s", "2 min 05 s", "1 h 02 min".
std::string DurationText(double seconds);

// Bodies of the worker threads, both through RunSteps; both set PassesDone
// and end with sink->Finished(). Single: one filter `passes` times, a render
// after each pass and one with the histogram at the end, also after Abort
// (the histogram follows the picture); progress and Abort before each pass.
// With ws.RunRegion set the passes change only its pixels (RunStepsInRegion).
// Script: each step once, with progress before it, two renders after it
// (the second with the histogram) and Abort checked after it. A picture
// other than 320 x 200 is rendered between passes at most once a screen
// refresh (one render with the histogram in a script), and at the end.
// `result`, when given, is the passes' result worked out already (the preview
// of the same filter and times on the same picture and region): taken in
// their place, with no progress and one render with the histogram.
void SingleFilterWorker(Workspace& ws, unsigned index, int passes, CalcSink* sink,
                        std::shared_ptr<const Picture> result = nullptr);
void ScriptWorker(Workspace& ws, CalcSink* sink);

// One calculation at a time on its own thread.
class Calculation {
public:
    ~Calculation();
    // A filter run (LastRun) in `region` (none: the whole picture), which
    // becomes RunRegion; AbortRequested is cleared before the thread starts.
    void StartSingle(Workspace& ws, unsigned index, int passes, CalcSink* sink,
                     std::optional<Region> region = std::nullopt, std::shared_ptr<const Picture> result = nullptr);
    // A script run (LastRun); the caller has done the optional reset.
    void StartScript(Workspace& ws, CalcSink* sink, std::optional<Region> region = std::nullopt);
    // Waits for the thread; call only after Finished() has been received.
    void Join();

private:
    std::thread thread_;
};

}  // namespace ravix
