// ravix-cli info, histogram and profile: numbers about pictures, as lines
// that other tools read (tab-separated, or CSV with a header).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "cli/memory.h"
#include "cli/region.h"
#include "cli/streaming.h"
#include "ravix/files.h"
#include "ravix/measure.h"
#include "ravix/parts.h"

namespace ravix::cli {
namespace {

using LevelCounts = std::array<std::uint64_t, 256>;

// The numbers of a picture in memory, through the library.
api::Statistics StatisticsIn(const api::Picture& picture, const std::optional<api::Region>& region) {
    return region ? api::StatisticsOf(picture, *region) : api::StatisticsOf(picture);
}

// The rows of a streamed picture a band at a time, from the top, until
// `take` returns false; a failed read becomes a CommandError naming the file.
void ForEachBand(const CLI::App& cmd, const std::string& path, api::RowReader& source,
                 const std::function<bool(const std::uint8_t* rows, int top, int count)>& take) {
    const int w = source.width(), h = source.height();
    const int bandRows = std::clamp((4 << 20) / w, 1, h);
    std::vector<std::uint8_t> band(static_cast<std::size_t>(bandRows) * w);
    try {
        for (int top = 0; top < h; top += bandRows) {
            const int count = std::min(bandRows, h - top);
            source.Read(top, count, band.data());
            if (!take(band.data(), top, count)) return;
        }
    } catch (const api::Error& e) {
        throw CommandError(cmd, ShownMessage(path, e));
    }
}

// The region's part of each of its rows, read until its last row.
void ForEachRegionRow(const CLI::App& cmd, const std::string& path, api::RowReader& source, const api::Region& r,
                      const std::function<void(const std::uint8_t* levels)>& take) {
    ForEachBand(cmd, path, source, [&](const std::uint8_t* rows, int top, int count) {
        for (int y = std::max(top, r.y); y < std::min(top + count, r.y + r.height); ++y)
            take(rows + static_cast<std::size_t>(y - top) * source.width() + r.x);
        return top + count < r.y + r.height;
    });
}

// Every level of the picture or of the region counted, in 64 bits: a
// streamed picture may hold more than 2^31 pixels of a level.
LevelCounts StreamedLevelCounts(const CLI::App& cmd, const std::string& path, api::RowReader& source,
                                const std::optional<api::Region>& region) {
    LevelCounts counts{};
    if (region)
        ForEachRegionRow(cmd, path, source, *region,
                         [&](const std::uint8_t* levels) { api::CountLevels(levels, region->width, counts); });
    else
        ForEachBand(cmd, path, source, [&](const std::uint8_t* rows, int, int count) {
            api::CountLevels(rows, static_cast<std::size_t>(count) * source.width(), counts);
            return true;
        });
    return counts;
}

// The run's samples with the levels of the rows it crosses; reading stops
// after the lowest of them.
std::vector<api::ProfilePoint> StreamedRunSamples(const CLI::App& cmd, const std::string& path, api::RowReader& source,
                                                  const std::vector<int>& p) {
    std::vector<api::ProfilePoint> samples = api::ProfilePoints(source.width(), source.height(), p[0], p[1], p[2], p[3]);
    if (samples.empty()) return samples;
    std::vector<std::size_t> byRow(samples.size());
    std::iota(byRow.begin(), byRow.end(), std::size_t{0});
    std::stable_sort(byRow.begin(), byRow.end(), [&](std::size_t a, std::size_t b) { return samples[a].y < samples[b].y; });
    std::size_t next = 0;
    ForEachBand(cmd, path, source, [&](const std::uint8_t* rows, int top, int count) {
        for (; next < byRow.size() && samples[byRow[next]].y < top + count; ++next) {
            api::ProfilePoint& s = samples[byRow[next]];
            s.level = rows[static_cast<std::size_t>(s.y - top) * source.width() + s.x];
        }
        return next < byRow.size();
    });
    return samples;
}

// One separator for both forms: a tab, or a comma after a header line.
struct Table {
    bool csv;
    void Header(const char* csvHeader) const {
        if (csv) Out() << csvHeader << '\n';
    }
    template <class... Fields>
    void Row(const Fields&... fields) const {
        const char sep = csv ? ',' : '\t';
        bool first = true;
        ((Out() << (first ? "" : std::string(1, sep)) << fields, first = false), ...);
        Out() << '\n';
    }
};

void AddInfo(CLI::App& app) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto stats = std::make_shared<bool>(false);
    auto regionText = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("info", "One line per picture: path, kind, width, height, min, max, mean");
    SetUsage(*cmd, "ravix-cli info FILE... [--stats] [--region X,Y,W,H]");
    cmd->add_option("FILE", *files, "Pictures of any kind the program reads")->required()->check(NonEmptyPath());
    cmd->add_flag("--stats", *stats,
                  "Also pixels, standard deviation, median and mode, every level counted "
                  "(a streamed picture read through)");
    AddRegionOption(*cmd, *regionText);
    cmd->callback([cmd, files, stats, regionText] {
        // Every file is looked at; a bad one is reported and makes the exit status 1.
        std::string failures;
        const long long budget = MemoryBudget("");
        for (const std::string& path : *files) {
            try {
                if (*stats) {
                    const auto row = [&](int w, int h, const auto& s) {
                        Table{false}.Row(ShownPath(path), api::ReadKindOf(path), w, h, s.min, s.max,
                                         api::HundredthsText(s.meanHundredths), s.pixels,
                                         api::HundredthsText(s.deviationHundredths), s.median, s.mode);
                    };
                    if (std::optional<api::RowReader> source = OpenIfStreamed(*cmd, path, budget)) {
                        const int w = source->width(), h = source->height();
                        row(w, h, api::StatisticsOfCounts(StreamedLevelCounts(*cmd, path, *source, RegionIn(*regionText, path, w, h))));
                        continue;
                    }
                    const api::Picture picture = LoadPicture(*cmd, path);
                    const int w = picture.width(), h = picture.height();
                    row(w, h, StatisticsIn(picture, RegionIn(*regionText, path, w, h)));
                    continue;
                }
                // A picture beyond the budget is reported from its header alone, at
                // once whatever its size; its levels are what histogram streams.
                if (std::optional<api::RowReader> source = OpenIfStreamed(*cmd, path, budget)) {
                    // A region's levels are streamed: only its rows are read.
                    if (const auto region = RegionIn(*regionText, path, source->width(), source->height())) {
                        const api::Statistics s =
                            api::StatisticsOfCounts(StreamedLevelCounts(*cmd, path, *source, region));
                        Table{false}.Row(ShownPath(path), api::ReadKindOf(path), source->width(), source->height(),
                                         s.min, s.max, api::HundredthsText(s.meanHundredths));
                        continue;
                    }
                    Table{false}.Row(ShownPath(path), api::ReadKindOf(path), source->width(), source->height(),
                                     "-", "-", "-");
                    continue;
                }
                const api::Picture picture = LoadPicture(*cmd, path);
                const api::Statistics s =
                    StatisticsIn(picture, RegionIn(*regionText, path, picture.width(), picture.height()));
                Table{false}.Row(ShownPath(path), api::ReadKindOf(path), picture.width(), picture.height(), s.min,
                                 s.max, api::HundredthsText(s.meanHundredths));
            } catch (const CommandError& e) {
                failures += failures.empty() ? e.what() : std::string("\n") + e.what();
            }
        }
        if (!failures.empty()) throw CommandError(*cmd, failures);
    });
}

void AddHistogram(CLI::App& app) {
    struct Args {
        std::string input;
        bool csv = false;
        std::string region;
    };
    auto args = std::make_shared<Args>();
    CLI::App* cmd = app.add_subcommand("histogram", "The 256 counts of the histogram: level, count");
    SetUsage(*cmd, "ravix-cli histogram INPUT [--csv] [--region X,Y,W,H]");
    cmd->add_option("INPUT", args->input, "A picture of any kind the program reads")->required()->check(NonEmptyPath());
    cmd->add_flag("--csv", args->csv, "Comma-separated with a header line");
    AddRegionOption(*cmd, args->region);
    cmd->callback([cmd, args] {
        LevelCounts counts;
        if (std::optional<api::RowReader> source = OpenIfStreamed(*cmd, args->input, MemoryBudget(""))) {
            counts = StreamedLevelCounts(*cmd, args->input, *source,
                                         RegionIn(args->region, args->input, source->width(), source->height()));
            counts[0] = 0;  // level 0 is never counted
        } else {
            const api::Picture picture = LoadPicture(*cmd, args->input);
            const auto region = RegionIn(args->region, args->input, picture.width(), picture.height());
            counts = region ? api::HistogramOf(picture, *region) : api::HistogramOf(picture);
        }
        const Table table{args->csv};
        table.Header("level,count");
        for (int level = 0; level < 256; ++level) table.Row(level, counts[level]);
    });
}

void AddProfile(CLI::App& app) {
    struct Args {
        std::string input;
        std::vector<int> points;
        bool csv = false;
    };
    auto args = std::make_shared<Args>();
    CLI::App* cmd = app.add_subcommand(
        "profile", "The levels along the line tool's run between two picture points: x, y, level");
    SetUsage(*cmd, "ravix-cli profile INPUT X1 Y1 X2 Y2 [--csv]");
    cmd->add_option("INPUT", args->input, "A picture of any kind the program reads")->required()->check(NonEmptyPath());
    cmd->add_option("X1 Y1 X2 Y2", args->points, "The two end points in picture coordinates")
        ->required()
        ->expected(4);
    cmd->add_flag("--csv", args->csv, "Comma-separated with a header line");
    cmd->callback([cmd, args] {
        const std::vector<int>& p = args->points;
        std::vector<api::ProfilePoint> samples;
        if (std::optional<api::RowReader> source = OpenIfStreamed(*cmd, args->input, MemoryBudget(""))) {
            samples = StreamedRunSamples(*cmd, args->input, *source, p);
        } else {
            const api::Picture picture = LoadPicture(*cmd, args->input);
            samples = api::Profile(picture, p[0], p[1], p[2], p[3]);
        }
        const Table table{args->csv};
        table.Header("x,y,level");
        for (const api::ProfilePoint& s : samples) table.Row(s.x, s.y, s.level);
    });
}

}  // namespace

void AddMeasureCommands(CLI::App& app) {
    AddInfo(app);
    AddHistogram(app);
    AddProfile(app);
}

}  // namespace ravix::cli
