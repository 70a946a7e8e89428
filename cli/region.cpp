#include "cli/region.h"

#include <CLI/CLI.hpp>

#include "cli/common.h"

namespace ravix::cli {

void AddRegionOption(CLI::App& command, std::string& text) {
    command
        .add_option("--region", text,
                    "Work on this rectangle only, in picture coordinates: the pixels outside keep their levels")
        ->type_name("X,Y,W,H")
        ->check(CLI::Validator(
            [](const std::string& v) -> std::string {
                const std::optional<api::Region> r = api::RegionFromText(v);
                if (!r) return "'" + v + "' is not X,Y,W,H (four whole numbers, e.g. 120,80,400,300)";
                if (r->width < 1 || r->height < 1) return *api::RegionProblem(*r, 1, 1);
                return {};
            },
            ""));
}

std::string RegionRefusal(const std::optional<api::Region>& region, const std::string& path, long long width,
                          long long height) {
    const std::optional<std::string> problem = region ? api::RegionProblem(*region, width, height) : std::nullopt;
    return problem ? ShownPath(path) + ": " + *problem : std::string();
}

std::optional<api::Region> RegionIn(const std::string& text, const std::string& path, long long width, long long height) {
    if (text.empty()) return std::nullopt;
    const api::Region region = *api::RegionFromText(text);
    if (std::string refusal = RegionRefusal(region, path, width, height); !refusal.empty())
        throw CLI::ValidationError("--region", refusal);
    return region;
}

}  // namespace ravix::cli
