#include "core/workbench/document.h"

#include "core/engine/catalogue.h"
#include "core/engine/steps.h"

namespace ravix {

void DispatchFilter(Document& document, unsigned index) {
    if (index < kFilterCount)
        RunPass(CatalogueRow(index), document.CurrentPicture, document.Buffers.input, document.Buffers.scratch);
}

}  // namespace ravix
