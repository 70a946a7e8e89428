#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/files/library_formats.h"
#include "core/files/picture_format_error.h"

#ifndef RAVIX_FORMATS_BUILT_IN
// Defined, as the module's folder relative to the library's own file, only
// by the shared library libravix (lib/formats_place.cpp); elsewhere its
// address is null. Hidden, so no other object of the process can supply it.
extern "C" [[gnu::weak, gnu::visibility("hidden")]] const char ravix_formats_module_from_library[];
#endif

namespace ravix {
namespace {

#ifndef RAVIX_FORMATS_BUILT_IN
// The module's path beside `self`, whose links are resolved already: ".." of
// a real folder is its parent, so the path can be shortened by its spelling.
std::string Beside(const std::string& self, const char* relative) {
    if (self.empty()) return self;
    const std::filesystem::path path = std::filesystem::path(self).parent_path() / relative / RAVIX_FORMATS_MODULE_NAME;
    return path.lexically_normal().string();
}

std::string RealPath(const std::string& path, std::string& problem) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    problem = path + ": " + std::strerror(errno);
    return {};
}

// The shared object `holder` as the file the loader found it in (absolute,
// as it was then, so that a later change of the working folder cannot move
// it), its links followed.
std::string SharedObjectPath(link_map* holder, const char* what, std::string& problem) {
    char origin[PATH_MAX] = "";
    const char* name = holder->l_name ? std::strrchr(holder->l_name, '/') : nullptr;
    if (::dlinfo(holder, RTLD_DI_ORIGIN, origin) != 0 || !name) {
        problem = std::string("the folder of ") + what + " is unknown";
        return {};
    }
    return RealPath(std::string(origin) + name, problem);
}

// The one place the module may be, relative to the file that holds this
// code with its links followed: the program (told by the kernel, never by
// argv[0]), the library libravix or the Python module. The build tree has the install's layout,
// so no path of the building machine is ever compiled in: whoever could
// create that path would have their code run by every user.
std::string ModulePath(std::string& problem) {
    Dl_info info{};
    link_map* holder = nullptr;
    if (!::dladdr1(reinterpret_cast<void*>(&FormatsModule), &info, reinterpret_cast<void**>(&holder),
                   RTLD_DL_LINKMAP) ||
        !holder) {
        problem = "the file holding the program's code is unknown";
        return {};
    }
    void* program = ::dlopen(nullptr, RTLD_NOW);
    const bool inProgram = program == static_cast<void*>(holder);
    if (program) ::dlclose(program);
    if (inProgram) {
        return Beside(RealPath("/proc/self/exe", problem), RAVIX_FORMATS_MODULE_FROM_PROGRAM);
    }
    if (ravix_formats_module_from_library) {
        return Beside(SharedObjectPath(holder, "the library libravix", problem), ravix_formats_module_from_library);
    }
#ifdef RAVIX_FORMATS_MODULE_FROM_PYTHON
    return Beside(SharedObjectPath(holder, "the Python module", problem), RAVIX_FORMATS_MODULE_FROM_PYTHON);
#else
    problem = "the code is in a shared object that has no place for it";
    return {};
#endif
}

struct Loaded {
    const LibraryFormats* codec = nullptr;
    std::string problem;
};

// dlerror's text without the path it starts with, which the message names once.
std::string Reason(const std::string& path) {
    const char* error = ::dlerror();
    std::string reason = error ? error : "unknown error";
    if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
    return reason;
}

Loaded LoadModule() {
    Loaded loaded;
    std::string problem;
    const std::string path = ModulePath(problem);
    if (path.empty()) {
        loaded.problem = problem;
        return loaded;
    }
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.problem = path + ": " + Reason(path);
        return loaded;
    }
    auto entry = reinterpret_cast<const LibraryFormats* (*)()>(::dlsym(handle, "ravix_library_formats_v4"));
    if (!entry) {
        loaded.problem = path + ": " + Reason(path) + " (a module of another build?)";
        ::dlclose(handle);
        return loaded;
    }
    loaded.codec = entry();
    return loaded;  // kept loaded for the life of the process
}
#endif

}  // namespace

const LibraryFormats& FormatsModule() {
#ifdef RAVIX_FORMATS_BUILT_IN
    return *ravix_library_formats_v4();
#else
    static const Loaded loaded = LoadModule();
    if (!loaded.codec) throw PictureFormatError("the picture library module cannot be loaded: " + loaded.problem);
    return *loaded.codec;
#endif
}

}  // namespace ravix
