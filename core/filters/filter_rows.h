// The one description of every filter: its index, names, place in the tree,
// what it reads and writes, and its routines. The table is compiled once per
// instruction-set build (target_ns.h), each copy naming that build's tuned
// routines and the portable build's plain references; core/engine/catalogue.h
// picks the copy of the active target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/filters/filter_api.h"
#include "core/picture/target_ns.h"

namespace ravix {

// Rows in the table, RegionGrow included; also the bound on the filter
// indices a script may hold.
inline constexpr unsigned kFilterCount = 39;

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

// A category node of the tree: its text and one line for users.
struct FilterCategory {
    const char* text;
    const char* summary;
};

}  // namespace ravix

namespace ravix::inline RAVIX_TARGET_NS {

// This build's copy of the table: every row in index order.
std::span<const FilterRow> RowTable();
// The tree's categories in order; the last, "More filters", takes every row
// that runs something and has no category.
std::span<const FilterCategory> CategoryTable();

}  // namespace ravix::RAVIX_TARGET_NS
