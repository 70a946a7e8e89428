// The table that binds filter indices to names, tree entries and routines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "filters/filters.h"

namespace ravix {

struct FilterInfo {
    const char* listName;  // shown in history and script list (UTF-8)
    const char* category;  // tree category, or nullptr when the filter has no node
    const char* treeText;  // tree node text, or nullptr
    FilterRoutine routine; // nullptr for RegionGrow
};

const FilterInfo& CatalogueEntry(unsigned index);  // index < kFilterCount

struct TreeNode {
    const char* text;
    int tag;  // FilterIndex of a filter node
};
struct TreeCategory {
    const char* text;  // category node, tag -1
    const TreeNode* nodes;
    int count;
};
// The four category nodes in order, each with its filter nodes in order.
const TreeCategory* TreeCategories();
constexpr int kTreeCategoryCount = 4;

// Runs one pass of the filter; 37 and anything above 38 run nothing.
void DispatchFilter(Workspace& ws, unsigned index);

// The list name; throws ListIndexError for 39 or more (and for negatives).
std::string FilterName(long long index);

// A FilterIndex from a decimal number or a list name exactly as listed.
std::optional<unsigned> FilterIndexFromText(std::string_view text);

}  // namespace ravix
