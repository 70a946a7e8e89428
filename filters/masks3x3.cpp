#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void SobelX(Workspace&) {}
void SobelY(Workspace&) {}
void SobelMagnitude(Workspace&) {}
void Erosion(Workspace&) {}
void Dilation(Workspace&) {}
void SobelAngle(Workspace&) {}
void SemiKante(Workspace&) {}
void Prewitt(Workspace&) {}

}  // namespace ravix
