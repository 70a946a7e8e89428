// ravix-cli list: the filters with their index, list name, category and menu text.
// ravix-cli describe: what one filter does, in plain English.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/common.h"
#include "ravix/filters.h"

namespace ravix::cli {
namespace {

void Describe(const std::string& text) {
    unsigned index = 0;
    try {
        index = api::FindFilter(text).index;
    } catch (const api::Error&) {
        throw CLI::ValidationError("unknown filter '" + text + "' (see ravix-cli list)");
    }
    Out() << api::FilterHelpText(index);
}

}  // namespace

void AddListCommand(CLI::App& app) {
    auto longForm = std::make_shared<bool>(false);
    CLI::App* cmd = app.add_subcommand("list", "List the filters: index, list name, category, menu text");
    // The usage line stays as it always read; --long is listed among the options.
    SetUsage(*cmd, "ravix-cli list");
    cmd->add_flag("--long", *longForm, "Index, list name, category and a one-line summary instead");
    cmd->callback([longForm] {
        auto orDash = [](const std::string& text) { return text.empty() ? std::string("-") : text; };
        for (const api::Filter& f : api::Filters())
            Out() << f.index << '\t' << f.listName << '\t' << orDash(f.category) << '\t'
                  << (*longForm ? f.summary : orDash(f.treeText)) << '\n';
    });
}

void AddDescribeCommand(CLI::App& app) {
    auto filter = std::make_shared<std::string>();
    CLI::App* cmd = app.add_subcommand("describe", "Describe a filter: what it computes, reads and is used for");
    SetUsage(*cmd, "ravix-cli describe F");
    cmd->add_option("F", *filter, "A filter by index or list name (see ravix-cli list)")->required();
    cmd->callback([filter] { Describe(*filter); });
}

}  // namespace ravix::cli
