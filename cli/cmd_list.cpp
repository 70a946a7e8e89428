// ravix-cli list: the filters with their index, list name, category and menu text.
#include "cli/commands.h"
#include "cli/common.h"
#include "runner/catalogue.h"

namespace ravix::cli {

void AddListCommand(CLI::App& app) {
    CLI::App* cmd = app.add_subcommand("list", "List the filters: index, list name, category, menu text");
    SetUsage(*cmd, "ravix-cli list");
    cmd->callback([] {
        for (const FilterRow& f : FilterRows()) {
            Out() << f.index << '\t' << f.listName << '\t' << (f.category ? f.category : "-") << '\t'
                  << (f.treeText ? f.treeText : "-") << '\n';
        }
    });
}

}  // namespace ravix::cli
