// ravix-cli run: load a picture, apply filters and scripts, write the result.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "workspace/picture_formats.h"
#include "runner/catalogue.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "workspace/io_error.h"
#include "workspace/loader.h"

namespace ravix::cli {
namespace {

// One step of the command line: a filter with its repeat count, or the
// steps of a script file, each run once.
struct Operation {
    std::vector<std::uint16_t> steps;
    int times = 1;
    bool timesGiven = false;
    bool isFilter = false;
    std::string scriptPath;  // read once the arguments are known to be sound
};

// An occurrence of --filter, --times or --script, in command-line order.
struct StepOption {
    enum Kind { Filter, Times, Script } kind;
    std::string value;
};

struct RunArgs {
    std::string input;
    std::string output;
    std::vector<StepOption> stepOptions;
};

bool ParseCount(const std::string& text, int& count) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    return ec == std::errc() && ptr == end && count >= kMinRepeat && count <= kMaxRepeat;
}

// The steps in the order given; --times belongs to the --filter right
// before it. Throws CLI::ValidationError, a usage error.
std::vector<Operation> ParseOperations(const std::vector<StepOption>& options) {
    std::vector<Operation> operations;
    for (const StepOption& o : options) {
        if (o.kind == StepOption::Filter) {
            auto index = FilterIndexFromText(o.value.c_str());
            if (!index) throw CLI::ValidationError("unknown filter '" + o.value + "' (see ravix-cli list)");
            operations.push_back({{static_cast<std::uint16_t>(*index)}, 1, false, true, {}});
        } else if (o.kind == StepOption::Times) {
            if (operations.empty() || !operations.back().isFilter || operations.back().timesGiven)
                throw CLI::ValidationError("--times must follow a --filter (once)");
            Operation& op = operations.back();
            if (!ParseCount(o.value, op.times))
                throw CLI::ValidationError("bad count '" + o.value + "' for --times (1..1000)");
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
        } catch (const std::exception& e) {
            throw CommandError(cmd, "script " + op.scriptPath + ": " + ErrorBoxText(e.what()));
        }
    }
}

void ApplyOperations(Picture& picture, const std::vector<Operation>& operations) {
    Picture input;
    FilterScratch scratch;
    for (const Operation& op : operations)
        for (int pass = 0; pass < op.times; ++pass)
            for (std::uint16_t step : op.steps)
                if (step < kFilterCount) RunPass(CatalogueRow(step), picture, input, scratch);
}

void Run(const CLI::App& cmd, const RunArgs& args) {
    std::vector<Operation> operations = ParseOperations(args.stepOptions);
    ReadScripts(cmd, operations);
    Picture picture = LoadInput(cmd, args.input);
    ApplyOperations(picture, operations);
    std::vector<std::uint8_t> bytes;
    try {
        bytes = EncodePicture(picture, OutputKindOf(args.output));
    } catch (const PictureFormatError& e) {
        throw CommandError(cmd, args.output + ": " + e.what());
    }
    WriteOutputs(cmd, {{args.output, bytes.data(), bytes.size()}});
}

}  // namespace

void AddRunCommand(CLI::App& app) {
    auto args = std::make_shared<RunArgs>();
    CLI::App* cmd = app.add_subcommand("run", "Apply filters and scripts to a picture and write the result");
    SetUsage(*cmd, "ravix-cli run INPUT -o OUTPUT [--filter F [--times N]]... [--script FILE.OMS]...");
    cmd->add_option("INPUT", args->input, "The picture, loaded as the workbench opens it")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("-o", args->output, "The result, same size as INPUT: .png .tif .tiff .pgm .webp .jpg .jpeg as pictures, anything else as raw bytes")
        ->type_name("OUTPUT")
        ->required()
        ->check(NonEmptyPath());
    // Filters and scripts apply in the order given across the options, so
    // each occurrence is recorded as it is parsed; they are checked once the
    // whole line is read, so --help still wins over a bad value.
    auto record = [args](StepOption::Kind kind) {
        return [args, kind](const std::string& v) { args->stepOptions.push_back({kind, v}); };
    };
    cmd->add_option_function<std::string>("--filter", record(StepOption::Filter),
                                          "A filter by index or list name (see ravix-cli list)")
        ->type_name("F")
        ->trigger_on_parse();
    cmd->add_option_function<std::string>("--times", record(StepOption::Times),
                                          "How often the --filter before it runs (1..1000)")
        ->type_name("N")
        ->trigger_on_parse();
    cmd->add_option_function<std::string>("--script", record(StepOption::Script),
                                          "An .OMS script; its steps run once each")
        ->type_name("FILE.OMS")
        ->trigger_on_parse();
    cmd->callback([cmd, args] { Run(*cmd, *args); });
}

}  // namespace ravix::cli
