#include "runner/catalogue.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "filters/filters.h"
#include "workspace/io_error.h"

namespace ravix {
namespace {

constexpr const char* kSmooth = "Smoothing";
constexpr const char* kEdges = "Kantenextraktion";
constexpr const char* kThres = "Thresholding";
constexpr const char* kOther = "Sonstiges";
constexpr const char* kCategoryOrder[] = {kSmooth, kEdges, kThres, kOther};

// A routine still written against the 320 x 200 workspace, run on a picture
// of that size.
template <void (*F)(Workspace&)>
void OnWorkspace(const Picture& in, Picture& out, FilterScratch&) {
    if (in.width() != kWidth || in.height() != kHeight)
        throw std::invalid_argument("this filter runs only on 320 x 200 pictures");
    thread_local std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();
    std::memcpy(ws->CurrentPicture.data(), in.data(), kPixels);
    F(*ws);
    std::memcpy(out.data(), ws->CurrentPicture.data(), kPixels);
}
#define RAVIX_LEGACY(F) OnWorkspace<static_cast<void (*)(Workspace&)>(F)>, OnWorkspace<static_cast<void (*)(Workspace&)>(F)>

constexpr Margins kInner{1, 1, 1, 1};
constexpr Margins kAll{0, 0, 0, 0};

// index, list name, category, tree text, tree position, reach above/below,
// written margins, whole picture, pointwise, reference, fast
const std::array<FilterRow, kFilterCount> kRows = {{
    {0, "Blur", kSmooth, "Normal Blur", 0, 1, 1, kInner, false, false, RAVIX_LEGACY(Blur)},
    {1, "Laplace", kEdges, "Laplace", 0, 1, 1, kInner, false, false, RAVIX_LEGACY(Laplace)},
    {2, "Hextract", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(Hextract)},
    {3, "Vextract", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(Vextract)},
    {4, "Hex&Vex", kEdges, "Hex&Vex", 1, 1, 1, kInner, false, false, RAVIX_LEGACY(HexVex)},
    {5, "Lighten", kOther, "Lighten", 0, 0, 0, kAll, false, true, RAVIX_LEGACY(Lighten)},
    {6, "Darken", kOther, "Darken", 1, 0, 0, kAll, false, true, RAVIX_LEGACY(Darken)},
    {7, "MyKantenFinder", nullptr, nullptr, 0, 6, 6, kInner, false, false, RAVIX_LEGACY(MyKantenFinder)},
    {8, "KesAlg", kOther, "KesAlg", 2, 0, 0, kAll, true, true, RAVIX_LEGACY(KesAlg)},
    {9, "GradientMapH", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(GradientMapH)},
    {10, "GradientMapV", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(GradientMapV)},
    {11, "GradientMixed", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(GradientMixed)},
    {12, "ReliefH", kOther, "H-Relief", 6, 1, 1, kInner, false, false, RAVIX_LEGACY(ReliefH)},
    {13, "ReliefV", kOther, "V-Relief", 7, 1, 1, kInner, false, false, RAVIX_LEGACY(ReliefV)},
    {14, "ReliefMixed", kOther, "HVM-Relief", 8, 1, 1, kInner, false, false, RAVIX_LEGACY(ReliefMixed)},
    {15, "FaltenH", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenH)},
    {16, "FaltenV", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenV)},
    {17, "FaltenM", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenM)},
    {18, "FaltenMed1", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenMed1)},
    {19, "FaltenMed2", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenMed2)},
    {20, "FaltenMedM", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenMedM)},
    {21, "Threshold", kThres, "Thresholding", 0, 0, 0, kAll, true, true, RAVIX_LEGACY(Threshold)},
    {22, "FaltenAllDir", nullptr, nullptr, 0, 3, 3, kInner, false, false, RAVIX_LEGACY(FaltenAllDir)},
    {23, "Gaußfilter", kSmooth, "Gaussian Blur", 1, 2, 2, kInner, false, false, RAVIX_LEGACY(Gaussfilter)},
    {24, "SobelX", kEdges, "Sobel X", 2, 1, 1, kInner, false, false, RAVIX_LEGACY(SobelX)},
    {25, "SobelY", kEdges, "Sobel Y", 3, 1, 1, kInner, false, false, RAVIX_LEGACY(SobelY)},
    {26, "SobelMagnitude", kEdges, "Sobel", 4, 1, 1, kInner, false, false, RAVIX_LEGACY(SobelMagnitude)},
    {27, "Kontrast++", kOther, "Kontrast", 5, 0, 0, kAll, true, true, RAVIX_LEGACY(KontrastPP)},
    {28, "Erosion", kOther, "Erosion", 3, 1, 1, kInner, false, false, RAVIX_LEGACY(Erosion)},
    {29, "Dilation", kOther, "Dilation", 4, 1, 1, kInner, false, false, RAVIX_LEGACY(Dilation)},
    {30, "ThresWindow", kThres, "ThresWin", 1, 1, 0, kInner, false, false, RAVIX_LEGACY(ThresWindow)},
    {31, "SobelAngle", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(SobelAngle)},
    {32, "SemiKante", nullptr, nullptr, 0, 1, 1, kInner, false, false, RAVIX_LEGACY(SemiKante)},
    {33, "Marr-Hildreth", kEdges, "Marr-Hildreth", 6, 6, 6, {5, 5, 5, 5}, false, false, MarrHildrethReference, MarrHildreth},
    {34, "GaußH", kSmooth, "H-Gauss", 2, 0, 0, kInner, false, false, RAVIX_LEGACY(GaussH)},
    {35, "GaußV", kSmooth, "V-Gauss", 3, 2, 2, kInner, false, false, RAVIX_LEGACY(GaussV)},
    {36, "Prewitt", kEdges, "Prewitt", 5, 1, 1, kInner, false, false, RAVIX_LEGACY(Prewitt)},
    {37, "RegionGrow", nullptr, nullptr, 0, 0, 0, kAll, false, false, nullptr, nullptr},
    {38, "Hurst Operator", nullptr, nullptr, 0, 3, 3, {4, 4, 1, 1}, false, false, HurstOperatorReference, HurstOperator},
}};
#undef RAVIX_LEGACY

