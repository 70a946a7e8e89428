// ravix-cli batch: the steps of `run` over many pictures, side by side on
// every core, each output written as `run` would write it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
#include "cli/memory.h"
#include "cli/region.h"
#include "cli/seams.h"
#include "cli/signals.h"
#include "cli/steps.h"
#include "cli/streaming.h"
#include "ravix/error.h"
#include "ravix/files.h"
#include "ravix/run.h"
#include "ravix/stream.h"
#include "ravix/write.h"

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
    std::string memory;
    std::string region;
};

struct Job {
    std::string input;
    std::string output;
    std::string failure;  // found failed while listing: the message
};

// ---- The list of pictures.

// The names a folder's pictures have: an extension, any case, of a kind read.
bool IsPictureName(const fs::path& p) {
    std::string ext = p.extension().string();
    if (ext.empty()) return false;
    ext.erase(0, 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    static const std::vector<api::PictureFileKind> kinds = api::PictureKinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const api::PictureFileKind& kind) {
        return std::find(kind.extensions.begin(), kind.extensions.end(), ext) != kind.extensions.end();
    });
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The output's name under OUTDIR: `same` keeps the kind (KeptKindName).
fs::path OutputName(fs::path relative, const std::string& format) {
    if (format != "same") return relative.replace_extension("." + format);
    return api::KeptKindNameOf(relative.string());
}

// The kinds --format offers, in the save dialog's order by their extension
// (those that read back as the levels written), then "same".
std::vector<std::string> FormatWords() {
    std::vector<std::string> words;
    for (const api::PictureFileKind& kind : api::WrittenKinds())
        if (kind.exact) words.push_back(kind.writtenAs.front());
    words.emplace_back("same");
    return words;
}

std::string Joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

// What a folder holds, sorted by path: pictures, and what could not be
// looked at (a symbolic link loop, an unreadable sub-folder) with its
// message. Sub-folders (never through a link) when `recursive`; the folder
// `skip` (OUTDIR) is never entered.
struct Found {
    fs::path path;
    std::string failure;
};

void ListFolder(const fs::path& folder, bool recursive, const struct stat* skip, std::vector<Found>& found) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        struct stat st {};
        if (skip && ::stat(entry.path().c_str(), &st) == 0 && SameFile(st, *skip)) continue;
        std::error_code statusError;
        const fs::file_status status = entry.status(statusError);
        if (statusError && statusError != std::errc::no_such_file_or_directory) {
            // A link loop or a name that cannot be followed: listed, not fatal.
            found.push_back({entry.path(), ShownPath(entry.path().string()) + ": " +
                                               api::ReadFailureReason(entry.path().string(), statusError.value(),
                                                                      api::FileUse::Picture)});
            continue;
        }
        if (fs::is_regular_file(status) && IsPictureName(entry.path())) {
            found.push_back({entry.path(), {}});
        } else if (recursive && fs::is_directory(status) && !entry.is_symlink(statusError)) {
            ListFolder(entry.path(), recursive, skip, found);
        }
    }
    if (ec)
        found.push_back({folder, ShownPath(folder.string()) + ": cannot read the folder: " + api::SystemErrorText(ec.value())});
}

// Files and folders in the order given; a folder's pictures sorted by
// name. OUTDIR is never read as an input, even inside an input folder.
std::vector<Job> ListJobs(const CLI::App& cmd, const BatchArgs& args) {
    struct stat outStat {};
    const bool outExists = ::stat(args.outdir.c_str(), &outStat) == 0;
    const fs::path outdir(args.outdir);
    std::vector<Job> jobs;
    auto add = [&](const fs::path& input, const fs::path& relative) {
        jobs.push_back({input.string(), (outdir / OutputName(relative, args.format)).lexically_normal().string(), {}});
    };
    for (const std::string& input : args.inputs) {
        std::error_code ec;
        if (!fs::is_directory(input, ec)) {
            add(input, fs::path(input).filename());  // a missing file fails on its own
            continue;
        }
        const fs::path folder(input);
        std::error_code openError;
        fs::directory_iterator probe(folder, openError);
        if (openError)
            throw CommandError(cmd,
                               ShownPath(input) + ": cannot read the folder: " + api::SystemErrorText(openError.value()));
        std::vector<Found> found;
        ListFolder(folder, args.recursive, outExists ? &outStat : nullptr, found);
        std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.path < b.path; });
        for (Found& f : found) {
            if (f.failure.empty())
                add(f.path, f.path.lexically_relative(folder));
            else
                jobs.push_back({f.path.string(), {}, std::move(f.failure)});
        }
    }
    return jobs;
}

