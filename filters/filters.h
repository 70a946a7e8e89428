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
void FaltenV(Workspace& ws);       // 16
void FaltenM(Workspace& ws);       // 17
void FaltenMed1(Workspace& ws);    // 18
void FaltenMed2(Workspace& ws);    // 19
void FaltenMedM(Workspace& ws);    // 20
void FaltenAllDir(Workspace& ws);  // 22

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
