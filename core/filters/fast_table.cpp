// The tuned routine of every filter index as this build of the filters has
// them (nullptr where the catalogue runs nothing); the catalogue picks the
// table of the instruction set it runs on.
#include "core/filters/fast_table.h"

#include "core/filters/filters.h"

namespace ravix::inline RAVIX_TARGET_NS {

std::span<const FilterRoutine> FastRoutines() {
    static constexpr FilterRoutine kTable[] = {
        Blur,         Laplace,      Hextract,     Vextract,       HexVex,       Lighten,       Darken,
        MyKantenFinder, KesAlg,     GradientMapH, GradientMapV,   GradientMixed, ReliefH,      ReliefV,
        ReliefMixed,  FaltenH,      FaltenV,      FaltenM,        FaltenMed1,   FaltenMed2,    FaltenMedM,
        Threshold,    FaltenAllDir, Gaussfilter,  SobelX,         SobelY,       SobelMagnitude, KontrastPP,
        Erosion,      Dilation,     ThresWindow,  SobelAngle,     SemiKante,    MarrHildreth,  GaussH,
        GaussV,       Prewitt,      nullptr,      HurstOperator,
    };
    static_assert(std::size(kTable) == kFastRoutineCount);
    return kTable;
}

}  // namespace ravix::RAVIX_TARGET_NS
