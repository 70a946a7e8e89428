#include "filters/filters.h"

namespace ravix {

// NOT YET IMPLEMENTED: placeholders so the catalogue links.
void HurstOperator(Workspace&) {}

}  // namespace ravix
