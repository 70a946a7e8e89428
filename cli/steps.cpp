#include "cli/steps.h"

#include <new>

#include "cli/common.h"
#include "ravix/filters.h"

namespace ravix::cli {
namespace {

// --times belongs to the --filter right before it.
std::vector<Operation> ParseOperations(const std::vector<StepOption>& options) {
    std::vector<Operation> operations;
    for (const StepOption& o : options) {
        if (o.kind == StepOption::Filter) {
            unsigned index = 0;
            try {
                index = api::FindFilter(o.value).index;
            } catch (const api::Error&) {
                throw CLI::ValidationError("unknown filter '" + o.value + "' (see ravix-cli list)");
            }
            operations.push_back({{{index, 1}}, 1, false, true, {}});
        } else if (o.kind == StepOption::Times) {
            if (operations.empty() || !operations.back().isFilter || operations.back().timesGiven)
                throw CLI::ValidationError("--times must follow a --filter (once)");
            Operation& op = operations.back();
            const std::optional<int> times = api::TimesFromText(o.value);
            if (!times) throw CLI::ValidationError("bad count '" + o.value + "' for --times (1..1000)");
            op.times = *times;
            op.timesGiven = true;
        } else {
            if (o.value.empty()) throw CLI::ValidationError("--script", "empty path");
            operations.push_back({{}, 1, false, false, o.value});
        }
    }
    return operations;
}

void ReadScripts(const CLI::App& cmd, std::vector<Operation>& operations) {
    for (Operation& op : operations) {
        if (op.isFilter) continue;
        try {
            op.steps = api::ReadScript(op.scriptPath);
        } catch (const api::Error& e) {
            if (e.kind() == api::Error::Kind::Memory) throw std::bad_alloc();
            throw CommandError(cmd, ShownMessage(op.scriptPath, e));
        }
    }
}

}  // namespace

void AddStepOptions(CLI::App& command, std::vector<StepOption>& options) {
    // Filters and scripts apply in the order given across the options, so
    // each occurrence is recorded as it is parsed; they are checked once the
    // whole line is read, so --help still wins over a bad value.
    auto record = [&options](StepOption::Kind kind) {
        // The closure copies the kind and refers to the caller's vector, not to a local, so it
        // stays valid after this function returns.
        return [&options, kind](const std::string& v) { options.push_back({kind, v}); };
    };
    // Without trigger_on_parse CLI11 would run the callbacks after parsing, option by option, and
    // the order between --filter, --times and --script would be lost.
    command.add_option_function<std::string>("--filter", record(StepOption::Filter),
                                             "A filter by index or list name (see ravix-cli list)")
        ->type_name("F")
        ->trigger_on_parse();
    command.add_option_function<std::string>("--times", record(StepOption::Times),
                                             "How often the --filter before it runs (1..1000)")
        ->type_name("N")
        ->trigger_on_parse();
    command.add_option_function<std::string>("--script", record(StepOption::Script),
                                             "An .OMS script; its steps run once each")
        ->type_name("FILE.OMS")
        ->trigger_on_parse();
}

std::vector<Operation> LoadOperations(const CLI::App& command, const std::vector<StepOption>& options) {
    std::vector<Operation> operations = ParseOperations(options);
    ReadScripts(command, operations);
    return operations;
}

std::vector<api::Step> StepsOf(const std::vector<Operation>& operations) {
    std::vector<api::Step> steps;
    for (const Operation& op : operations) {
        if (op.isFilter) {
            steps.push_back({op.steps[0].filter, op.times});
            continue;
        }
        for (int pass = 0; pass < op.times; ++pass) steps.insert(steps.end(), op.steps.begin(), op.steps.end());
    }
    return steps;
}

}  // namespace ravix::cli
