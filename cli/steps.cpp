#include "cli/steps.h"

#include <new>

#include "cli/common.h"
#include "core/engine/catalogue.h"
#include "core/engine/script.h"
#include "core/engine/steps.h"
#include "core/files/io_error.h"

namespace ravix::cli {
namespace {

// --times belongs to the --filter right before it.
std::vector<Operation> ParseOperations(const std::vector<StepOption>& options) {
    std::vector<Operation> operations;
    for (const StepOption& o : options) {
        if (o.kind == StepOption::Filter) {
            auto index = FilterIndexFromText(o.value);
            if (!index) throw CLI::ValidationError("unknown filter '" + o.value + "' (see ravix-cli list)");
            operations.push_back({{static_cast<std::uint16_t>(*index)}, 1, false, true, {}});
        } else if (o.kind == StepOption::Times) {
            if (operations.empty() || !operations.back().isFilter || operations.back().timesGiven)
                throw CLI::ValidationError("--times must follow a --filter (once)");
            Operation& op = operations.back();
            const std::optional<int> times = RepeatCountFrom(o.value);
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
            op.steps = ReadScriptSteps(op.scriptPath);
        } catch (const IoError& e) {
            throw CommandError(cmd,
                               ShownPath(op.scriptPath) + ": " + FailureReason(e, op.scriptPath, FileRole::Script));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            throw CommandError(cmd, ShownPath(op.scriptPath) + ": " + e.what());
        }
    }
}

}  // namespace

void AddStepOptions(CLI::App& command, std::vector<StepOption>& options) {
    // Filters and scripts apply in the order given across the options, so
    // each occurrence is recorded as it is parsed; they are checked once the
    // whole line is read, so --help still wins over a bad value.
    auto record = [&options](StepOption::Kind kind) {
        return [&options, kind](const std::string& v) { options.push_back({kind, v}); };
    };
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
        if (op.steps.size() == 1) {
            steps.push_back({op.steps[0], op.times});
            continue;
        }
        for (int pass = 0; pass < op.times; ++pass)
            for (std::uint16_t step : op.steps) steps.push_back({step, 1});
    }
    return steps;
}

}  // namespace ravix::cli
