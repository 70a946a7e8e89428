#include "core/workbench/runner.h"

#include <charconv>

#include "core/engine/catalogue.h"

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

void RunFilter(Workspace& ws, unsigned index, int passes, CalcSink* sink) {
    for (int p = 1; p <= passes; ++p) {
        if (ws.SingleRunActive && ws.CalcMode == 0) {
            if (sink) sink->Progress(p - 1);
            if (ws.AbortRequested) return;
        }
        DispatchFilter(ws, index);
        RenderPicture(ws, false);
    }
    RenderPicture(ws, true);
}

void SingleFilterWorker(Workspace& ws, unsigned index, int passes, CalcSink* sink) {
    ws.SingleRunActive = true;
    RunFilter(ws, index, passes, sink);
    ws.SingleRunActive = false;
    if (sink) sink->Finished();
}

void ScriptWorker(Workspace& ws, CalcSink* sink) {
    for (int s = 0; s < ws.ScriptLength; ++s) {
        if (sink) sink->Progress(s);
        RunFilter(ws, ws.ScriptSteps[s], 1, sink);
        if (ws.AbortRequested) break;
    }
    if (sink) sink->Finished();
}

Calculation::~Calculation() {
    if (thread_.joinable()) thread_.join();
}

void Calculation::StartSingle(Workspace& ws, unsigned index, int passes, CalcSink* sink) {
    Join();
    ws.CalcMode = 0;
    ws.AbortRequested = false;
    thread_ = std::thread([&ws, index, passes, sink] { SingleFilterWorker(ws, index, passes, sink); });
}

void Calculation::StartScript(Workspace& ws, CalcSink* sink) {
    Join();
    ws.CalcMode = 1;
    ws.AbortRequested = false;
    thread_ = std::thread([&ws, sink] { ScriptWorker(ws, sink); });
}

void Calculation::Join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace ravix
