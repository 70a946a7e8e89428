#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void GradientMapH(Workspace&) {}
void GradientMapV(Workspace&) {}
void GradientMixed(Workspace&) {}
void ReliefH(Workspace&) {}
void ReliefV(Workspace&) {}
void ReliefMixed(Workspace&) {}

}  // namespace ravix
