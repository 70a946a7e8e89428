// ravix-cli: the workbench's filters and views without a window.
// Exit status: 0 success, 1 runtime failure, 2 usage error.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/signals.h"
#include "ravix/ravix.h"

namespace {

using namespace ravix;

constexpr int kRuntimeFailure = 1;
constexpr int kUsageError = 2;

// The command whose arguments were being read when parsing stopped.
const CLI::App& InnermostCommand(const CLI::App& app) {
    const CLI::App* cmd = &app;
    while (!cmd->get_subcommands().empty()) cmd = cmd->get_subcommands().front();
    return *cmd;
}

int UsageError(const CLI::App& app, const CLI::ParseError& e) {
    const CLI::App& cmd = InnermostCommand(app);
    const std::string name = cmd.get_parent() ? "ravix-cli " + cmd.get_name() : "ravix-cli";
    std::string message = e.what();
    if (!cmd.get_parent() && !app.remaining().empty()) message = "unknown command '" + app.remaining().front() + "'";
    const std::string usage =
        cmd.get_parent() ? "usage: " + cli::UsageOf(cmd) + "\n" : cli::UsageFormatter().make_usage(&app, "");
    std::fprintf(stderr, "%s: %s\n%sRun '%s --help' for more information.\n", name.c_str(), message.c_str(),
                 usage.c_str(), name.c_str());
    return kUsageError;
}

// Output that never reached its file is a failure like any other.
int CloseStandardOutput() {
    const int err = cli::FlushAndCloseOut();
    if (!err) return 0;
    std::fprintf(stderr, "ravix-cli: standard output: %s\n", api::SystemErrorText(err).c_str());
    return kRuntimeFailure;
}

int Main(int argc, char** argv) {
    CLI::App app("ravix-cli: the workbench's filters and views without a window", "ravix-cli");
    // Set before the commands are added: they take their formatter from here.
    app.formatter(std::make_shared<cli::UsageFormatter>());
    app.set_version_flag("--version", std::string("ravix-cli ") + api::Version());
    app.require_subcommand(1);
    // Fires as it is read, before the command runs; the bytes never depend on it.
    app.add_option_function<int>("--threads", [](const int& n) { api::SetThreadLimit(n); },
                                 "Threads for a pass over a large picture (0: all cores; default: RAVIX_THREADS or all)")
        ->type_name("N")
        ->check(CLI::Range(0, 1024))
        ->trigger_on_parse();
    cli::AddListCommand(app);
    cli::AddDescribeCommand(app);
    cli::AddRunCommand(app);
    cli::AddBatchCommand(app);
    cli::AddRenderCommand(app);
    cli::AddMeasureCommands(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return app.exit(e, cli::Out());  // --help, --version
    } catch (const CLI::ParseError& e) {
        return UsageError(app, e);
    } catch (const cli::CommandError& e) {
        cli::PrintMessage("ravix-cli " + e.command(), e.what());
        return kRuntimeFailure;
    }
    return cli::ExitStatus();
}

}  // namespace

int main(int argc, char** argv) {
    cli::RemoveTemporaryFilesOnSignals();
    int status;
    try {
        // Reads RAVIX_THREADS and RAVIX_CPU now, so a bad value is warned
        // about whatever the command and the pictures' sizes.
        for (const std::string& warning : api::SettingWarnings()) std::fprintf(stderr, "%s\n", warning.c_str());
        status = Main(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ravix-cli: %s\n", e.what());
        status = kRuntimeFailure;
    }
    if (CloseStandardOutput() != 0 && status == 0) status = kRuntimeFailure;
    return status;
}
