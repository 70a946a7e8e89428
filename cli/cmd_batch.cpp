// ravix-cli batch: the steps of `run` over many pictures, side by side on
// every core, each output written as `run` would write it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/steps.h"
#include "workspace/picture_formats.h"

namespace ravix::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct BatchArgs {
    std::vector<std::string> inputs;
    std::string outdir;
    std::vector<StepOption> stepOptions;
    unsigned jobs = 0;  // 0: every core
    std::string format = "same";
    bool recursive = false;
    bool skipExisting = false;
    bool quiet = false;
    bool verbose = false;
};

struct Job {
    std::string input;
    std::string output;
};

// ---- Signals: a flag the workers look at; a second signal ends at once.

std::atomic<bool> stopRequested{false};
volatile sig_atomic_t stopSignal = 0;

extern "C" void OnStopSignal(int sig) {
    if (stopSignal != 0) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    stopSignal = sig;
    stopRequested.store(true);
}

class StopSignals {
public:
    StopSignals() {
        struct sigaction sa {};
        sa.sa_handler = OnStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;  // the writers' system calls carry on
        ::sigaction(SIGINT, &sa, &oldInt_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
    }
    ~StopSignals() {
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// ---- The list of pictures.

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The names a folder's pictures have: what the loader reads.
bool IsPictureName(const fs::path& p) {
    static const std::set<std::string> kinds = {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".webp", ".gif",
                                                ".pgm", ".vga", ".raw", ".ppm", ".log"};
    return kinds.count(Lower(p.extension().string())) != 0;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The output's name under OUTDIR. `same` keeps the name where it reads
// back as what it holds: the kinds written in their format and raw dumps;
// GIF, PPM and LOG pictures, written as raw bytes, become .raw.
fs::path OutputName(fs::path relative, const std::string& format) {
    if (format != "same") return relative.replace_extension("." + format);
    const std::string name = relative.string();
    if (OutputKindOf(name) != PictureKind::Raw || InputKindOf(name) == PictureKind::Raw) return relative;
    return relative.replace_extension(".raw");
}

// Files and folders in the order given; a folder's pictures sorted by
// name. OUTDIR is never read as an input, even inside an input folder.
std::vector<Job> ListJobs(const CLI::App& cmd, const BatchArgs& args) {
    struct stat outStat {};
    const bool outExists = ::stat(args.outdir.c_str(), &outStat) == 0;
    const fs::path outdir(args.outdir);
    std::vector<Job> jobs;
    auto add = [&](const fs::path& input, const fs::path& relative) {
        jobs.push_back({input.string(), (outdir / OutputName(relative, args.format)).lexically_normal().string()});
    };
    for (const std::string& input : args.inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            add(input, fs::path(input).filename());  // a missing file fails on its own
            continue;
        }
        std::vector<fs::path> found;
        try {
            const fs::path folder(input);
            auto visit = [&](const fs::directory_entry& entry, auto& it) {
                struct stat st {};
                if (outExists && ::stat(entry.path().c_str(), &st) == 0 && SameFile(st, outStat)) {
                    if constexpr (requires { it.disable_recursion_pending(); }) it.disable_recursion_pending();
                    return;
                }
                if (entry.is_regular_file() && IsPictureName(entry.path())) found.push_back(entry.path());
            };
            if (args.recursive) {
                for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
                    visit(*it, it);
            } else {
                for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) visit(*it, it);
            }
            std::sort(found.begin(), found.end());
            for (const fs::path& p : found) add(p, p.lexically_relative(folder));
        } catch (const fs::filesystem_error& e) {
            throw CommandError(cmd, e.path1().string() + ": cannot read the folder: " + e.code().message());
        }
    }
    return jobs;
}

// Before anything is written: no output may replace an input, and no two
// pictures may land in the same file.
void CheckOutputs(const CLI::App& cmd, const std::vector<Job>& jobs) {
    std::vector<std::pair<struct stat, const std::string*>> inputs;
    for (const Job& job : jobs) {
        struct stat st {};
        if (::stat(job.input.c_str(), &st) == 0) inputs.push_back({st, &job.input});
    }
    std::map<std::string, const std::string*> taken;
    for (const Job& job : jobs) {
        auto [it, fresh] = taken.emplace(job.output, &job.input);
        if (!fresh)
            throw CommandError(cmd, job.output + ": both " + *it->second + " and " + job.input +
                                        " would be written there; nothing was written");
        struct stat st {};
        if (::stat(job.output.c_str(), &st) != 0) continue;
        for (const auto& [inStat, inPath] : inputs)
            if (SameFile(st, inStat))
                throw CommandError(cmd, job.output + ": the output would replace the input " + *inPath +
                                            "; nothing was written");
    }
}

void MakeFolders(const CLI::App& cmd, const std::string& outdir, const std::vector<Job>& jobs) {
    std::set<fs::path> folders{fs::path(outdir)};
    for (const Job& job : jobs) folders.insert(fs::path(job.output).parent_path());
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) throw CommandError(cmd, folder.string() + ": cannot make the folder: " + ec.message());
    }
}

