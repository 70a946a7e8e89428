// The filters: one row each, in index order (the index is what .OMS
// scripts store), as `ravix-cli list` and `describe` show them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ravix/export.h"

namespace ravix::api {

struct Filter {
    unsigned index = 0;
    std::string listName;     // "Gaußfilter": in history lines and scripts (UTF-8)
    std::string category;     // the tree's category, empty when the filter has no node of its own
    std::string treeText;     // its node's text, empty likewise
    std::string summary;      // one line
    std::string reads;        // the cells a pass reads, a phrase after "Reads "
    std::string description;  // a paragraph: what it computes and what it is for
    int reachAbove = 0;       // rows above a pixel that one pass reads
    int reachBelow = 0;       // rows below
    bool runs = true;         // false for a name without a routine (RegionGrow): a pass leaves the picture
};

// A filter runs 1 to 1000 times in a row (a Step's times, Apply's).
inline constexpr int kFewestTimes = 1;
inline constexpr int kMostTimes = 1000;

// Every filter in index order.
RAVIX_API std::vector<Filter> Filters();
// How many there are: the indices are 0 to FilterCount() - 1.
RAVIX_API unsigned FilterCount();
// A filter by its list name exactly as listed, or its index in decimal;
// throws Error for anything else.
RAVIX_API Filter FindFilter(std::string_view nameOrIndex);
// By index; throws Error beyond the last.
RAVIX_API Filter FilterAt(unsigned index);

// The filter's page as ravix-cli describe prints it and the workbench's
// help shows it: "Blur (filter 0; tree: Glätten > Normal Blur)", the
// summary, what a pass reads, and the description in lines of at most 78
// characters, ending in a line break. Throws Error beyond the last filter.
RAVIX_API std::string FilterHelpText(unsigned index);

// The workbench's tree: the categories in order, each with its nodes. The
// last, "More filters", holds the filters that run something but have no
// category, under their list names.
struct TreeNode {
    std::string text;
    unsigned filter = 0;
};
struct FilterCategory {
    std::string text;
    std::string summary;
    std::vector<TreeNode> nodes;
};
RAVIX_API std::vector<FilterCategory> FilterTree();

}  // namespace ravix::api
