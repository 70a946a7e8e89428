#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void Gaussfilter(Workspace&) {}
void GaussH(Workspace&) {}
void GaussV(Workspace&) {}

}  // namespace ravix
