#include "cli/common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <unistd.h>

#include "workspace/file_io.h"
#include "workspace/io_error.h"
#include "workspace/loader.h"

namespace ravix::cli {
namespace {

std::map<const CLI::App*, std::string>& Usages() {
    static std::map<const CLI::App*, std::string> usages;
    return usages;
}

std::ostringstream& OutBuffer() {
    static std::ostringstream out;
    return out;
}

}  // namespace

void SetUsage(const CLI::App& command, std::string line) { Usages()[&command] = std::move(line); }

std::string UsageOf(const CLI::App& command) {
    auto it = Usages().find(&command);
    return it == Usages().end() ? std::string() : it->second;
}

std::string UsageFormatter::make_usage(const CLI::App* app, std::string) const {
    if (app->get_parent()) return "usage: " + UsageOf(*app) + "\n";
    std::string text = "usage:\n";
    for (const CLI::App* command : app->get_subcommands({})) text += "  " + UsageOf(*command) + "\n";
    return text;
}

CommandError::CommandError(const CLI::App& command, const std::string& text)
    : std::runtime_error(OneLineBreaks(text)), command_(command.get_name()) {}

namespace {
int exitStatus = 0;
}  // namespace

void SetExitStatus(int status) { exitStatus = status; }
int ExitStatus() { return exitStatus; }

const CLI::Validator& NonEmptyPath() {
    static const CLI::Validator check(
        [](const std::string& value) { return value.empty() ? std::string("empty path") : std::string(); }, "");
    return check;
}

std::ostream& Out() { return OutBuffer(); }

int FlushAndCloseOut() {
    std::fflush(stdout);  // nothing should be there; if it is, it goes first
    const std::string text = OutBuffer().str();
    int err = std::ferror(stdout) ? EIO : 0;
    if (!err) err = WriteAll(STDOUT_FILENO, text.data(), text.size());
    if (::close(STDOUT_FILENO) != 0 && !err && errno != EBADF) err = errno;
    return err;
}

Picture LoadInput(const CLI::App& command, const std::string& path) {
    PictureLoad load;
    try {
        load = ReadPictureFile(path);
    } catch (const IoError& e) {
        throw CommandError(command, path + ": " + ErrorBoxText(e.what()));
    }
    if (load.outcome != LoadOutcome::Loaded)
        throw CommandError(command, path + ": " + (load.message.empty() ? MessageFor(load.outcome).text : load.message));
    return std::move(load.picture);
}

std::string CannotWriteText(const std::string& path, int err) {
    return path + ": cannot write: " + std::strerror(err);
}

void WriteOutputs(const CLI::App& command, const std::vector<FileOutput>& outputs) {
    std::size_t failed = 0;
    if (int err = WriteFilesAtomically(outputs, &failed))
        throw CommandError(command, CannotWriteText(outputs[failed].path, err));
}

}  // namespace ravix::cli
