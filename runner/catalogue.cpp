/*
 * Binds the filter indices 0 to 38 to their names, tree places and routines, and answers every
 * lookup from that one table. A row's position equals its index, so lookups by index subscript the
 * table directly, and a new row must keep that order. The filter tree is derived from the rows
 * once, on first use. A pass takes the routine built for the active CPU target, tries to run in
 * bands, and otherwise runs over the whole picture here. Indices out of range are ignored when
 * running a filter, but raise an error when asking for a name.
 */
#include "runner/catalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "filters/fast_table.h"
#include "filters/filters.h"
#include "runner/parallel.h"
#include "workspace/cpu_target.h"
#include "workspace/io_error.h"

namespace ravix {
namespace {

constexpr const char* kSmooth = "Smoothing";
constexpr const char* kEdges = "Kantenextraktion";
constexpr const char* kThres = "Thresholding";
constexpr const char* kOther = "Sonstiges";
constexpr const char* kMore = "More filters";
// Order of the categories in the tree. A row whose category text matches none of the first four
// gets no node, because BuildTree collects rows per entry of this list.
constexpr const char* kCategoryOrder[] = {kSmooth, kEdges, kThres, kOther, kMore};

// The first two numbers count the unwritten columns and rows at the left and top, the last two
// those at the right and bottom. In a picture 320 wide, {3, 3, 2, 2} writes x = 3 to 317 and
// leaves columns 0 to 2, 318 and 319.
constexpr Margins kInner{1, 1, 1, 1};
constexpr Margins kAll{0, 0, 0, 0};
constexpr Margins kGaussfilterArea{3, 3, 2, 2};  // x = 3..W-3, y = 3..H-3
constexpr Margins kFiveTapArea{2, 2, 2, 2};      // GaußH, GaußV: x = 2..W-3, y = 2..H-3

// index, list name, category, tree text, tree position, reach above/below,
// written margins, whole picture, pointwise, reference, fast, level map
const std::array<FilterRow, kFilterCount> kRows = {{
    {0, "Blur", kSmooth, "Normal Blur", 0, 1, 1, kInner, false, false, BlurReference, Blur, {}},
    {1, "Laplace", kEdges, "Laplace", 0, 1, 2, kInner, false, false, LaplaceReference, Laplace, {}},
    {2, "Hextract", nullptr, nullptr, 0, 1, 1, kInner, false, false, HextractReference, Hextract, {}},
    {3, "Vextract", nullptr, nullptr, 0, 1, 1, kInner, false, false, VextractReference, Vextract, {}},
    {4, "Hex&Vex", kEdges, "Hex&Vex", 1, 1, 1, kInner, false, false, HexVexReference, HexVex, {}},
    {5, "Lighten", kOther, "Lighten", 0, 0, 0, kAll, false, true, LightenReference, Lighten, {}},
    {6, "Darken", kOther, "Darken", 1, 0, 0, kAll, false, true, DarkenReference, Darken, {}},
    {7, "MyKantenFinder", nullptr, nullptr, 0, 6, 6, kAll, false, false, MyKantenFinderReference, MyKantenFinder, {}},
    {8, "KesAlg", kOther, "KesAlg", 2, 0, 0, kAll, true, true, KesAlgReference, KesAlg, {KesAlgLevels, nullptr}},
    {9, "GradientMapH", nullptr, nullptr, 0, 0, 0, {0, 0, 3, 0}, false, false, GradientMapHReference, GradientMapH, {}},
    {10, "GradientMapV", nullptr, nullptr, 0, 0, 3, {0, 0, 0, 3}, false, false, GradientMapVReference, GradientMapV, {}},
    {11, "GradientMixed", nullptr, nullptr, 0, 0, 3, kAll, false, false, GradientMixedReference, GradientMixed, {}},
    {12, "ReliefH", kOther, "H-Relief", 6, 0, 0, {0, 0, 1, 0}, false, false, ReliefHReference, ReliefH, {}},
    {13, "ReliefV", kOther, "V-Relief", 7, 0, 1, {0, 0, 0, 1}, false, false, ReliefVReference, ReliefV, {}},
    {14, "ReliefMixed", kOther, "HVM-Relief", 8, 0, 1, kAll, false, false, ReliefMixedReference, ReliefMixed, {}},
    {15, "FaltenH", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenHReference, FaltenH, {}},
    {16, "FaltenV", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenVReference, FaltenV, {}},
    {17, "FaltenM", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenMReference, FaltenM, {}},
    {18, "FaltenMed1", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenMed1Reference, FaltenMed1, {}},
    {19, "FaltenMed2", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenMed2Reference, FaltenMed2, {}},
    {20, "FaltenMedM", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenMedMReference, FaltenMedM, {}},
    {21, "Threshold", kThres, "Thresholding", 0, 0, 0, kAll, true, true, ThresholdReference, Threshold, {nullptr, ThresholdSpan}},
    {22, "FaltenAllDir", nullptr, nullptr, 0, 0, 3, {0, 0, 3, 3}, false, false, FaltenAllDirReference, FaltenAllDir, {}},
    {23, "Gaußfilter", kSmooth, "Gaussian Blur", 1, 2, 2, kGaussfilterArea, false, false, GaussfilterReference, Gaussfilter, {}},
    {24, "SobelX", kEdges, "Sobel X", 2, 1, 1, kInner, false, false, SobelXReference, SobelX, {}},
    {25, "SobelY", kEdges, "Sobel Y", 3, 1, 1, kInner, false, false, SobelYReference, SobelY, {}},
    {26, "SobelMagnitude", kEdges, "Sobel", 4, 1, 1, kInner, false, false, SobelMagnitudeReference, SobelMagnitude, {}},
    {27, "Kontrast++", kOther, "Kontrast", 5, 0, 0, kAll, true, true, KontrastPPReference, KontrastPP, {nullptr, KontrastPPSpan}},
    {28, "Erosion", kOther, "Erosion", 3, 1, 1, kInner, false, false, ErosionReference, Erosion, {}},
    {29, "Dilation", kOther, "Dilation", 4, 1, 1, kInner, false, false, DilationReference, Dilation, {}},
    {30, "ThresWindow", kThres, "ThresWin", 1, 1, 0, kInner, false, false, ThresWindowReference, ThresWindow, {}},
    {31, "SobelAngle", nullptr, nullptr, 0, 1, 1, kInner, false, false, SobelAngleReference, SobelAngle, {}},
    {32, "SemiKante", nullptr, nullptr, 0, 1, 1, kInner, false, false, SemiKanteReference, SemiKante, {}},
    {33, "Marr-Hildreth", kEdges, "Marr-Hildreth", 6, 6, 6, {5, 5, 5, 5}, false, false, MarrHildrethReference, MarrHildreth, {}},
    {34, "GaußH", kSmooth, "H-Gauss", 2, 0, 0, kFiveTapArea, false, false, GaussHReference, GaussH, {}},
    {35, "GaußV", kSmooth, "V-Gauss", 3, 2, 2, kFiveTapArea, false, false, GaussVReference, GaussV, {}},
    {36, "Prewitt", kEdges, "Prewitt", 5, 1, 1, kInner, false, false, PrewittReference, Prewitt, {}},
    {37, "RegionGrow", nullptr, nullptr, 0, 0, 0, kAll, false, false, nullptr, nullptr, {}},
    {38, "Hurst Operator", nullptr, nullptr, 0, 3, 3, {4, 4, 1, 1}, false, false, HurstOperatorReference, HurstOperator, {}},
}};

// Goes over the whole table once per category, so the tree follows kCategoryOrder and not the
// order in which categories first appear in the rows.
std::vector<TreeCategory> BuildTree() {
    std::vector<TreeCategory> tree;
    for (const char* name : kCategoryOrder) {
        // Comparing pointers is enough, since this entry of kCategoryOrder was copied from kMore
        // itself.
        if (name == kMore) {
            // The rows without a place of their own, in index order under
            // their list names; RegionGrow runs nothing and gets no node. The
            // rows keep no category, so `ravix-cli list` reads as before.
            TreeCategory more{name, {}};
            for (const FilterRow& row : kRows)
                if (!row.category && row.fast) more.nodes.push_back({row.listName, static_cast<int>(row.index)});
            tree.push_back(std::move(more));
            continue;
        }
        TreeCategory category{name, {}};
        std::vector<const FilterRow*> members;
        // A null category must be ruled out first, as strcmp needs two real strings.
        for (const FilterRow& row : kRows)
            if (row.category && std::strcmp(row.category, name) == 0) members.push_back(&row);
        // Table order is not tree order: under "Sonstiges", Erosion (index 28, position 3) has to
        // come before H-Relief (index 12, position 6). Equal positions would stay in index order.
        std::stable_sort(members.begin(), members.end(),
                         [](const FilterRow* a, const FilterRow* b) { return a->treePosition < b->treePosition; });
        for (const FilterRow* row : members) category.nodes.push_back({row->treeText, static_cast<int>(row->index)});
        tree.push_back(std::move(category));
    }
    return tree;
}

}  // namespace

// The span points into the static table, so it stays valid for the whole run of the program.
std::span<const FilterRow> FilterRows() { return kRows; }

// Throws std::out_of_range for 39 and above, unlike DispatchFilter, which ignores them.
const FilterRow& CatalogueRow(unsigned index) { return kRows.at(index); }

// The static local is built by the first caller, and C++ makes other threads wait for it. Later
// calls return the same tree.
const std::vector<TreeCategory>& FilterTree() {
    static const std::vector<TreeCategory> tree = BuildTree();
    return tree;
}

namespace {

// The tuned routine of filter `index` in a build (nullptr for RegionGrow).
FilterRoutine FastRoutineFor(unsigned index, CpuTarget target) {
    std::span<const FilterRoutine> table;
    switch (target) {
#ifdef RAVIX_CPU_TARGETS
        case CpuTarget::Avx2: table = avx2::FastRoutines(); break;
        case CpuTarget::Avx512: table = avx512::FastRoutines(); break;
#endif
        // Without RAVIX_CPU_TARGETS this is the sole branch, so each target value gets the base
        // build.
        default: table = base::FastRoutines(); break;
    }
    // The routine tables are subscripted by filter index, so their order must match kRows. An
    // index past the end gives nullptr, which RunPass takes as nothing to run.
    return index < table.size() ? table[index] : nullptr;
}

}  // namespace

// Applies one pass to picture and leaves the result there. input is a work buffer whose old
// contents may be overwritten.
void RunPass(const FilterRow& row, Picture& picture, Picture& input, FilterScratch& scratch) {
    const FilterRoutine fast = FastRoutineFor(row.index, ActiveCpuTarget());
    if (!fast) return;
    // True means the bands have done the whole pass, so running on from here would apply the
    // filter twice.
    if (RunPassInBands(row, fast, picture, input)) return;
    // A pointwise filter needs no pixel but the one it writes, so source and target can be the
    // same picture and the copy is saved.
    if (row.pointwise) return fast(picture, picture, scratch);
    // The other filters read pixels around the one they write. Working in place, they would pick
    // up results of this same pass, so they read from an untouched copy.
    input.CopyFrom(picture);
    fast(input, picture, scratch);
}

void DispatchFilter(OpenPicture& ws, unsigned index) {
    // Index 37 gets past this check, but has no routine and ends in RunPass with the picture
    // unchanged.
    if (index >= kFilterCount) return;
    RunPass(kRows[index], ws.CurrentPicture, ws.FilterInput, ws.Scratch);
}

std::string FilterName(long long index) {
    // Tested while the value is still signed, because -1 cast to size_t would become a huge
    // subscript.
    if (index < 0 || index >= static_cast<long long>(kFilterCount)) throw ListIndexError(index);
    return kRows[static_cast<std::size_t>(index)].listName;
}

// A number wins over a name: "5" gives 5, and "39" gives nothing without a look at the names. Text
// that is not wholly a number, such as "5x" or "-1", is compared with the list names byte for
// byte, so case counts and the tree text "Normal Blur" does not find Blur.
std::optional<unsigned> FilterIndexFromText(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
        if (value < kFilterCount) return value;
        return std::nullopt;
    }
    for (const FilterRow& row : kRows)
        if (text == row.listName) return row.index;
    return std::nullopt;
}

}  // namespace ravix
