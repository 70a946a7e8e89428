// Runs the built ravix-cli as a child process with the conditions a test
// needs: a file size limit, another user, environment variables, standard
// output sent to a given file (such as /dev/full), the test build that can
// be stopped before a rename.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/seams.h"
#include "support/temp_dir.h"
#include "core/files/file_io.h"

namespace ravix::test {

struct CliOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes; SIGXFSZ is ignored so writes fail with EFBIG
    bool defaultSigxfsz = false;           // SIGXFSZ left at its default action, as a shell leaves it
    bool asNobody = false;                 // uid/gid 65534 through setpriv (only when root)
    std::string stdoutPath;                // empty: captured
    bool stdoutClosed = false;             // no standard output at all (>&-)
    bool stdoutReaderGone = false;         // a pipe whose reader has gone (| head -0)
    std::string envName, envValue;         // one extra environment variable
    std::vector<std::pair<std::string, std::string>> env;  // more of them
    bool seams = false;                    // the test build (ravix-cli-seams)
    std::string program;                   // another copy of the program; empty: the built one
};

class CliProcess {
public:
    CliProcess() = default;
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    ~CliProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }

    void Start(const std::vector<std::string>& args, const CliOptions& options = {}) {
        std::vector<std::string> argv;
        if (options.asNobody && ::geteuid() == 0)
            argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        argv.push_back(!options.program.empty() ? options.program : options.seams ? RAVIX_CLI_SEAMS_PATH : RAVIX_CLI_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        const std::string out = options.stdoutPath.empty() ? capture_.Path("stdout") : options.stdoutPath;
        const std::string err = capture_.Path("stderr");
        std::vector<char*> cargv;
        for (std::string& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ != 0) return;
        // The child: only async-signal-safe calls from here to exec.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        int ends[2];
        if (options.stdoutClosed) ::close(1);
        if (options.stdoutReaderGone) {
            ::signal(SIGPIPE, SIG_DFL);  // as a shell leaves it
            if (::pipe(ends) != 0 || ::close(ends[0]) != 0 || ::dup2(ends[1], 1) < 0) ::_exit(126);
        }
        ::signal(SIGXFSZ, options.defaultSigxfsz ? SIG_DFL : SIG_IGN);
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        if (!options.envName.empty()) ::setenv(options.envName.c_str(), options.envValue.c_str(), 1);
        for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }

    // The exit status, or 128 + the signal that ended the process.
    int Wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void Kill() const { ::kill(pid_, SIGKILL); }
    void Signal(int sig) const { ::kill(pid_, sig); }

    // Sends the signal and waits until the process has taken it (it is no
    // longer pending), so that the next one is a signal of its own rather
    // than merged with this one; false if that never happens.
    bool SignalAndAwaitDelivery(int sig) const {
        Signal(sig);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!Pending(sig)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    pid_t pid() const { return pid_; }

    std::string Stdout() const { return Text(capture_.Path("stdout")); }
    std::string Stderr() const { return Text(capture_.Path("stderr")); }

private:
    // Whether the signal waits in the process's shared pending set.
    bool Pending(int sig) const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("ShdPnd:", 0) != 0) continue;
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (sig - 1)) & 1;
        }
        return false;
    }

    static std::string Text(const std::string& path) {
        const Bytes b = TempDir::Read(path);
        return {b.begin(), b.end()};
    }

    TempDir capture_;
    pid_t pid_ = -1;
};

// Runs to the end; the process keeps its captured output for inspection.
inline int RunCli(CliProcess& p, const std::vector<std::string>& args, const CliOptions& options = {}) {
    p.Start(args, options);
    return p.Wait();
}

// The test build's stop before a rename (kPauseBeforeRenameVariable): a
// FIFO the writer reports the complete temporary file to and then waits on.
class RenamePause {
public:
    RenamePause() {
        ::mkfifo(path_.c_str(), 0600);
        reader_ = UniqueFd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK));
    }
    bool ready() const { return static_cast<bool>(reader_); }

    // The options that make the program stop at this FIFO.
    CliOptions Options(CliOptions options = {}) const {
        options.seams = true;
        options.envName = kPauseBeforeRenameVariable;
        options.envValue = path_;
        return options;
    }

    // The temporary file's path once a writer stops; empty when none does
    // in time.
    std::string Await() {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            char buf[512];
            const ssize_t n = ::read(reader_.get(), buf, sizeof buf);
            if (n > 0) line.append(buf, static_cast<std::size_t>(n));
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
                return line;
            }
            if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }

    // Lets the stopped writer go on: our own reader would let it open at
    // once, so it is closed, the FIFO opened for writing once the writer
    // listens and closed again, and the reader opened anew. Never blocks (a
    // writer that died would hang the test); false when it never listens.
    bool Release() {
        reader_.close();
        bool listened = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!listened && std::chrono::steady_clock::now() < deadline) {
            UniqueFd w(::open(path_.c_str(), O_WRONLY | O_NONBLOCK));
            listened = static_cast<bool>(w);
            if (!listened) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reader_ = UniqueFd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK));
        return listened;
    }

private:
    TempDir dir_;
    std::string path_ = dir_.Path("pause");
    UniqueFd reader_;
};

}  // namespace ravix::test
