// The two kinds of calculation worker.
#pragma once

#include <string>
#include <string_view>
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

// Bodies of the worker threads, both through RunSteps; both end with
// sink->Finished(). Single: one filter `passes` times, a render after each
// pass and one with the histogram at the end; progress and Abort before
// each pass. Script: each step once, with progress before it, two renders
// after it (the second with the histogram) and Abort checked after it.
void SingleFilterWorker(Workspace& ws, unsigned index, int passes, CalcSink* sink);
void ScriptWorker(Workspace& ws, CalcSink* sink);

// One calculation at a time on its own thread.
class Calculation {
public:
    ~Calculation();
    // CalcMode 0; AbortRequested is cleared before the thread starts.
    void StartSingle(Workspace& ws, unsigned index, int passes, CalcSink* sink);
    // CalcMode 1; the caller has done the optional reset.
    void StartScript(Workspace& ws, CalcSink* sink);
    // Waits for the thread; call only after Finished() has been received.
    void Join();

private:
    std::thread thread_;
};

}  // namespace ravix
