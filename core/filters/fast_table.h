// One table of tuned routines per instruction-set build of the filters.
#pragma once

#include <cstddef>
#include <span>

#include "core/filters/filter_api.h"
#include "core/filters/target_ns.h"

namespace ravix {

inline constexpr std::size_t kFastRoutineCount = 39;  // one per filter index

}  // namespace ravix

namespace ravix::inline RAVIX_TARGET_NS {

// Indexed by filter index.
std::span<const FilterRoutine> FastRoutines();

}  // namespace ravix::RAVIX_TARGET_NS

// The other builds, declared by name for the catalogue that chooses among them.
namespace ravix::avx2 {
std::span<const FilterRoutine> FastRoutines();
}
namespace ravix::avx512 {
std::span<const FilterRoutine> FastRoutines();
}