// ---- The work.

enum class Outcome { Done, Skipped, Failed, Dropped };

struct Finished {
    std::size_t job;
    Outcome outcome;
    std::string message;  // a failure's reason, naming its file
};

Finished Process(const CLI::App& cmd, const BatchArgs& args, const std::vector<Operation>& operations,
                 const Job& job, std::size_t index, StepBuffers& buffers) {
    auto failed = [&](std::string text) { return Finished{index, Outcome::Failed, std::move(text)}; };
    struct stat st {};
    if (args.skipExisting && ::stat(job.output.c_str(), &st) == 0) return {index, Outcome::Skipped, {}};
    try {
        Picture picture = LoadInput(cmd, job.input);
        if (!ApplyOperations(picture, operations, buffers, &stopRequested) || stopRequested.load())
            return {index, Outcome::Dropped, {}};
        std::vector<std::uint8_t> bytes;
        try {
            bytes = EncodePicture(picture, OutputKindOf(job.output));
        } catch (const PictureFormatError& e) {
            return failed(job.output + ": " + e.what());
        }
        if (int err = WriteFileAtomically(job.output, bytes.data(), bytes.size()))
            return failed(CannotWriteText(job.output, err));
    } catch (const CommandError& e) {
        return failed(e.what());
    } catch (const std::bad_alloc&) {
        return failed(job.input + ": out of memory");
    } catch (const std::exception& e) {
        return failed(job.input + ": " + e.what());
    }
    return {index, Outcome::Done, {}};
}

std::string Duration(double seconds) {
    const long s = static_cast<long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// The bar on a terminal, redrawn in place: done/total, rate, time left.
void DrawBar(std::size_t finished, std::size_t total, double seconds) {
    constexpr int kWidth = 30;
    const int filled = total ? static_cast<int>(kWidth * finished / total) : kWidth;
    const double rate = seconds > 0 ? finished / seconds : 0;
    const std::string left = rate > 0 ? Duration((total - finished) / rate) + " left" : "--:-- left";
    std::fprintf(stderr, "\r[%s%s] %zu/%zu  %.1f pictures/s  %s\033[K", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, '.').c_str(), finished, total, rate, left.c_str());
}

