// The lookups over the filters' rows (core/filters/filter_rows.h) that the
// tree, the command line, the scripts, the benchmarks, the fuzzers and the
// tests use. The rows are those of the active instruction-set build.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/filter_rows.h"
#include "core/picture/cpu_target.h"

namespace ravix {

// Every row in index order, RegionGrow included, of the active target's table.
std::span<const FilterRow> FilterRows();
const FilterRow& CatalogueRow(unsigned index);  // index < kFilterCount
// The table of one build, for comparing builds; empty when the binary does
// not hold that build.
std::span<const FilterRow> FilterRowsFor(CpuTarget target);

struct TreeNode {
    const char* text;
    int tag;  // FilterIndex of a filter node
};
struct TreeCategory {
    const char* text;     // category node, tag -1
    const char* summary;  // one line for users
    std::vector<TreeNode> nodes;
};
// The category nodes in order, each with its filter nodes in order. The
// last, "More filters", holds every row that runs something but has no
// category, in index order under its list name.
const std::vector<TreeCategory>& FilterTree();

// What a user is shown on hovering a filter: the summary, then what it reads.
std::string FilterHint(const FilterRow& row);

// The list name; throws ListIndexError for kFilterCount or more (and for negatives).
std::string FilterName(long long index);

// A FilterIndex from a decimal number or a list name exactly as listed.
std::optional<unsigned> FilterIndexFromText(std::string_view text);

}  // namespace ravix
