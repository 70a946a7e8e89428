#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/files/library_formats.h"
#include "core/files/picture_format_error.h"

namespace ravix {
namespace {

#ifndef RAVIX_FORMATS_BUILT_IN
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return path && ::realpath(path, resolved) ? std::string(resolved) : std::string();
}

// Where the module may be: beside the installed program or Python module
// (the relative paths come from the install layout), then in the build tree.
std::vector<std::string> ModuleCandidates() {
    std::vector<std::string> folders;
    Dl_info info{};
    // The object holding this code: the program, or the Python module.
    if (::dladdr(reinterpret_cast<void*>(&FormatsModule), &info) && info.dli_fname) {
        const std::string self = RealPath(info.dli_fname);
        if (!self.empty()) folders.push_back(FolderOf(self));
    }
    const std::string program = RealPath("/proc/self/exe");
    if (!program.empty() && (folders.empty() || folders.front() != FolderOf(program)))
        folders.push_back(FolderOf(program));
    std::vector<std::string> candidates;
    for (const std::string& folder : folders) {
        candidates.push_back(folder + "/" RAVIX_FORMATS_MODULE_FROM_PROGRAM "/" RAVIX_FORMATS_MODULE_NAME);
#ifdef RAVIX_FORMATS_MODULE_FROM_PYTHON
        candidates.push_back(folder + "/" RAVIX_FORMATS_MODULE_FROM_PYTHON "/" RAVIX_FORMATS_MODULE_NAME);
#endif
    }
    candidates.push_back(RAVIX_FORMATS_MODULE_BUILD_PATH);
    return candidates;
}

struct Loaded {
    const LibraryFormats* codec = nullptr;
    std::string problem;
};

Loaded LoadModule() {
    Loaded loaded;
    for (const std::string& path : ModuleCandidates()) {
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // A module that is there but cannot be loaded says why; a
            // missing one is only the next candidate.
            if (::access(path.c_str(), F_OK) == 0 && loaded.problem.empty()) loaded.problem = ::dlerror();
            continue;
        }
        auto entry = reinterpret_cast<const LibraryFormats* (*)()>(::dlsym(handle, "ravix_library_formats_v3"));
        if (entry) {
            loaded.codec = entry();
            return loaded;  // kept loaded for the life of the process
        }
        if (loaded.problem.empty()) loaded.problem = path + " is a module of another build";
        ::dlclose(handle);
    }
    if (loaded.problem.empty()) loaded.problem = RAVIX_FORMATS_MODULE_NAME " was not found next to the program";
    return loaded;
}
#endif

}  // namespace

const LibraryFormats& FormatsModule() {
#ifdef RAVIX_FORMATS_BUILT_IN
    return *ravix_library_formats_v3();
#else
    static const Loaded loaded = LoadModule();
    if (!loaded.codec) throw PictureFormatError("the picture library module cannot be loaded: " + loaded.problem);
    return *loaded.codec;
#endif
}

}  // namespace ravix
