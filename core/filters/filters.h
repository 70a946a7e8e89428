// Every filter routine: one call is one pass from a picture to a picture of the same size.
#pragma once

#include "core/filters/target_ns.h"

#include <cstdint>

#include "core/filters/filter_api.h"
#include "core/picture/rounding.h"

namespace ravix::inline RAVIX_TARGET_NS {


// Neighbourhood filters (neighbourhood.cpp)
void Blur(const Picture& in, Picture& out, FilterScratch& scratch);                     // 0
// In the Gauss, gradient, Hurst and Marr-Hildreth sources the Reference twins are compiled only
// where RAVIX_BASELINE_COPY is defined, so a target copy built without it has these declarations
// but no definitions to link against.
void BlurReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Laplace(const Picture& in, Picture& out, FilterScratch& scratch);                  // 1
void LaplaceReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Hextract(const Picture& in, Picture& out, FilterScratch& scratch);                 // 2
void HextractReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Vextract(const Picture& in, Picture& out, FilterScratch& scratch);                 // 3
void VextractReference(const Picture& in, Picture& out, FilterScratch& scratch);
void HexVex(const Picture& in, Picture& out, FilterScratch& scratch);                   // 4  "Hex&Vex"
void HexVexReference(const Picture& in, Picture& out, FilterScratch& scratch);
void MyKantenFinder(const Picture& in, Picture& out, FilterScratch& scratch);           // 7
void MyKantenFinderReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Point operations (point_ops.cpp); all but ThresWindow may run with in == out.
void Lighten(const Picture& in, Picture& out, FilterScratch& scratch);              // 5
void LightenReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Darken(const Picture& in, Picture& out, FilterScratch& scratch);               // 6
void DarkenReference(const Picture& in, Picture& out, FilterScratch& scratch);
void KesAlg(const Picture& in, Picture& out, FilterScratch& scratch);               // 8
void KesAlgReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Threshold(const Picture& in, Picture& out, FilterScratch& scratch);            // 21
void ThresholdReference(const Picture& in, Picture& out, FilterScratch& scratch);
void KontrastPP(const Picture& in, Picture& out, FilterScratch& scratch);           // 27 "Kontrast++"
void KontrastPPReference(const Picture& in, Picture& out, FilterScratch& scratch);
void ThresWindow(const Picture& in, Picture& out, FilterScratch& scratch);          // 30
// KesAlg's level map from the level counts of the whole picture, and the
// passes of Threshold and Kontrast++ over a run of bytes given the lowest and
// highest level of the whole picture (src may be dst): the statistics can be
// gathered in parts and the pass run in parts.
void KesAlgLevels(const std::uint32_t (&counts)[256], std::uint8_t (&map)[256]);
// When src is dst, min and max must be complete before the first part runs, because each pass
// overwrites the levels they are gathered from.
void ThresholdSpan(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max);
void KontrastPPSpan(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, int min, int max);
void ThresWindowReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Gradient maps and reliefs (gradient_relief.cpp)
void GradientMapH(const Picture& in, Picture& out, FilterScratch& scratch);  // 9
// Gives 255 - |a - b| against the pixel three columns right: 100 beside 130 gives 225. Columns
// W-3..W-1 are never written here, while GradientMapH restores them from in on all rows but the
// last, so out must start as a copy of in for both to agree.
void GradientMapHReference(const Picture& in, Picture& out, FilterScratch& scratch);
// The partner lies three rows below, so rows H-3..H-1 have none and keep whatever out held before
// the call.
void GradientMapV(const Picture& in, Picture& out, FilterScratch& scratch);  // 10
void GradientMapVReference(const Picture& in, Picture& out, FilterScratch& scratch);
// Takes the larger of the horizontal and vertical values in one sweep, without using scratch.
// Where only one partner exists the cases differ: the last three columns take the vertical value
// alone, but in the last three rows the pixel's own level competes with the horizontal value.
void GradientMixed(const Picture& in, Picture& out, FilterScratch& scratch);  // 11
// Uses scratch slot 1 for the horizontal values, and compares them with out even in the last three
// rows, which the vertical step leaves alone. Out must therefore hold in's levels there
// beforehand.
void GradientMixedReference(const Picture& in, Picture& out, FilterScratch& scratch);
// Stores right neighbour - pixel + 128, so flat areas become 128 and a step from 100 to 110 gives
// 138.
void ReliefH(const Picture& in, Picture& out, FilterScratch& scratch);  // 12
void ReliefHReference(const Picture& in, Picture& out, FilterScratch& scratch);
void ReliefV(const Picture& in, Picture& out, FilterScratch& scratch);  // 13
void ReliefVReference(const Picture& in, Picture& out, FilterScratch& scratch);
// The larger relief wins: pixel 100 with 90 to its right and 120 below gives max(118, 148) = 148.
void ReliefMixed(const Picture& in, Picture& out, FilterScratch& scratch);  // 14
void ReliefMixedReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Four-by-four convolutions (falten.cpp)
void FaltenH(const Picture& in, Picture& out, FilterScratch& scratch);  // 15
void FaltenHReference(const Picture& in, Picture& out, FilterScratch& scratch);
void FaltenV(const Picture& in, Picture& out, FilterScratch& scratch);  // 16
void FaltenVReference(const Picture& in, Picture& out, FilterScratch& scratch);
void FaltenM(const Picture& in, Picture& out, FilterScratch& scratch);  // 17
void FaltenMReference(const Picture& in, Picture& out, FilterScratch& scratch);
void FaltenMed1(const Picture& in, Picture& out, FilterScratch& scratch);  // 18
void FaltenMed1Reference(const Picture& in, Picture& out, FilterScratch& scratch);
void FaltenMed2(const Picture& in, Picture& out, FilterScratch& scratch);  // 19
void FaltenMed2Reference(const Picture& in, Picture& out, FilterScratch& scratch);
void FaltenMedM(const Picture& in, Picture& out, FilterScratch& scratch);  // 20
void FaltenMedMReference(const Picture& in, Picture& out, FilterScratch& scratch);
void FaltenAllDir(const Picture& in, Picture& out, FilterScratch& scratch);  // 22
void FaltenAllDirReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Three-by-three masks (masks3x3.cpp)
void SobelX(const Picture& in, Picture& out, FilterScratch& scratch);                   // 24
void SobelXReference(const Picture& in, Picture& out, FilterScratch& scratch);
void SobelY(const Picture& in, Picture& out, FilterScratch& scratch);                   // 25
void SobelYReference(const Picture& in, Picture& out, FilterScratch& scratch);
void SobelMagnitude(const Picture& in, Picture& out, FilterScratch& scratch);           // 26
void SobelMagnitudeReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Erosion(const Picture& in, Picture& out, FilterScratch& scratch);                  // 28
void ErosionReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Dilation(const Picture& in, Picture& out, FilterScratch& scratch);                 // 29
void DilationReference(const Picture& in, Picture& out, FilterScratch& scratch);
void SobelAngle(const Picture& in, Picture& out, FilterScratch& scratch);               // 31
void SobelAngleReference(const Picture& in, Picture& out, FilterScratch& scratch);
void SemiKante(const Picture& in, Picture& out, FilterScratch& scratch);                // 32 (scratch slot 0)
void SemiKanteReference(const Picture& in, Picture& out, FilterScratch& scratch);
void Prewitt(const Picture& in, Picture& out, FilterScratch& scratch);                  // 36
void PrewittReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Gaussian smoothing (gauss.cpp)
void Gaussfilter(const Picture& in, Picture& out, FilterScratch& scratch);  // 23 "Gaußfilter"
// The mask weights add up to 58, and 58 * 0.017 is 0.986, so flat areas darken slightly: 100
// becomes 99 and 255 becomes 251. Ties go to the even level: a sum of 500 gives 8.5, stored as 8,
// and 1500 gives 25.5, stored as 26.
void GaussfilterReference(const Picture& in, Picture& out, FilterScratch& scratch);
// Dividing by the full tap sum keeps flat areas unchanged. The division truncates: a lone 255 on
// black spreads to 21, 53, 106, 53, 21.
void GaussH(const Picture& in, Picture& out, FilterScratch& scratch);       // 34 "GaußH"
void GaussHReference(const Picture& in, Picture& out, FilterScratch& scratch);
// Applies GaussH's taps down the column. Out must be a separate picture, since later rows still
// read the two input rows above them.
void GaussV(const Picture& in, Picture& out, FilterScratch& scratch);       // 35 "GaußV"
void GaussVReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Marr-Hildreth (marr_hildreth.cpp)
void MarrHildreth(const Picture& in, Picture& out, FilterScratch& scratch);  // 33
// Stores a full plane of 32-bit responses in scratch slot 1, where MarrHildreth rolls just three
// rows through the same slot. Both write only 0 or 255 and leave a five-pixel border of out
// untouched. A response of -11 beside one of 11 is marked on both pixels; -10 beside 11 is not.
void MarrHildrethReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Hurst operator (hurst.cpp)
void HurstOperator(const Picture& in, Picture& out, FilterScratch& scratch);  // 38
// The result is never positive, as each class weighs at most 53 against the 237 subtracted, and
// only its low byte is kept. If class 2 alone varies, with range 10, the value is -237, stored as
// 19. Summation order must match HurstOperator's, because double rounding can change the stored
// byte.
void HurstOperatorReference(const Picture& in, Picture& out, FilterScratch& scratch);

}  // namespace ravix::RAVIX_TARGET_NS
