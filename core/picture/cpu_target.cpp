#include "core/picture/cpu_target.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "core/picture/setting_warnings.h"

namespace ravix {
namespace {

// Order matters: AvailableCpuTargets keeps it, and Widest takes the last entry as the widest.
constexpr CpuTarget kAll[] = {CpuTarget::Baseline, CpuTarget::Avx2, CpuTarget::Avx512, CpuTarget::Native};

bool Built(CpuTarget t) {
#ifdef RAVIX_CPU_TARGETS
    // The per-level copies and the native build exclude each other, so a binary has either the
    // three named levels or native alone.
    return t != CpuTarget::Native;
#else
    return t == CpuTarget::Native;
#endif
}

bool Runs(CpuTarget t) {
#if !defined(__x86_64__) && !defined(__i386__)
    // Elsewhere (WebAssembly) only the one build there is.
    return Built(t);
#else
    __builtin_cpu_init();
    switch (t) {
#if defined(__clang__)
        // clang 14 knows only single features; these are the levels' vector parts.
        case CpuTarget::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi2");
        case CpuTarget::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
#else
        case CpuTarget::Avx2: return __builtin_cpu_supports("x86-64-v3");
        case CpuTarget::Avx512: return __builtin_cpu_supports("x86-64-v4");
#endif
        default: return true;
    }
#endif
}

// The list is never empty, so back() is valid: Runs accepts Baseline and Native on any CPU, and
// one of them is built.
CpuTarget Widest() { return AvailableCpuTargets().back(); }

CpuTarget FromEnvironment() {
    const char* wanted = std::getenv("RAVIX_CPU");
    if (!wanted || !*wanted) return Widest();
    const std::optional<CpuTarget> t = CpuTargetFromName(wanted);
    if (!t) {
        KeepSettingWarning(std::string("RAVIX_CPU=") + wanted +
                           " is not one of baseline, avx2, avx512, native; using " + CpuTargetName(Widest()));
        return Widest();
    }
    if (!Built(*t) || !Runs(*t)) {
        KeepSettingWarning(std::string("RAVIX_CPU=") + wanted + " is not available (" +
                           (Built(*t) ? "this CPU lacks it" : "not in this build") + "); using " +
                           CpuTargetName(Widest()));
        return Widest();
    }
    return *t;
}

std::atomic<CpuTarget>& Active() {
    // Initialised once, even with several threads calling; a later change to RAVIX_CPU has no
    // effect.
    static std::atomic<CpuTarget> active{FromEnvironment()};
    return active;
}

}  // namespace

const char* CpuTargetName(CpuTarget target) {
    switch (target) {
        case CpuTarget::Baseline: return "baseline";
        case CpuTarget::Avx2: return "avx2";
        case CpuTarget::Avx512: return "avx512";
        case CpuTarget::Native: return "native";
    }
    return "?";
}

std::optional<CpuTarget> CpuTargetFromName(std::string_view name) {
    for (CpuTarget t : kAll)
        if (name == CpuTargetName(t)) return t;
    return std::nullopt;
}

std::vector<CpuTarget> AvailableCpuTargets() {
    std::vector<CpuTarget> targets;
    for (CpuTarget t : kAll)
        if (Built(t) && Runs(t)) targets.push_back(t);
    return targets;
}

CpuTarget ActiveCpuTarget() { return Active().load(std::memory_order_relaxed); }

bool SetCpuTarget(CpuTarget target) {
    if (!Built(target) || !Runs(target)) return false;
    Active().store(target, std::memory_order_relaxed);
    return true;
}

}  // namespace ravix
