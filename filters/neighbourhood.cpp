#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void Blur(Workspace&) {}
void Laplace(Workspace&) {}
void Hextract(Workspace&) {}
void Vextract(Workspace&) {}
void HexVex(Workspace&) {}
void MyKantenFinder(Workspace&) {}

}  // namespace ravix