// Before anything is written: no output may replace an input, and no two
// pictures may land in the same file. Every clash is named, in the order of
// the pictures, so that one run shows all there is to rename.
void CheckOutputs(const CLI::App& cmd, const std::vector<Job>& jobs) {
    std::vector<std::pair<struct stat, const std::string*>> inputs;
    for (const Job& job : jobs) {
        struct stat st {};
        if (::stat(job.input.c_str(), &st) == 0) inputs.push_back({st, &job.input});
    }
    std::map<std::string, std::vector<const std::string*>> writers;
    std::vector<const std::string*> outputs;  // each once, in the pictures' order
    for (const Job& job : jobs) {
        if (!job.failure.empty()) continue;
        std::vector<const std::string*>& into = writers[job.output];
        if (into.empty()) outputs.push_back(&job.output);
        into.push_back(&job.input);
    }
    std::vector<std::string> clashes;
    for (const std::string* output : outputs) {
        const std::vector<const std::string*>& into = writers[*output];
        if (into.size() == 2) {
            clashes.push_back(ShownPath(*output) + ": both " + ShownPath(*into[0]) + " and " + ShownPath(*into[1]) +
                              " would be written there");
        } else if (into.size() > 2) {
            std::string names;
            for (std::size_t i = 0; i < into.size(); ++i)
                names += (i == 0 ? "" : i + 1 == into.size() ? " and " : ", ") + ShownPath(*into[i]);
            clashes.push_back(ShownPath(*output) + ": " + names + " would all be written there");
        }
        struct stat st {};
        if (::stat(output->c_str(), &st) != 0) continue;
        for (const auto& [inStat, inPath] : inputs)
            if (SameFile(st, inStat))
                clashes.push_back(ShownPath(*output) + ": the output would replace the input " + ShownPath(*inPath));
    }
    if (clashes.empty()) return;
    if (clashes.size() == 1) throw CommandError(cmd, clashes.front() + "; nothing was written");
    throw CommandError(cmd, Joined(clashes, "\n") + "\n" + std::to_string(clashes.size()) +
                                " clashes; nothing was written");
}

// Makes the output folders and clears them of the temporary files that
// killed processes left there; returns them.
std::set<fs::path> MakeFolders(const CLI::App& cmd, const std::string& outdir, const std::vector<Job>& jobs) {
    std::set<fs::path> folders{fs::path(outdir)};
    for (const Job& job : jobs)
        if (job.failure.empty()) folders.insert(fs::path(job.output).parent_path());
    for (const fs::path& folder : folders) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            throw CommandError(cmd, ShownPath(folder.string()) + ": cannot make the folder: " + api::SystemErrorText(ec.value()));
        api::RemoveLeftoverTemporaryFiles(folder.string());
    }
    return folders;
}

// The outputs reach the disk: every file system that holds an output folder
// is synchronised once. A failure is named by the folder.
std::vector<std::string> SyncFolders(const std::set<fs::path>& folders) {
    std::vector<std::string> failures;
    std::set<dev_t> done;
    for (const fs::path& folder : folders) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !done.insert(st.st_dev).second) continue;
        try {
            api::SyncFileSystem(folder.string());
        } catch (const api::Error& e) {
            failures.push_back(CannotWriteText(folder.string(), e.systemError()));
        }
    }
    return failures;
}

// ---- The work.

enum class Outcome { Done, Skipped, Failed, Dropped };

struct Finished {
    std::size_t job;
    Outcome outcome;
    std::string message;  // a failure's reason, naming its file
};

// A picture streamed through the steps, as `run` streams it, until a signal
// asks the batch to stop.
Finished ProcessStreamed(api::RowReader& reader, const std::vector<api::Step>& steps, const Job& job,
                         std::size_t index, const api::WriteOptions& writeOptions,
                         const std::optional<api::Region>& region) {
    api::StreamOptions options;
    options.region = region;
    options.flush = writeOptions.flush;
    options.beforeReplace = writeOptions.beforeReplace;
    options.progress = [](long long, long long) { return !GracefulStop::StopFlag().load(); };
    try {
        if (!api::StreamRun(reader, job.output, steps, options)) return {index, Outcome::Dropped, {}};
    } catch (const api::Error& e) {
        // A write cut off by a second signal is not a failure of the picture.
        if (GracefulStop::StopNow()) return {index, Outcome::Dropped, {}};
        return {index, Outcome::Failed, ShownError(e, job.input, job.output)};
    }
    return {index, Outcome::Done, {}};
}

