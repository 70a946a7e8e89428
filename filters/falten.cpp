#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void FaltenH(Workspace&) {}
void FaltenV(Workspace&) {}
void FaltenM(Workspace&) {}
void FaltenMed1(Workspace&) {}
void FaltenMed2(Workspace&) {}
void FaltenMedM(Workspace&) {}
void FaltenAllDir(Workspace&) {}

}  // namespace ravix
