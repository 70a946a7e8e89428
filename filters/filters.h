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
void GradientMapH(const Picture& in, Picture& out, FilterScratch& scratch);  // 9
void GradientMapHReference(const Picture& in, Picture& out, FilterScratch& scratch);
void GradientMapV(const Picture& in, Picture& out, FilterScratch& scratch);  // 10
void GradientMapVReference(const Picture& in, Picture& out, FilterScratch& scratch);
void GradientMixed(const Picture& in, Picture& out, FilterScratch& scratch);  // 11
void GradientMixedReference(const Picture& in, Picture& out, FilterScratch& scratch);
void ReliefH(const Picture& in, Picture& out, FilterScratch& scratch);  // 12
void ReliefHReference(const Picture& in, Picture& out, FilterScratch& scratch);
void ReliefV(const Picture& in, Picture& out, FilterScratch& scratch);  // 13
void ReliefVReference(const Picture& in, Picture& out, FilterScratch& scratch);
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
void GaussfilterReference(const Picture& in, Picture& out, FilterScratch& scratch);
void GaussH(const Picture& in, Picture& out, FilterScratch& scratch);       // 34 "GaußH"
void GaussHReference(const Picture& in, Picture& out, FilterScratch& scratch);
void GaussV(const Picture& in, Picture& out, FilterScratch& scratch);       // 35 "GaußV"
void GaussVReference(const Picture& in, Picture& out, FilterScratch& scratch);

// Marr-Hildreth (marr_hildreth.cpp)
void MarrHildreth(Workspace& ws);  // 33

// Hurst operator (hurst.cpp)
void HurstOperator(Workspace& ws);  // 38

}  // namespace ravix
