// The one description of every filter: its index, names, place in the tree,
// what it reads and writes, and its two routines. The tree, the command line,
// the benchmarks, the fuzzers and the tests all read these rows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/filters/filter_api.h"
#include "core/workbench/workspace.h"

namespace ravix {

using LevelMapRoutine = void (*)(const std::uint32_t (&counts)[256], std::uint8_t (&map)[256]);
using RangeSpanRoutine = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max);

// For whole-picture rows, so their statistics can be gathered and the pass
// run band by band: the level map from the level counts, or the pass over a
// run of bytes given only the lowest and highest level (a fraction of the
// cost of the counts).
struct LevelMap {
    LevelMapRoutine fromCounts;
    RangeSpanRoutine fromRange;
};

struct FilterRow {
    unsigned index;        // FilterIndex, as stored in scripts
    const char* listName;  // shown in history and script list (UTF-8)
    const char* category;  // tree category, or nullptr when the filter has no node
    const char* treeText;  // tree node text, or nullptr
    int treePosition;      // order among its category's nodes
    int reachAbove;        // rows above a pixel that its pass reads
    int reachBelow;        // rows below
    Margins written;       // the pass writes everything inside these margins
    bool wholePicture;     // reads statistics of the whole picture first
    bool pointwise;        // in place: a level depends only on the old level (and the statistics)
    FilterRoutine reference;  // plain, as the definition reads; nullptr for RegionGrow
    FilterRoutine fast;       // tuned; gives the same bytes as reference
    LevelMap levelMap;     // whole-picture rows only
    // For users, in plain English: one line (at most 80 characters), the
    // cells a pass reads and what it leaves alone (a phrase that follows
    // "Reads "), and a paragraph on what it computes and what it is for.
    const char* summary;
    const char* reads;
    const char* description;
};

// Every row in index order, RegionGrow included.
std::span<const FilterRow> FilterRows();
const FilterRow& CatalogueRow(unsigned index);  // index < kFilterCount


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

// One pass of the row's fast routine, of the active target, over `picture`;
// `input` and `scratch` are the caller's reusable buffers (a pass in bands
// exchanges the memory of `picture` and `input`: hold no pointer into
// either across a pass). RegionGrow runs nothing.
void RunPass(const FilterRow& row, Picture& picture, Picture& input, FilterScratch& scratch);

// Runs one pass of the filter; 37 and anything above 38 run nothing.
void DispatchFilter(OpenPicture& picture, unsigned index);

// The list name; throws ListIndexError for 39 or more (and for negatives).
std::string FilterName(long long index);

// A FilterIndex from a decimal number or a list name exactly as listed.
std::optional<unsigned> FilterIndexFromText(std::string_view text);

}  // namespace ravix
