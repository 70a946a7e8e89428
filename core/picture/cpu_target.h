// Which instruction set the vectorised code runs with: the portable build,
// or the copies compiled for AVX2 (x86-64-v3) or AVX-512 (x86-64-v4) when
// the CPU has them. The filters' copies (core/engine/catalogue.cpp) and the wider
// loops of the byte tables and the histogram follow it. Every target gives
// the same bytes; only the speed differs.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace ravix {

enum class CpuTarget { Baseline, Avx2, Avx512, Native };

// "baseline", "avx2", "avx512", "native" (a build tuned for its machine has only that one).
const char* CpuTargetName(CpuTarget target);
std::optional<CpuTarget> CpuTargetFromName(std::string_view name);

// The builds this binary holds that this CPU can run, narrowest first.
std::vector<CpuTarget> AvailableCpuTargets();

// The widest available build, unless the environment variable RAVIX_CPU
// names another available one (a name this CPU or build lacks is refused on
// stderr and the widest is used).
CpuTarget ActiveCpuTarget();
// False, and nothing changes, when the target is not available.
bool SetCpuTarget(CpuTarget target);

}  // namespace ravix
