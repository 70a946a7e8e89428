// ravix-cli run: load a picture, apply filters and scripts, write the result.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/image_out.h"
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

struct RunArgs {
    std::string input;
    std::string output;
    std::vector<Operation> operations;  // in the order given on the command line
};

bool ParseCount(const std::string& text, int& count) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, count);
    return ec == std::errc() && ptr == end && count >= kMinRepeat && count <= kMaxRepeat;
}

void AddFilter(RunArgs& args, const std::string& value) {
    auto index = FilterIndexFromText(value.c_str());
    if (!index) throw CLI::ValidationError("unknown filter '" + value + "' (see ravix-cli list)");
    args.operations.push_back({{static_cast<std::uint16_t>(*index)}, 1, false, true, {}});
}

// --times belongs to the --filter right before it.
void SetTimes(RunArgs& args, const std::string& value) {
    if (args.operations.empty() || !args.operations.back().isFilter || args.operations.back().timesGiven)
        throw CLI::ValidationError("--times must follow a --filter (once)");
    Operation& op = args.operations.back();
    if (!ParseCount(value, op.times))
        throw CLI::ValidationError("bad count '" + value + "' for --times (1..1000)");
    op.timesGiven = true;
}

void AddScript(RunArgs& args, const std::string& path) {
    if (path.empty()) throw CLI::ValidationError("--script", "empty path");
    args.operations.push_back({{}, 1, false, false, path});
}

void ReadScripts(const CLI::App& cmd, std::vector<Operation>& operations) {
    for (Operation& op : operations) {
        if (op.isFilter) continue;
        try {
            auto scratch = std::make_unique<Workspace>();
            ReadScriptFile(*scratch, op.scriptPath, [](const std::string&) {});
            op.steps.assign(scratch->ScriptSteps, scratch->ScriptSteps + scratch->ScriptLength);
        } catch (const std::exception& e) {
            throw CommandError(cmd, "script " + op.scriptPath + ": " + ErrorBoxText(e.what()));
        }
    }
}

void ApplyOperations(Workspace& ws, const std::vector<Operation>& operations) {
    for (const Operation& op : operations)
        for (int pass = 0; pass < op.times; ++pass)
            for (std::uint16_t step : op.steps) DispatchFilter(ws, step);
}

std::vector<std::uint8_t> EncodeOutput(const std::string& path, const PictureBuffer& picture) {
    if (HasExtension(path, ".png")) return EncodePng(kWidth, kHeight, 1, picture.data());
    if (HasExtension(path, ".pgm")) return EncodePgm(kWidth, kHeight, picture.data());
    return std::vector<std::uint8_t>(picture.begin(), picture.end());
}

void Run(const CLI::App& cmd, RunArgs& args) {
    ReadScripts(cmd, args.operations);
    auto ws = std::make_unique<Workspace>();
    LoadInput(cmd, *ws, args.input);
    ws->CurrentPicture = ws->LoadedPicture;
    ApplyOperations(*ws, args.operations);
    const std::vector<std::uint8_t> bytes = EncodeOutput(args.output, ws->CurrentPicture);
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
    cmd->add_option("-o", args->output, "The result: .png or .pgm as images, anything else as raw bytes")
        ->type_name("OUTPUT")
        ->required()
        ->check(NonEmptyPath());
    // Filters and scripts apply in the order given, so each occurrence is
    // taken as it is parsed rather than gathered per option.
    cmd->add_option_function<std::string>(
           "--filter", [args](const std::string& v) { AddFilter(*args, v); },
           "A filter by index or list name (see ravix-cli list)")
        ->type_name("F")
        ->trigger_on_parse();
    cmd->add_option_function<std::string>(
           "--times", [args](const std::string& v) { SetTimes(*args, v); },
           "How often the --filter before it runs (1..1000)")
        ->type_name("N")
        ->trigger_on_parse();
    cmd->add_option_function<std::string>(
           "--script", [args](const std::string& v) { AddScript(*args, v); },
           "An .OMS script; its steps run once each")
        ->type_name("FILE.OMS")
        ->trigger_on_parse();
    cmd->callback([cmd, args] { Run(*cmd, *args); });
}

}  // namespace ravix::cli
