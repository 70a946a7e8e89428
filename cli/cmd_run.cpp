// ravix-cli run: load a picture, apply filters and scripts, write the result.
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/memory.h"
#include "cli/region.h"
#include "cli/seams.h"
#include "cli/steps.h"
#include "cli/streaming.h"
#include "ravix/files.h"
#include "ravix/run.h"
#include "ravix/stream.h"

namespace ravix::cli {
namespace {

struct RunArgs {
    std::string input;
    std::string output;
    std::vector<StepOption> stepOptions;
    std::string memory;
    std::string region;
};

// Streams the picture through the steps when the library streams such a run
// (both files go row by row, and the steps allow it or the picture does not
// fit the memory budget); false when the picture is for the in-memory path,
// which also words every refusal of an unreadable input.
bool RunStreamed(const CLI::App& cmd, const RunArgs& args, const std::vector<api::Step>& steps) {
    const std::optional<api::Region> region = args.region.empty() ? std::nullopt : api::RegionFromText(args.region);
    std::optional<api::RowReader> reader =
        OpenStreamedRun(cmd, args.input, args.output, steps, region, MemoryBudget(args.memory),
                        [&](int w, int h) { RegionIn(args.region, args.input, w, h); });
    if (!reader) return false;
    api::StreamOptions options;
    options.region = region;
    options.removeLeftovers = true;
    options.beforeReplace = BeforeRenameHook();
    try {
        api::StreamRun(*reader, args.output, steps, options);
    } catch (const api::Error& e) {
        throw CommandError(cmd, ShownError(e, args.input, args.output));
    }
    return true;
}

void Run(const CLI::App& cmd, const RunArgs& args) {
    const std::vector<api::Step> steps = StepsOf(LoadOperations(cmd, args.stepOptions));
    if (RunStreamed(cmd, args, steps)) return;
    api::Picture picture = LoadPicture(cmd, args.input);
    const std::optional<api::Region> region = RegionIn(args.region, args.input, picture.width(), picture.height());
    if (std::string refusal = OutputRefusal(args.output, picture.width(), picture.height()); !refusal.empty())
        throw CommandError(cmd, refusal);
    api::RunOptions options;
    options.region = region;
    options.beforePass = [](long long, long long) {
        BeforePassSeam();
        return true;
    };
    api::RunScript(picture, steps, options);
    WritePicture(cmd, args.output, picture);
}

// ".png .tif .tiff ...": the names written as pictures, the rest being raw bytes.
std::string PictureNames() {
    std::string names;
    for (const api::PictureFileKind& kind : api::WrittenKinds()) {
        if (kind.name == "raw") continue;
        for (const std::string& ext : kind.writtenAs) names += (names.empty() ? "." : " .") + ext;
    }
    return names;
}

}  // namespace

void AddRunCommand(CLI::App& app) {
    auto args = std::make_shared<RunArgs>();
    CLI::App* cmd = app.add_subcommand("run", "Apply filters and scripts to a picture and write the result");
    SetUsage(*cmd, "ravix-cli run INPUT -o OUTPUT [--filter F [--times N]]... [--script FILE.OMS]... [--region X,Y,W,H] [--memory SIZE]");
    cmd->add_option("INPUT", args->input, "The picture, loaded as the workbench opens it")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("-o", args->output, "The result, same size as INPUT: " + PictureNames() + " as pictures, anything else as raw bytes")
        ->type_name("OUTPUT")
        ->required()
        ->check(NonEmptyPath());
    AddStepOptions(*cmd, args->stepOptions);
    AddRegionOption(*cmd, args->region);
    cmd->add_option("--memory", args->memory,
                    "Memory a picture may take before it is streamed in bands with a whole-picture filter or a region too (TIFF, "
                    "PNG or PGM in; TIFF, PNG, PGM or raw out; other runs stream whenever the kinds allow), e.g. 512M or 2G; "
                    "default RAVIX_MEMORY, else a quarter of the machine's memory")
        ->type_name("SIZE")
        ->check(MemorySizeCheck());
    cmd->callback([cmd, args] { Run(*cmd, *args); });
}

}  // namespace ravix::cli
