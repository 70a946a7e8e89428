// Runs the benchmarks with the console reporter, then prints the table of
// pairs (ours against OpenCV, when built in) and the cost of a whole Blur
// run against its passes and renders measured alone. With repetitions the
// medians are compared.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_util.h"

namespace {

// Pads to a width in characters, not bytes ("Gaußfilter").
std::string Padded(std::string text, std::size_t width) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "Gaußfilter" is 11
    // bytes but 10 characters, so width 28 adds 18 spaces.
    const auto chars = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    if (static_cast<std::size_t>(chars) < width) text.append(width - chars, ' ');
    return text;
}

// Prints the usual console output while collecting times by benchmark name; PrintSummary works
// from them and must come after the run.
class PairReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // The adjusted time is per iteration in the run's own unit. Dividing by the multiplier
            // gives seconds: 2.5 ms / 1000 * 1e6 = 2500 us.
            const double us = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e6;
            // run_name carries no aggregate suffix, so repetitions and their median land in the
            // same entry.
            Timing& t = times_[run.run_name.str()];
            if (run.run_type == Run::RT_Iteration)
                t.samples.push_back(us);
            else if (run.aggregate_name == "median")
                t.median = us;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const {
        bool header = false;  // no table without OpenCV
        for (const auto& [name, t] : times_) {
            if (name.rfind(ravix::bench::kOurs, 0) != 0) continue;
            const std::string key = name.substr(std::string(ravix::bench::kOurs).size());
            const double other = Median(std::string(ravix::bench::kOpenCv) + key);
            // Median returns 0 for a name that was not run, so this skips entries without a
            // partner and avoids dividing by zero.
            if (other <= 0) continue;
            const double ours = Median(name);
            if (!header) std::printf("\n%-28s %12s %12s %8s\n", "pair", "ours us", "OpenCV us", "ratio");
            header = true;
            std::printf("%s %12.2f %12.2f %8.2f\n", Padded(key, 28).c_str(), ours, other, ours / other);
        }
        double slowest = 0;
        std::string slowestName;
        for (const auto& [name, t] : times_) {
            // Whole renders are left out, so they cannot hide the slowest of the other entries.
            if (name.rfind(ravix::bench::kOurs, 0) != 0 || name.find("RenderPicture") != std::string::npos) continue;
            if (Median(name) > slowest) slowest = Median(name), slowestName = name;
        }
        if (!slowestName.empty()) std::printf("\nslowest: %s %.2f us\n", slowestName.c_str(), slowest);

        const double run = Median("Run/Blur x/1000");
        const double pass = Median(std::string(ravix::bench::kOurs) + "Blur");
        const double render = Median(std::string(ravix::bench::kOurs) + "RenderPicture/histogram:0");
        if (run > 0 && pass > 0 && render > 0) {
            // Both are microseconds per iteration, so a 10 us pass and a 20 us render make 30000
            // us, printed as 30.00 ms.
            const double alone = 1000 * (pass + render);
            std::printf("Blur x 1000 run: %.2f ms, 1000 passes + 1000 renders alone: %.2f ms, ratio %.2f\n",
                        run / 1000, alone / 1000, run / alone);
        }
    }

private:
    struct Timing {
        std::vector<double> samples;
        double median = 0;
    };

    // Time in microseconds, or 0 when nothing was recorded. The library's own median wins;
    // otherwise it is worked out from the samples, the mean of the middle two for an even count:
    // 1, 2, 3, 10 gives 2.5.
    double Median(const std::string& name) const {
        auto it = times_.find(name);
        if (it == times_.end()) return 0;
        if (it->second.median > 0) return it->second.median;
        std::vector<double> s = it->second.samples;
        if (s.empty()) return 0;
        std::sort(s.begin(), s.end());
        const std::size_t n = s.size();
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }

    std::map<std::string, Timing> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever is left is a mistake and
    // ends the program before anything is timed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colours only on a terminal, so the output can be piped and parsed.
    PairReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
