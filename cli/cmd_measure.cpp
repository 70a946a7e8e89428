// ravix-cli info, histogram and profile: numbers about pictures, as lines
// that other tools read (tab-separated, or CSV with a header).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/common.h"
#include "core/workbench/line_tool.h"
#include "core/files/loader.h"
#include "core/files/picture_formats.h"
#include "core/workbench/workspace.h"

namespace ravix::cli {
namespace {

struct Levels {
    int min = 255, max = 0;
    unsigned long long sum = 0, count = 0;
};

Levels LevelsOf(const Picture& picture) {
    Levels l;
    for (std::uint8_t v : picture) {
        l.min = std::min<int>(l.min, v);
        l.max = std::max<int>(l.max, v);
        l.sum += v;
    }
    l.count = picture.size();
    return l;
}

// sum / count to two decimals, an exact half rounded up: computed in
// integers, so 9.725 prints as 9.73 on every machine.
std::string MeanText(const Levels& l) {
    const unsigned long long hundredths = (l.sum * 200 + l.count) / (2 * l.count);
    char text[64];
    std::snprintf(text, sizeof text, "%llu.%02llu", hundredths / 100, hundredths % 100);
    return text;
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
    CLI::App* cmd = app.add_subcommand("info", "One line per picture: path, kind, width, height, min, max, mean");
    SetUsage(*cmd, "ravix-cli info FILE...");
    cmd->add_option("FILE", *files, "Pictures of any kind the program reads")->required()->check(NonEmptyPath());
    cmd->callback([cmd, files] {
        // Every file is looked at; a bad one is reported and makes the exit status 1.
        std::string failures;
        for (const std::string& path : *files) {
            try {
                const Picture picture = LoadInput(*cmd, path);
                const Levels l = LevelsOf(picture);
                Table{false}.Row(ShownPath(path), KindName(InputKindOf(path)), picture.width(), picture.height(), l.min, l.max,
                                 MeanText(l));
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
    };
    auto args = std::make_shared<Args>();
    CLI::App* cmd = app.add_subcommand("histogram", "The 256 counts of the histogram: level, count");
    SetUsage(*cmd, "ravix-cli histogram INPUT [--csv]");
    cmd->add_option("INPUT", args->input, "A picture of any kind the program reads")->required()->check(NonEmptyPath());
    cmd->add_flag("--csv", args->csv, "Comma-separated with a header line");
    cmd->callback([cmd, args] {
        const Picture picture = LoadInput(*cmd, args->input);
        const auto counts = HistogramCountsOf(picture);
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
        const Picture picture = LoadInput(*cmd, args->input);
        const std::vector<int>& p = args->points;
        const Table table{args->csv};
        table.Header("x,y,level");
        for (const RunSample& s : BrightnessRunSamples(picture, p[0], p[1], p[2], p[3])) table.Row(s.x, s.y, s.level);
    });
}

}  // namespace

void AddMeasureCommands(CLI::App& app) {
    AddInfo(app);
    AddHistogram(app);
    AddProfile(app);
}

}  // namespace ravix::cli
