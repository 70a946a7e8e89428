// Runs the built ravix-cli as a child process with the conditions a test
// needs: a file size limit, another user, an environment variable, standard
// output sent to a given file (such as /dev/full).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/temp_dir.h"

namespace ravix::test {

struct CliOptions {
    rlim_t fileSizeLimit = RLIM_INFINITY;  // bytes; SIGXFSZ is ignored so writes fail with EFBIG
    bool asNobody = false;                 // uid/gid 65534 through setpriv (only when root)
    std::string stdoutPath;                // empty: captured
    std::string envName, envValue;         // one extra environment variable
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
        argv.push_back(RAVIX_CLI_PATH);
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
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
        if (!options.envName.empty()) ::setenv(options.envName.c_str(), options.envValue.c_str(), 1);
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

    std::string Stdout() const { return Text(capture_.Path("stdout")); }
    std::string Stderr() const { return Text(capture_.Path("stderr")); }

private:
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

}  // namespace ravix::test
