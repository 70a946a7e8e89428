// A filter's routines by its list name, from the active target's row, for
// the family tests that run one routine directly.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "core/engine/catalogue.h"

namespace ravix::test {

inline const FilterRow& RowNamed(std::string_view listName) {
    const auto index = FilterIndexFromText(listName);
    if (!index) throw std::invalid_argument("no filter named " + std::string(listName));
    return CatalogueRow(*index);
}

// The tuned routine and the plain reference.
inline FilterRoutine Fast(std::string_view listName) { return RowNamed(listName).fast; }
inline FilterRoutine Reference(std::string_view listName) { return RowNamed(listName).reference; }

}  // namespace ravix::test
