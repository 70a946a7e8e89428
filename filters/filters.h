// Every filter routine: one call is one pass over ws.CurrentPicture.
#pragma once

#include "filters/filter_api.h"
#include "workspace/workspace.h"

namespace ravix {

using WorkspaceRoutine = void (*)(Workspace&);

// Neighbourhood filters (neighbourhood.cpp)
void Blur(const Picture& in, Picture& out, FilterScratch& scratch);                     // 0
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
void ThresWindowReference(const Picture& in, Picture& out, FilterScratch& scratch);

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
void SobelX(Workspace& ws);          // 24
void SobelY(Workspace& ws);          // 25
void SobelMagnitude(Workspace& ws);  // 26
void Erosion(Workspace& ws);         // 28
void Dilation(Workspace& ws);        // 29
void SobelAngle(Workspace& ws);      // 31
void SemiKante(Workspace& ws);       // 32
void Prewitt(Workspace& ws);         // 36

// Gaussian smoothing (gauss.cpp)
void Gaussfilter(Workspace& ws);  // 23 "Gaußfilter"
void GaussH(Workspace& ws);       // 34 "GaußH"
void GaussV(Workspace& ws);       // 35 "GaußV"

// Marr-Hildreth (marr_hildreth.cpp)
void MarrHildreth(Workspace& ws);  // 33

// Hurst operator (hurst.cpp)
void HurstOperator(Workspace& ws);  // 38

}  // namespace ravix
