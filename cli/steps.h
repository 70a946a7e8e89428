// The steps `run` and `batch` apply to a picture: --filter F [--times N]
// and --script FILE.OMS, in the order given on the command line.
#pragma once

#include <string>
#include <vector>

#include "ravix/run.h"

namespace CLI {
class App;
}

namespace ravix::cli {

// An occurrence of --filter, --times or --script, in command-line order.
struct StepOption {
    enum Kind { Filter, Times, Script } kind;
    std::string value;
};

// One step of the command line: a filter with its repeat count, or the
// steps of a script file, each run once.
struct Operation {
    std::vector<api::Step> steps;  // one pass each for a script
    int times = 1;
    bool timesGiven = false;
    bool isFilter = false;
    std::string scriptPath;  // read once the arguments are known to be sound
};

// Adds --filter, --times and --script to the command; every occurrence is
// appended to `options` as it is parsed (`options` must live as long as
// the command).
void AddStepOptions(CLI::App& command, std::vector<StepOption>& options);

// The steps in the order given, scripts read: a bad filter or count is a
// usage error (CLI::ValidationError), an unreadable script a CommandError.
std::vector<Operation> LoadOperations(const CLI::App& command, const std::vector<StepOption>& options);

// The operations as the library's steps, in order.
std::vector<api::Step> StepsOf(const std::vector<Operation>& operations);

}  // namespace ravix::cli
