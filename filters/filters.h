// Every filter routine: one call is one pass over ws.CurrentPicture.
#pragma once

#include "filters/filter_api.h"
#include "workspace/workspace.h"

namespace ravix {

using WorkspaceRoutine = void (*)(Workspace&);

// Neighbourhood filters (neighbourhood.cpp)
void Blur(Workspace& ws);            // 0
void Laplace(Workspace& ws);         // 1
void Hextract(Workspace& ws);        // 2
void Vextract(Workspace& ws);        // 3
void HexVex(Workspace& ws);          // 4  "Hex&Vex"
void MyKantenFinder(Workspace& ws);  // 7

// Point operations (point_ops.cpp)
void Lighten(Workspace& ws);      // 5
void Darken(Workspace& ws);       // 6
void KesAlg(Workspace& ws);       // 8
void Threshold(Workspace& ws);    // 21
void KontrastPP(Workspace& ws);   // 27 "Kontrast++"
void ThresWindow(Workspace& ws);  // 30

// Gradient maps and reliefs (gradient_relief.cpp)
void GradientMapH(Workspace& ws);   // 9
void GradientMapV(Workspace& ws);   // 10
void GradientMixed(Workspace& ws);  // 11
void ReliefH(Workspace& ws);        // 12
void ReliefV(Workspace& ws);        // 13
void ReliefMixed(Workspace& ws);    // 14

// Four-by-four convolutions (falten.cpp)
void FaltenH(Workspace& ws);       // 15
// Two pixels minus the two below them, as an absolute value modulo 256: a brightness step of 200
// gives 400 and is stored as 144, so a stronger edge can come out darker.
void FaltenV(Workspace& ws);       // 16
void FaltenM(Workspace& ws);       // 17
void FaltenMed1(Workspace& ws);    // 18
void FaltenMed2(Workspace& ws);    // 19
void FaltenMedM(Workspace& ws);    // 20
// Each of the four kernels has weights summing to zero, so a flat area gives 0 whatever its grey
// level.
void FaltenAllDir(Workspace& ws);  // 22

// Three-by-three masks (masks3x3.cpp)
void SobelX(Workspace& ws);          // 24
// Negative responses clamp to 0, so only edges whose left side is brighter show up.
void SobelY(Workspace& ws);          // 25
void SobelMagnitude(Workspace& ws);  // 26
void Erosion(Workspace& ws);         // 28
void Dilation(Workspace& ws);        // 29
// Equal non-zero responses give the quotient 1, whose arctangent 0.785 rounds to 1; negative
// quotients end at 0.
void SobelAngle(Workspace& ws);      // 31
// Copies the picture before calling SobelMagnitude, which overwrites CurrentPicture; a magnitude
// of 155 keeps the old pixel, 156 turns it white.
void SemiKante(Workspace& ws);       // 32
// With centre weight 1, a straight step of 50 between rows gives 150, where SobelMagnitude gives
// 200.
void Prewitt(Workspace& ws);         // 36

// Gaussian smoothing (gauss.cpp)
void Gaussfilter(Workspace& ws);  // 23 "Gaußfilter"
void GaussH(Workspace& ws);       // 34 "GaußH"
// Run after GaussH, it smooths that pass's already truncated output, so the fractions are dropped
// twice.
void GaussV(Workspace& ws);       // 35 "GaußV"

// Marr-Hildreth (marr_hildreth.cpp)
void MarrHildreth(const Picture& in, Picture& out, FilterScratch& scratch);  // 33
void MarrHildrethReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Hurst operator (hurst.cpp)
void HurstOperator(const Picture& in, Picture& out, FilterScratch& scratch);  // 38
void HurstOperatorReference(const Picture& in, Picture& out, FilterScratch& scratch);

}  // namespace ravix
