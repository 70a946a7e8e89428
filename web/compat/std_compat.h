// What this emscripten's C and C++ libraries lack, given to every file of the
// WebAssembly build (-include): std::bit_cast from the compiler's builtin, and
// glibc's strerrordesc_np (web/posix_web.cpp).
#pragma once

#include <bit>
#include <type_traits>

extern "C" const char* strerrordesc_np(int err);

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
