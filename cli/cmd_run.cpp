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
#include "core/files/picture_kinds.h"
#include "core/files/row_files.h"
#include "ravix/run.h"

namespace ravix::cli {
namespace {

struct RunArgs {
    std::string input;
    std::string output;
    std::vector<StepOption> stepOptions;
    std::string memory;
    std::string region;
};

// Streams the picture through the steps when both files go row by row and
// the picture does not fit the memory budget (or any picture in memory);
// false when the picture is for the in-memory path, which also words every
// refusal of an unreadable input.
bool RunStreamed(const CLI::App& cmd, const RunArgs& args, const std::vector<Operation>& operations) {
    if (!WritesAsRows(OutputKindOf(args.output))) return false;
    const std::unique_ptr<RowSource> source = OpenIfStreamed(cmd, args.input, MemoryBudget(args.memory));
    if (!source) return false;
    const int w = source->width(), h = source->height();
    const std::optional<Region> region = RegionIn(args.region, args.input, w, h);
    RowFileSink sink;
    if (int err = sink.Open(args.output, w, h, CommandWriteOptions())) throw CommandError(cmd, CannotStreamText(args.output, err));
    try {
        StreamRegionInto(*source, region, StepsOf(operations), sink);
    } catch (const RowFileError& e) {
        throw CommandError(cmd, StreamedWriteText(args.output, sink, e));
    } catch (const std::exception& e) {
        throw CommandError(cmd, StreamedReadText(args.input, e));
    }
    if (int err = sink.Finish()) throw CommandError(cmd, CannotWriteText(args.output, err));
    return true;
}

void Run(const CLI::App& cmd, const RunArgs& args) {
    const std::vector<Operation> operations = LoadOperations(cmd, args.stepOptions);
    if (RunStreamed(cmd, args, operations)) return;
    api::Picture picture = LoadPicture(cmd, args.input);
    const std::optional<Region> region = RegionIn(args.region, args.input, picture.width(), picture.height());
    if (std::string refusal = OutputRefusal(args.output, picture.width(), picture.height()); !refusal.empty())
        throw CommandError(cmd, refusal);
    api::RunOptions options;
    if (region) options.region = ApiRegion(*region);
    options.beforePass = [](long long, long long) {
        BeforePassSeam();
        return true;
    };
    std::vector<api::Step> steps;
    for (const Step& step : StepsOf(operations)) steps.push_back({step.filter, step.times});
    api::RunScript(picture, steps, options);
    WritePicture(cmd, args.output, picture);
}

// ".png .tif .tiff ...": the names written as pictures, the rest being raw bytes.
std::string PictureNames() {
    std::string names;
    for (const PictureKindRow* row : WrittenKinds()) {
        if (row->kind == PictureKind::Raw) continue;
        for (std::string_view ext : row->writtenAs) names += (names.empty() ? "." : " .") + std::string(ext);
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
                    "Memory a picture may take before it is streamed in bands (TIFF, PNG or PGM in; TIFF, PGM or raw out), e.g. 512M "
                    "or 2G; default RAVIX_MEMORY, else a quarter of the machine's memory")
        ->type_name("SIZE")
        ->check(MemorySizeCheck());
    cmd->callback([cmd, args] { Run(*cmd, *args); });
}

}  // namespace ravix::cli
