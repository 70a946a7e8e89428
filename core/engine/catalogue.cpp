/*
 * Finds filter rows by index or list name and groups them into the category tree. The table
 * depends on the instruction-set target: lookups by index or name ask for the active one on each
 * call, while the tree is built on first use and kept from then on.
 */
#include "core/engine/catalogue.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "core/files/io_error.h"

RAVIX_DECLARE_COPIES(std::span<const FilterRow> RowTable();)

namespace ravix {
namespace {

std::vector<TreeCategory> BuildTree() {
    const std::span<const FilterRow> rows = FilterRows();
    const std::span<const FilterCategory> categories = base::CategoryTable();
    std::vector<TreeCategory> tree;
    for (const FilterCategory& c : categories) {
        TreeCategory category{c.text, c.summary, {}};
        // The last category is recognised by its address, so the loop variable must stay a
        // reference; a copy would never match.
        if (&c == &categories.back()) {
            // The rows without a place of their own, in index order under
            // their list names; RegionGrow runs nothing and gets no node.
            // The rows themselves keep no category: `ravix-cli list` shows
            // "-" for them.
            for (const FilterRow& row : rows)
                if (!row.category && row.fast) category.nodes.push_back({row.listName, static_cast<int>(row.index)});
            tree.push_back(std::move(category));
            continue;
        }
        std::vector<const FilterRow*> members;
        for (const FilterRow& row : rows)
            if (row.category && std::strcmp(row.category, c.text) == 0) members.push_back(&row);
        // Members were gathered in table order, and the stable sort keeps that order for rows with
        // equal treePosition.
        std::stable_sort(members.begin(), members.end(),
                         [](const FilterRow* a, const FilterRow* b) { return a->treePosition < b->treePosition; });
        for (const FilterRow* row : members) category.nodes.push_back({row->treeText, static_cast<int>(row->index)});
        tree.push_back(std::move(category));
    }
    return tree;
}

}  // namespace

std::span<const FilterRow> FilterRowsFor(CpuTarget target) { return RAVIX_COPY_FOR(target, RowTable)(); }

std::span<const FilterRow> FilterRows() { return FilterRowsFor(ActiveCpuTarget()); }

const FilterRow& CatalogueRow(unsigned index) {
    const std::span<const FilterRow> rows = FilterRows();
    if (index >= rows.size()) throw std::out_of_range("no filter row " + std::to_string(index));
    return rows[index];
}

std::string FilterHint(const FilterRow& row) { return std::string(row.summary) + "\nReads " + row.reads + "."; }

const std::vector<TreeCategory>& FilterTree() {
    static const std::vector<TreeCategory> tree = BuildTree();
    return tree;
}

std::string FilterName(long long index) {
    // The sign is tested before the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<long long>(kFilterCount)) throw ListIndexError(index);
    return FilterRows()[static_cast<std::size_t>(index)].listName;
}

std::optional<unsigned> FilterIndexFromText(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "12" is an index, while "12x" stops at the x and is
    // looked up as a name. "-1" does not parse as unsigned and goes the same way.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
        if (value < kFilterCount) return value;
        // A number out of range is refused here without trying it as a list name.
        return std::nullopt;
    }
    for (const FilterRow& row : FilterRows())
        if (text == row.listName) return row.index;
    return std::nullopt;
}

}  // namespace ravix