void Batch(const CLI::App& cmd, const BatchArgs& args) {
    const std::vector<Operation> operations = LoadOperations(cmd, args.stepOptions);
    const std::vector<Job> jobs = ListJobs(cmd, args);
    CheckOutputs(cmd, jobs);
    MakeFolders(cmd, args.outdir, jobs);

    const bool bar = !args.quiet && ::isatty(STDERR_FILENO);
    unsigned threads = args.jobs ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(jobs.size(), 1)));

    stopRequested = false;
    stopSignal = 0;
    StopSignals signals;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Finished> pending;
    unsigned running = threads;
    const Clock::time_point start = Clock::now();

    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            StepBuffers buffers;
            while (!stopRequested.load()) {
                const std::size_t i = next.fetch_add(1);
                if (i >= jobs.size()) break;
                Finished f = Process(cmd, args, operations, jobs[i], i, buffers);
                std::lock_guard lock(mutex);
                pending.push_back(std::move(f));
                wake.notify_one();
            }
            std::lock_guard lock(mutex);
            --running;
            wake.notify_one();
        });

    // This thread alone writes to standard error while the workers run.
    std::size_t done = 0, skipped = 0, finished = 0;
    std::vector<const Finished*> failures;
    std::vector<Finished> results;
    results.reserve(jobs.size());
    Clock::time_point lastDraw{};
    for (bool more = true; more;) {
        std::vector<Finished> batch;
        {
            std::unique_lock lock(mutex);
            // A signal cannot wake this wait; the timeout notices it.
            wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return !pending.empty() || running == 0; });
            batch.swap(pending);
            more = running != 0 || !batch.empty();
        }
        bool cleared = false;
        for (Finished& f : batch) {
            if (f.outcome == Outcome::Dropped) continue;
            ++finished;
            if (f.outcome == Outcome::Done) ++done;
            if (f.outcome == Outcome::Skipped) ++skipped;
            const std::string& path = jobs[f.job].input;
            const bool printLine = args.verbose || (bar && f.outcome == Outcome::Failed);
            if (printLine) {
                if (bar && !cleared) {
                    std::fputs("\r\033[K", stderr);
                    cleared = true;
                }
                if (f.outcome == Outcome::Failed)
                    std::fprintf(stderr, "failed %s\n", f.message.c_str());
                else
                    std::fprintf(stderr, "%s %s\n", f.outcome == Outcome::Done ? "ok" : "skipped", path.c_str());
            }
            results.push_back(std::move(f));
        }
        const Clock::time_point now = Clock::now();
        if (bar && (cleared || now - lastDraw >= std::chrono::milliseconds(100) || !more)) {
            DrawBar(finished, jobs.size(), std::chrono::duration<double>(now - start).count());
            lastDraw = now;
        }
    }
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (bar) std::fputs("\r\033[K", stderr);

    for (const Finished& f : results)
        if (f.outcome == Outcome::Failed) failures.push_back(&f);
    std::sort(failures.begin(), failures.end(), [](const Finished* a, const Finished* b) { return a->job < b->job; });
    const int sig = stopSignal;
    if (!args.quiet || sig) {
        const std::size_t worked = done + failures.size();
        const std::string head =
            sig ? "interrupted after " + std::to_string(finished) + " of " + std::to_string(jobs.size()) + ": " : "";
        std::fprintf(stderr, "batch: %s%zu done, %zu skipped, %zu failed in %.1f s (%.1f pictures/s)\n",
                     head.c_str(), done, skipped, failures.size(), seconds, seconds > 0 ? worked / seconds : 0.0);
    }
    for (const Finished* f : failures) std::fprintf(stderr, "failed %s\n", f->message.c_str());
    SetExitStatus(sig ? 128 + sig : failures.empty() ? 0 : 1);
}

}  // namespace

void AddBatchCommand(CLI::App& app) {
    auto args = std::make_shared<BatchArgs>();
    CLI::App* cmd = app.add_subcommand("batch", "Apply filters and scripts to many pictures, side by side");
    SetUsage(*cmd,
             "ravix-cli batch INPUT... -o OUTDIR [--filter F [--times N]]... [--script FILE.OMS]... [-j N] "
             "[--format png|tif|pgm|webp|raw|same] [--recursive] [--skip-existing] [--quiet] [--verbose]");
    cmd->add_option("INPUT", args->inputs, "Pictures, and folders whose pictures are all taken")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("-o", args->outdir, "The folder the results go to, under the inputs' names")
        ->type_name("OUTDIR")
        ->required()
        ->check(NonEmptyPath());
    AddStepOptions(*cmd, args->stepOptions);
    cmd->add_option("-j", args->jobs, "Pictures worked on at once (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1u, 4096u));
    cmd->add_option("--format", args->format,
                    "The outputs' kind; same: the input's own where it is written, else raw")
        ->type_name("KIND")
        ->check(CLI::IsMember({"png", "tif", "pgm", "webp", "raw", "same"}));
    cmd->add_flag("--recursive", args->recursive, "Take the folders' sub-folders too, mirrored under OUTDIR");
    cmd->add_flag("--skip-existing", args->skipExisting, "Leave pictures whose output exists alone");
    auto quiet = cmd->add_flag("--quiet", args->quiet, "Print nothing but failures");
    cmd->add_flag("--verbose", args->verbose, "A line for every finished picture")->excludes(quiet);
    cmd->callback([cmd, args] { Batch(*cmd, *args); });
}

}  // namespace ravix::cli
