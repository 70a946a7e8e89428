#include "runner/catalogue.h"

#include <array>
#include <charconv>

#include "workspace/io_error.h"

namespace ravix {
namespace {

constexpr const char* kSmooth = "Smoothing";
constexpr const char* kEdges = "Kantenextraktion";
constexpr const char* kThres = "Thresholding";
constexpr const char* kOther = "Sonstiges";

const std::array<FilterInfo, kFilterCount> kCatalogue = {{
    {"Blur", kSmooth, "Normal Blur", Blur},
    {"Laplace", kEdges, "Laplace", Laplace},
    {"Hextract", nullptr, nullptr, Hextract},
    {"Vextract", nullptr, nullptr, Vextract},
    {"Hex&Vex", kEdges, "Hex&Vex", HexVex},
    {"Lighten", kOther, "Lighten", Lighten},
    {"Darken", kOther, "Darken", Darken},
    {"MyKantenFinder", nullptr, nullptr, MyKantenFinder},
    {"KesAlg", kOther, "KesAlg", KesAlg},
    {"GradientMapH", nullptr, nullptr, GradientMapH},
    {"GradientMapV", nullptr, nullptr, GradientMapV},
    {"GradientMixed", nullptr, nullptr, GradientMixed},
    {"ReliefH", kOther, "H-Relief", ReliefH},
    {"ReliefV", kOther, "V-Relief", ReliefV},
    {"ReliefMixed", kOther, "HVM-Relief", ReliefMixed},
    {"FaltenH", nullptr, nullptr, FaltenH},
    {"FaltenV", nullptr, nullptr, FaltenV},
    {"FaltenM", nullptr, nullptr, FaltenM},
    {"FaltenMed1", nullptr, nullptr, FaltenMed1},
    {"FaltenMed2", nullptr, nullptr, FaltenMed2},
    {"FaltenMedM", nullptr, nullptr, FaltenMedM},
    {"Threshold", kThres, "Thresholding", Threshold},
    {"FaltenAllDir", nullptr, nullptr, FaltenAllDir},
    {"Gaußfilter", kSmooth, "Gaussian Blur", Gaussfilter},
    {"SobelX", kEdges, "Sobel X", SobelX},
    {"SobelY", kEdges, "Sobel Y", SobelY},
    {"SobelMagnitude", kEdges, "Sobel", SobelMagnitude},
    {"Kontrast++", kOther, "Kontrast", KontrastPP},
    {"Erosion", kOther, "Erosion", Erosion},
    {"Dilation", kOther, "Dilation", Dilation},
    {"ThresWindow", kThres, "ThresWin", ThresWindow},
    {"SobelAngle", nullptr, nullptr, SobelAngle},
    {"SemiKante", nullptr, nullptr, SemiKante},
    {"Marr-Hildreth", kEdges, "Marr-Hildreth", MarrHildreth},
    {"GaußH", kSmooth, "H-Gauss", GaussH},
    {"GaußV", kSmooth, "V-Gauss", GaussV},
    {"Prewitt", kEdges, "Prewitt", Prewitt},
    {"RegionGrow", nullptr, nullptr, nullptr},
    {"Hurst Operator", nullptr, nullptr, HurstOperator},
}};

const TreeNode kSmoothNodes[] = {{"Normal Blur", 0}, {"Gaussian Blur", 23}, {"H-Gauss", 34}, {"V-Gauss", 35}};
const TreeNode kEdgeNodes[] = {{"Laplace", 1}, {"Hex&Vex", 4},   {"Sobel X", 24},      {"Sobel Y", 25},
                               {"Sobel", 26},  {"Prewitt", 36}, {"Marr-Hildreth", 33}};
const TreeNode kThresNodes[] = {{"Thresholding", 21}, {"ThresWin", 30}};
const TreeNode kOtherNodes[] = {{"Lighten", 5},  {"Darken", 6},   {"KesAlg", 8},
                                {"Erosion", 28}, {"Dilation", 29}, {"Kontrast", 27},
                                {"H-Relief", 12}, {"V-Relief", 13}, {"HVM-Relief", 14}};

const TreeCategory kCategories[kTreeCategoryCount] = {
    {kSmooth, kSmoothNodes, 4},
    {kEdges, kEdgeNodes, 7},
    {kThres, kThresNodes, 2},
    {kOther, kOtherNodes, 9},
};

}  // namespace

const FilterInfo& CatalogueEntry(unsigned index) { return kCatalogue.at(index); }

const TreeCategory* TreeCategories() { return kCategories; }

void DispatchFilter(Workspace& ws, unsigned index) {
    if (index >= kFilterCount) return;
    if (FilterRoutine r = kCatalogue[index].routine) r(ws);
}

std::string FilterName(long long index) {
    if (index < 0 || index >= static_cast<long long>(kFilterCount)) throw ListIndexError(index);
    return kCatalogue[static_cast<std::size_t>(index)].listName;
}

std::optional<unsigned> FilterIndexFromText(std::string_view text) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty()) {
        if (value < kFilterCount) return value;
        return std::nullopt;
    }
    for (unsigned i = 0; i < kFilterCount; ++i)
        if (text == kCatalogue[i].listName) return i;
    return std::nullopt;
}

}  // namespace ravix
