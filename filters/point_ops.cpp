#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void Lighten(Workspace&) {}
void Darken(Workspace&) {}
void KesAlg(Workspace&) {}
void Threshold(Workspace&) {}
void KontrastPP(Workspace&) {}
void ThresWindow(Workspace&) {}

}  // namespace ravix