std::vector<TreeCategory> BuildTree() {
    std::vector<TreeCategory> tree;
    for (const char* name : kCategoryOrder) {
        TreeCategory category{name, {}};
        std::vector<const FilterRow*> members;
        for (const FilterRow& row : kRows)
            if (row.category && std::strcmp(row.category, name) == 0) members.push_back(&row);
        std::stable_sort(members.begin(), members.end(),
                         [](const FilterRow* a, const FilterRow* b) { return a->treePosition < b->treePosition; });
        for (const FilterRow* row : members) category.nodes.push_back({row->treeText, static_cast<int>(row->index)});
        tree.push_back(std::move(category));
    }
    return tree;
}

}  // namespace

std::span<const FilterRow> FilterRows() { return kRows; }

const FilterRow& CatalogueRow(unsigned index) { return kRows.at(index); }

const std::vector<TreeCategory>& FilterTree() {
    static const std::vector<TreeCategory> tree = BuildTree();
    return tree;
}

void RunPass(const FilterRow& row, Picture& picture, Picture& input, FilterScratch& scratch) {
    if (!row.fast) return;
    if (row.pointwise) return row.fast(picture, picture, scratch);
    input.CopyFrom(picture);
    row.fast(input, picture, scratch);
}

void DispatchFilter(Workspace& ws, unsigned index) {
    if (index >= kFilterCount) return;
    const FilterRow& row = kRows[index];
    if (!row.fast) return;
    // The workspace still holds fixed-size arrays: its picture is copied in and out.
    thread_local Picture picture(kWidth, kHeight), input;
    thread_local FilterScratch scratch;
    std::memcpy(picture.data(), ws.CurrentPicture.data(), kPixels);
    RunPass(row, picture, input, scratch);
    std::memcpy(ws.CurrentPicture.data(), picture.data(), kPixels);
}

std::string FilterName(long long index) {
    if (index < 0 || index >= static_cast<long long>(kFilterCount)) throw ListIndexError(index);
    return kRows[static_cast<std::size_t>(index)].listName;
}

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
