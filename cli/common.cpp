#include "cli/common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <unistd.h>

#include "cli/seams.h"
#include "ravix/error.h"
#include "ravix/files.h"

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

// A message read from a file may break its lines as "\r\n".
std::string OneLineBreaks(std::string text) {
    for (std::size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, "\n");
    return text;
}

// Every command's files: stale temporaries removed, the tests' seam.
api::WriteOptions FileWriteOptions() {
    api::WriteOptions options;
    options.removeLeftovers = true;
    options.beforeReplace = BeforeRenameHook();
    return options;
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
    const std::string text = OutBuffer().str();
    errno = 0;
    std::fwrite(text.data(), 1, text.size(), stdout);
    int err = std::fflush(stdout) != 0 || std::ferror(stdout) ? (errno ? errno : EIO) : 0;
    if (::close(STDOUT_FILENO) != 0 && !err && errno != EBADF) err = errno;
    return err;
}

api::Picture LoadPicture(const CLI::App& command, const std::string& path) {
    try {
        return api::ReadPicture(path);
    } catch (const api::Error& e) {
        throw CommandError(command, ShownMessage(path, e));
    }
}

// The library names the file as given; messages show it escaped.
std::string ShownMessage(const std::string& path, const std::exception& e) {
    const std::string what = e.what(), named = path + ": ";
    return what.starts_with(named) ? ShownPath(path) + ": " + what.substr(named.size()) : what;
}

std::string OutputRefusal(const std::string& path, int width, int height) {
    const auto problem = api::EncodeSizeProblem(api::WriteKindOf(path), width, height);
    return problem ? ShownPath(path) + ": " + *problem : std::string();
}

void WritePicture(const CLI::App& command, const std::string& path, const api::Picture& picture) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = api::EncodePicture(picture, api::WriteKindOf(path));
    } catch (const api::Error& e) {
        throw CommandError(command, ShownPath(path) + ": " + e.what());
    }
    try {
        api::WriteFile(path, bytes.data(), bytes.size(), FileWriteOptions());
    } catch (const api::Error& e) {
        throw CommandError(command, ShownMessage(path, e));
    }
}

std::string CannotWriteText(const std::string& path, int err) {
    return ShownPath(path) + ": cannot write: " + api::SystemErrorText(err);
}

void WriteOutputs(const CLI::App& command, const std::vector<api::FileBytes>& outputs) {
    try {
        api::WriteFiles(outputs, FileWriteOptions());
    } catch (const api::Error& e) {
        // The library names the output that failed first; the longest name
        // that fits is it, should one output's name begin another's.
        const std::string what = e.what();
        const api::FileBytes* named = nullptr;
        for (const api::FileBytes& output : outputs)
            if (what.starts_with(output.path + ": ") && (!named || output.path.size() > named->path.size()))
                named = &output;
        throw CommandError(command, named ? ShownMessage(named->path, e) : what);
    }
}

namespace {

// The length of the UTF-8 sequence at s[i] that is a printable character, or
// 0: a stray byte, an overlong or surrogate form, or a C1 control (U+0080 to
// U+009F, which some terminals obey).
std::size_t PrintableSequenceAt(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    unsigned long code = 0;
    if (b >= 0xC2 && b <= 0xDF) n = 2, code = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, code = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, code = b & 0x07;
    else return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    static const unsigned long kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code <= 0x9F) return 0;
    return n;
}

std::string Escaped(const std::string& text, bool keepLineBreaks, bool doubleBackslash) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            if (c == '\\' && doubleBackslash) out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n' && keepLineBreaks) {
            out += '\n';
            ++i;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = PrintableSequenceAt(text, i)) {
                out.append(text, i, n);
                i += n;
                continue;
            }
        }
        if (c >= '\a' && c <= '\r') {
            out += '\\';
            out += "abtnvfr"[c - '\a'];
        } else {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
        ++i;
    }
    return out;
}

}  // namespace

std::string ShownPath(const std::string& path) { return Escaped(path, false, true); }

void PrintMessage(const std::string& prefix, const std::string& text) {
    // Paths in the text are escaped already; this catches any other text.
    const std::string shown = Escaped(text, true, false);
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = shown.find('\n', start);
        const std::string line = shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += prefix + ":" + (line.empty() ? "" : " " + line) + "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::fputs(out.c_str(), stderr);
}

}  // namespace ravix::cli