Finished Process(const CLI::App& cmd, const BatchArgs& args, const std::vector<api::Step>& steps, const Job& job,
                 std::size_t index, long long budget, const api::WriteOptions& writeOptions) {
    auto failed = [&](std::string text) { return Finished{index, Outcome::Failed, std::move(text)}; };
    if (!job.failure.empty()) return failed(job.failure);
    const std::atomic<bool>& stop = GracefulStop::StopFlag();
    const std::optional<api::Region> region = args.region.empty() ? std::nullopt : api::RegionFromText(args.region);
    struct stat st {};
    if (args.skipExisting && ::stat(job.output.c_str(), &st) == 0) return {index, Outcome::Skipped, {}};
    try {
        std::string refusal;
        std::optional<api::RowReader> reader =
            OpenStreamedRun(cmd, job.input, job.output, steps, region, budget,
                            [&](int w, int h) { refusal = RegionRefusal(region, job.input, w, h); });
        if (!refusal.empty()) return failed(refusal);
        if (reader) return ProcessStreamed(*reader, steps, job, index, writeOptions, region);
        api::Picture picture = LoadPicture(cmd, job.input);
        if (std::string refusal = RegionRefusal(region, job.input, picture.width(), picture.height()); !refusal.empty())
            return failed(refusal);
        if (std::string refusal = OutputRefusal(job.output, picture.width(), picture.height()); !refusal.empty()) return failed(refusal);
        api::RunOptions options;
        options.region = region;
        options.beforePass = [&stop](long long, long long) {
            if (stop.load()) return false;
            BeforePassSeam();
            return true;
        };
        long long total = 0;
        for (const api::Step& step : steps) total += step.times;
        if (api::RunScript(picture, steps, options) != total || stop.load()) return {index, Outcome::Dropped, {}};
        std::vector<std::uint8_t> bytes;
        try {
            bytes = api::EncodePicture(picture, api::WriteKindOf(job.output));
        } catch (const api::Error& e) {
            return failed(ShownPath(job.output) + ": " + e.what());
        }
        try {
            api::WriteFile(job.output, bytes.data(), bytes.size(), writeOptions);
        } catch (const api::Error& e) {
            if (e.kind() == api::Error::Kind::Memory) throw;
            // Written off by a second signal: not a failure of the picture.
            if (GracefulStop::StopNow()) return {index, Outcome::Dropped, {}};
            return failed(CannotWriteText(job.output, e.systemError()));
        }
    } catch (const CommandError& e) {
        return failed(e.what());
    } catch (const api::Error& e) {
        return failed(e.kind() == api::Error::Kind::Memory ? ShownPath(job.input) + ": out of memory"
                                                           : ShownPath(job.input) + ": " + e.what());
    } catch (const std::bad_alloc&) {
        return failed(ShownPath(job.input) + ": out of memory");
    } catch (const std::exception& e) {
        return failed(ShownPath(job.input) + ": " + e.what());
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

struct Tally {
    std::size_t done = 0, skipped = 0, finished = 0;
    std::vector<const Finished*> failures;  // in the order of the jobs
};

Tally Count(const std::vector<Finished>& results) {
    Tally t;
    for (const Finished& f : results) {
        ++t.finished;
        if (f.outcome == Outcome::Done) ++t.done;
        if (f.outcome == Outcome::Skipped) ++t.skipped;
        if (f.outcome == Outcome::Failed) t.failures.push_back(&f);
    }
    std::sort(t.failures.begin(), t.failures.end(),
              [](const Finished* a, const Finished* b) { return a->job < b->job; });
    return t;
}

// The summary line (unless quiet and not stopped by a signal), then the
// failures; the exit status.
int Summarise(const BatchArgs& args, const Tally& t, std::size_t total, double seconds, int sig,
              const std::vector<std::string>& syncFailures) {
    if (!args.quiet || sig) {
        const std::size_t worked = t.done + t.failures.size();
        const std::string head =
            sig ? "interrupted after " + std::to_string(t.finished) + " of " + std::to_string(total) + ": " : "";
        std::fprintf(stderr, "batch: %s%zu done, %zu skipped, %zu failed in %.1f s (%.1f pictures/s)\n",
                     head.c_str(), t.done, t.skipped, t.failures.size(), seconds, seconds > 0 ? worked / seconds : 0.0);
    }
    for (const Finished* f : t.failures) std::fprintf(stderr, "failed %s\n", f->message.c_str());
    for (const std::string& text : syncFailures) std::fprintf(stderr, "failed %s\n", text.c_str());
    return sig ? 128 + sig : t.failures.empty() && syncFailures.empty() ? 0 : 1;
}

void Batch(const CLI::App& cmd, const BatchArgs& args) {
    const std::vector<api::Step> steps = StepsOf(LoadOperations(cmd, args.stepOptions));
    const std::vector<Job> jobs = ListJobs(cmd, args);
    CheckOutputs(cmd, jobs);
    const std::set<fs::path> folders = MakeFolders(cmd, args.outdir, jobs);

    const bool bar = !args.quiet && ::isatty(STDERR_FILENO);
    unsigned threads = args.jobs ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(jobs.size(), 1)));

    // The budget is the whole process's: each worker holds at most its share
    // in memory, and a picture over the share is streamed (a few bands).
    const long long budget = MemoryBudget(args.memory) / threads;

    // Each file is whole once renamed; the disk gets them all at the end.
    api::WriteOptions writeOptions;
    writeOptions.flush = false;
    writeOptions.beforeReplace = BeforeRenameHook();

    GracefulStop signals;
    const std::atomic<bool>& stop = GracefulStop::StopFlag();
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Finished> pending;
    unsigned running = threads;
    const Clock::time_point start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            while (!stop.load()) {
                const std::size_t i = next.fetch_add(1);
                if (i >= jobs.size()) break;
                Finished f = Process(cmd, args, steps, jobs[i], i, budget, writeOptions);
                std::lock_guard lock(mutex);
                pending.push_back(std::move(f));
                wake.notify_one();
            }
            std::lock_guard lock(mutex);
            --running;
            wake.notify_one();
        });

    // This thread alone writes to standard error while the workers run.
    std::size_t finished = 0;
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
        if (GracefulStop::StopNow()) {
            // A second signal: the pictures in hand are dropped, their
            // temporary files are gone already; what is done is reported.
            if (bar) std::fputs("\r\033[K", stderr);
            std::fflush(stderr);
            std::_Exit(Summarise(args, Count(results), jobs.size(), elapsed(), GracefulStop::StopSignal(), {}));
        }
        bool cleared = false;
        for (Finished& f : batch) {
            if (f.outcome == Outcome::Dropped) continue;
            ++finished;
            const bool printLine = args.verbose || (bar && f.outcome == Outcome::Failed);
            if (printLine) {
                if (bar && !cleared) {
                    std::fputs("\r\033[K", stderr);
                    cleared = true;
                }
                if (f.outcome == Outcome::Failed)
                    std::fprintf(stderr, "failed %s\n", f.message.c_str());
                else
                    std::fprintf(stderr, "%s %s\n", f.outcome == Outcome::Done ? "ok" : "skipped",
                                 ShownPath(jobs[f.job].input).c_str());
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
    const std::vector<std::string> syncFailures = SyncFolders(folders);
    const double seconds = elapsed();
    if (bar) std::fputs("\r\033[K", stderr);
    SetExitStatus(Summarise(args, Count(results), jobs.size(), seconds, GracefulStop::StopSignal(), syncFailures));
}

}  // namespace

