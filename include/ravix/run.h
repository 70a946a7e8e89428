// Running filters over a picture: one filter N times, or a script of steps.
// The result is the same, byte for byte, whatever the thread count, the
// machine's vector units or the front-end (ravix-cli run gives the same).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravix/export.h"
#include "ravix/picture.h"

namespace ravix::api {

// One filter `times` times in a row (1 to 1000).
struct Step {
    unsigned filter = 0;
    int times = 1;
};

// A repeat count as ravix-cli's --times takes it: a decimal number of
// kFewestTimes to kMostTimes (1 to 1000) with nothing around it; none for
// anything else.
RAVIX_API std::optional<int> TimesFromText(std::string_view text);

struct RunOptions {
    // Threads the passes of this call may use, at most the process's limit
    // (the environment variable RAVIX_THREADS, else every core); 0 for
    // that limit.
    int threads = 0;
    // Called before each pass with the passes done and the passes in all;
    // false stops before that pass, the picture holding the passes done.
    std::function<bool(long long done, long long total)> beforePass;
    // Only the pixels inside change: each pass is computed as over the whole
    // picture and kept inside, so a pass reads the inside as the pass before
    // left it and the outside as it was; KesAlg, Threshold and Kontrast++
    // take their statistics from the inside. ravix-cli run --region gives
    // the same bytes.
    std::optional<Region> region;
};

// Each returns the passes that ran: all of them unless beforePass stopped.
// A filter by list name or decimal index, as FindFilter takes it.
RAVIX_API long long Apply(Picture& picture, std::string_view filter, int times = 1, const RunOptions& options = {});
RAVIX_API long long Apply(Picture& picture, unsigned filter, int times = 1, const RunOptions& options = {});
RAVIX_API long long RunScript(Picture& picture, const std::vector<Step>& steps, const RunOptions& options = {});
// The steps of an .OMS file, each once, in order.
RAVIX_API long long RunScriptFile(Picture& picture, const std::string& path, const RunOptions& options = {});

// .OMS script files: at most 1000 passes; a step of `times` passes is
// written as that many entries.
RAVIX_API std::vector<Step> ReadScript(const std::string& path);
RAVIX_API void WriteScript(const std::string& path, const std::vector<Step>& steps);

// The warnings about the environment's settings (RAVIX_THREADS, RAVIX_CPU)
// not taken yet, one line each, for the program to show; the library never
// writes to standard error.
RAVIX_API std::vector<std::string> SettingWarnings();

}  // namespace ravix::api
