// ravix-cli run: load a picture, apply filters and scripts, write the result.
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/steps.h"
#include "core/files/picture_kinds.h"

namespace ravix::cli {
namespace {

struct RunArgs {
    std::string input;
    std::string output;
    std::vector<StepOption> stepOptions;
};

void Run(const CLI::App& cmd, const RunArgs& args) {
    const std::vector<Operation> operations = LoadOperations(cmd, args.stepOptions);
    Picture picture = LoadInput(cmd, args.input);
    if (std::string refusal = OutputRefusal(args.output, picture); !refusal.empty()) throw CommandError(cmd, refusal);
    StepBuffers buffers;
    ApplyOperations(picture, operations, buffers);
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
    SetUsage(*cmd, "ravix-cli run INPUT -o OUTPUT [--filter F [--times N]]... [--script FILE.OMS]...");
    cmd->add_option("INPUT", args->input, "The picture, loaded as the workbench opens it")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("-o", args->output, "The result, same size as INPUT: " + PictureNames() + " as pictures, anything else as raw bytes")
        ->type_name("OUTPUT")
        ->required()
        ->check(NonEmptyPath());
    AddStepOptions(*cmd, args->stepOptions);
    cmd->callback([cmd, args] { Run(*cmd, *args); });
}

}  // namespace ravix::cli
