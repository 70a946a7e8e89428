// ravix-cli list: the filters with their index, list name, category and menu text.
// ravix-cli describe: what one filter does, in plain English.
#include <memory>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/common.h"
#include "core/engine/catalogue.h"

// list goes through the library.
#include "ravix/filters.h"

namespace ravix::cli {
namespace {

constexpr std::size_t kLineWidth = 78;

// Characters, not bytes: the texts hold "×" and list names hold "ß".
std::size_t Columns(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The paragraph broken between words so that it reads on a terminal.
std::string Wrapped(std::string_view text) {
    std::string out;
    std::size_t column = 0;
    while (!text.empty()) {
        const std::size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        const std::size_t width = Columns(word);
        if (column > 0 && column + 1 + width > kLineWidth) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += width;
    }
    return out + '\n';
}

std::string PlaceInTree(const FilterRow& f) {
    if (f.category) return std::string("tree: ") + f.category + " > " + f.treeText;
    for (const TreeCategory& c : FilterTree())
        for (const TreeNode& n : c.nodes)
            if (n.tag == static_cast<int>(f.index)) return std::string("tree: ") + c.text + " > " + n.text;
    return "not in the tree";
}

void Describe(const std::string& text) {
    const auto index = FilterIndexFromText(text);
    if (!index) throw CLI::ValidationError("unknown filter '" + text + "' (see ravix-cli list)");
    const FilterRow& f = CatalogueRow(*index);
    Out() << f.listName << " (filter " << f.index << "; " << PlaceInTree(f) << ")\n"
          << f.summary << "\nReads " << f.reads << ".\n\n"
          << Wrapped(f.description);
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
