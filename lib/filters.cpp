#include "core/engine/catalogue.h"
#include "core/files/io_error.h"
#include "core/workbench/filter_help.h"
#include "lib/internal.h"
#include "ravix/filters.h"

namespace ravix::api {
namespace {

std::string Text(const char* text) { return text ? text : ""; }

Filter FilterOf(const ravix::FilterRow& row) {
    Filter filter;
    filter.index = row.index;
    filter.listName = row.listName;
    filter.category = Text(row.category);
    filter.treeText = Text(row.treeText);
    filter.summary = Text(row.summary);
    filter.reads = Text(row.reads);
    filter.description = Text(row.description);
    filter.reachAbove = row.reachAbove;
    filter.reachBelow = row.reachBelow;
    filter.runs = row.fast != nullptr;
    return filter;
}

}  // namespace

std::vector<Filter> Filters() {
    std::vector<Filter> filters;
    for (const ravix::FilterRow& row : ravix::FilterRows()) filters.push_back(FilterOf(row));
    return filters;
}

unsigned FilterCount() { return ravix::kFilterCount; }

Filter FilterAt(unsigned index) {
    if (index >= ravix::kFilterCount) throw Error(ravix::ListIndexError(index).what());
    return FilterOf(ravix::CatalogueRow(index));
}

std::string FilterHelpText(unsigned index) {
    if (index >= ravix::kFilterCount) throw Error(ravix::ListIndexError(index).what());
    return Guarded([&] { return ravix::FilterDescriptionText(index); });
}

Filter FindFilter(std::string_view nameOrIndex) {
    const std::optional<unsigned> index = ravix::FilterIndexFromText(nameOrIndex);
    if (!index) throw Error("unknown filter '" + std::string(nameOrIndex) + "'");
    return FilterAt(*index);
}

std::vector<FilterCategory> FilterTree() {
    std::vector<FilterCategory> tree;
    for (const ravix::TreeCategory& category : ravix::FilterTree()) {
        FilterCategory& out = tree.emplace_back();
        out.text = category.text;
        out.summary = Text(category.summary);
        for (const ravix::TreeNode& node : category.nodes)
            out.nodes.push_back({node.text, static_cast<unsigned>(node.tag)});
    }
    return tree;
}

}  // namespace ravix::api