void AddBatchCommand(CLI::App& app) {
    auto args = std::make_shared<BatchArgs>();
    CLI::App* cmd = app.add_subcommand("batch", "Apply filters and scripts to many pictures, side by side");
    SetUsage(*cmd,
             "ravix-cli batch INPUT... -o OUTDIR [--filter F [--times N]]... [--script FILE.OMS]... [-j N] "
             "[--format " + Joined(FormatWords(), "|") + "] [--recursive] [--skip-existing] [--quiet] [--verbose] "
             "[--region X,Y,W,H] [--memory SIZE]");
    cmd->add_option("INPUT", args->inputs, "Pictures, and folders whose pictures are all taken")
        ->required()
        ->check(NonEmptyPath());
    cmd->add_option("-o", args->outdir, "The folder the results go to, under the inputs' names")
        ->type_name("OUTDIR")
        ->required()
        ->check(NonEmptyPath());
    AddStepOptions(*cmd, args->stepOptions);
    AddRegionOption(*cmd, args->region);
    cmd->add_option("-j", args->jobs, "Pictures worked on at once (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1u, 4096u));
    cmd->add_option("--format", args->format,
                    "The outputs' kind; same: the input's own where it is written, else raw (a GIF: png)")
        ->type_name("KIND")
        ->check(CLI::IsMember(FormatWords()));
    cmd->add_flag("--recursive", args->recursive, "Take the folders' sub-folders too, mirrored under OUTDIR");
    cmd->add_flag("--skip-existing", args->skipExisting, "Leave pictures whose output exists alone");
    auto quiet = cmd->add_flag("--quiet", args->quiet, "Print nothing but failures");
    cmd->add_flag("--verbose", args->verbose, "A line for every finished picture")->excludes(quiet);
    cmd->add_option("--memory", args->memory,
                    "Memory all pictures worked on at once may take, shared by the -j workers; a picture over its "
                    "share is streamed in bands where its kinds allow, with a whole-picture filter or a region too (other "
                    "runs stream whenever the kinds allow), e.g. 512M or 2G; default RAVIX_MEMORY, else a quarter of the "
                    "machine's memory")
        ->type_name("SIZE")
        ->check(MemorySizeCheck());
    cmd->callback([cmd, args] { Batch(*cmd, *args); });
}

}  // namespace ravix::cli
