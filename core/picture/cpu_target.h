// Which instruction set the vectorised code runs with: the portable build,
// or the copies compiled for AVX2 (x86-64-v3) or AVX-512 (x86-64-v4) when
// the CPU has them. The filters' row tables, the byte tables and the
// histogram's bars each have a copy per build (target_ns.h) and follow it.
// Every target gives the same bytes; only the speed differs.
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
// names another available one (a name this CPU or build lacks is refused
// with a setting warning, see setting_warnings.h, and the widest is used).
CpuTarget ActiveCpuTarget();
// False, and nothing changes, when the target is not available.
bool SetCpuTarget(CpuTarget target);

// Of one routine's copies in the namespaces base, avx2 and avx512, the one
// built for `target` (a native build has only base).
template <class T>
T CopyFor(CpuTarget target, T base, T avx2, T avx512) {
    if (target == CpuTarget::Avx2) return avx2;
    if (target == CpuTarget::Avx512) return avx512;
    return base;
}

}  // namespace ravix

// Declares `decl` in the namespace of every copy this build holds, for the
// entry point that chooses among them (after the file's own copy has opened
// its inline namespace); RAVIX_ACTIVE_COPY(name) is the active target's
// copy. For the core's own sources: RAVIX_CPU_TARGETS is its private
// definition.
#ifdef RAVIX_CPU_TARGETS
#define RAVIX_DECLARE_COPIES(...)                \
    namespace ravix::base { __VA_ARGS__ }        \
    namespace ravix::avx2 { __VA_ARGS__ }        \
    namespace ravix::avx512 { __VA_ARGS__ }
#define RAVIX_COPY_FOR(target, name) \
    ::ravix::CopyFor(target, &::ravix::base::name, &::ravix::avx2::name, &::ravix::avx512::name)
#else
#define RAVIX_DECLARE_COPIES(...) namespace ravix::base { __VA_ARGS__ }
#define RAVIX_COPY_FOR(target, name) ::ravix::CopyFor(target, &::ravix::base::name, &::ravix::base::name, &::ravix::base::name)
#endif
#define RAVIX_ACTIVE_COPY(name) RAVIX_COPY_FOR(::ravix::ActiveCpuTarget(), name)
