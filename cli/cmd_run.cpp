// ravix-cli run: load a picture, apply filters and scripts, write the result.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/image_out.h"
#include "runner/catalogue.h"
#include "runner/runner.h"
#include "runner/script.h"
#include "workspace/io_error.h"
#include "workspace/loader.h"
#include "workspace/picture_formats.h"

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
    std::vector<Operation> operations;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "ravix-cli run: %s\n", message.c_str());
    return 1;
}

// The dialogs' line breaks read better as plain new lines on a terminal.
std::string OneLineBreaks(std::string text) {
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    return text;
}

bool ParseCount(const char* text, int& count) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, count);
    return ec == std::errc() && ptr == end && count >= kMinRepeat && count <= kMaxRepeat;
}

// Returns an empty string when the arguments are sound, else the complaint.
std::string ParseArgs(int argc, char** argv, RunArgs& args) {
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "-o" || arg == "--filter" || arg == "--times" || arg == "--script") {
            if (!hasValue) return arg + " needs a value";
            const char* value = argv[++i];
            if (arg == "-o") {
                if (!args.output.empty()) return "only one -o OUTPUT is allowed";
                args.output = value;
            } else if (arg == "--filter") {
                auto index = FilterIndexFromText(value);
                if (!index) return std::string("unknown filter '") + value + "' (see ravix-cli list)";
                args.operations.push_back({{static_cast<std::uint16_t>(*index)}, 1, false, true, {}});
            } else if (arg == "--times") {
                if (args.operations.empty() || !args.operations.back().isFilter || args.operations.back().timesGiven)
                    return "--times must follow a --filter (once)";
                Operation& op = args.operations.back();
                if (!ParseCount(value, op.times))
                    return std::string("bad count '") + value + "' for --times (1..1000)";
                op.timesGiven = true;
            } else {
                args.operations.push_back({{}, 1, false, false, value});
            }
        } else if (!arg.empty() && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (args.input.empty()) {
            args.input = arg;
        } else {
            return "more than one INPUT: " + arg;
        }
    }
    if (args.input.empty()) return "missing INPUT";
    if (args.output.empty()) return "missing -o OUTPUT";
    return {};
}

bool WriteOutput(const std::string& path, const Picture& picture) {
    const std::vector<std::uint8_t> bytes = EncodePicture(picture, OutputKindOf(path));
    return WriteRaw(path, bytes.data(), bytes.size());
}

}  // namespace

int CmdRun(int argc, char** argv) {
    RunArgs args;
    if (std::string complaint = ParseArgs(argc, argv, args); !complaint.empty())
        return Fail(complaint +
                    "\nusage: ravix-cli run INPUT -o OUTPUT [--filter F [--times N]]... [--script FILE.OMS]...");

    for (Operation& op : args.operations) {
        if (op.isFilter) continue;
        try {
            op.steps = ReadScriptSteps(op.scriptPath);
        } catch (const std::exception& e) {
            return Fail("script " + op.scriptPath + ": " + ErrorBoxText(e.what()));
        }
    }

    auto ws = std::make_unique<Workspace>();
    try {
        const LoadOutcome outcome = LoadPictureFile(*ws, args.input);
        if (outcome != LoadOutcome::Loaded) return Fail(args.input + ": " + OneLineBreaks(MessageFor(outcome).text));
    } catch (const std::exception& e) {
        return Fail(args.input + ": " + ErrorBoxText(e.what()));
    }

    ws->CurrentPicture.CopyFrom(ws->LoadedPicture);
    for (const Operation& op : args.operations)
        for (int pass = 0; pass < op.times; ++pass)
            for (std::uint16_t step : op.steps) DispatchFilter(*ws, step);

    if (!WriteOutput(args.output, ws->CurrentPicture))
        return Fail(args.output + ": cannot write (" + std::strerror(errno) + ")");
    return 0;
}

}  // namespace ravix::cli
