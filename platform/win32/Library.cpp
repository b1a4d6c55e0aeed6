/*
 * Finds, opens and closes shared libraries. OpenLibrary asks for the executable's folder, turns it
 * and the library folder into a list of paths, and returns the first that loads; the handle then
 * serves LibrarySymbol until CloseLibrary.
 */
#include "win32/Library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

std::vector<std::string> LibraryCandidates(std::string_view name, const std::string& exeDir,
                                           const std::string& libDir) {
    if (name.empty()) return {};
    if (name.find('/') != std::string_view::npos) return {std::string(name)};
    // With exeDir "/usr/bin", libDir "lib/ostrelle" and name "a.so" the list is "/usr/bin/a.so",
    // then "/usr/bin/../lib/ostrelle/a.so".
    std::vector<std::string> paths;
    if (!exeDir.empty()) paths.push_back(exeDir + "/" + std::string(name));
    if (libDir.empty()) return paths;
    if (libDir.front() == '/')
        paths.push_back(libDir + "/" + std::string(name));
    else if (!exeDir.empty())
        // The install's own folder, found from the executable's, so that an install works
        // under whatever prefix it was put.
        paths.push_back(exeDir + "/../" + libDir + "/" + std::string(name));
    return paths;
}

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    // readlink writes no terminating zero, so the length has to come from n.
    std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

HMODULE OpenLibrary(const char* name, const std::string& libDir) {
    if (!name) return nullptr;
    for (const std::string& path : LibraryCandidates(name, ExecutableDirectory(), libDir)) {
        if (access(path.c_str(), R_OK) != 0) continue;
        // RTLD_NOW makes an unresolved function fail here, where the next candidate can still be
        // tried, and not at its first call.
        if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    }
    return nullptr;
}

FARPROC LibrarySymbol(HMODULE module, const char* name) {
    if (!module || !name) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL CloseLibrary(HMODULE module) {
    if (!module) return FALSE;
    return dlclose(module) == 0 ? TRUE : FALSE;
}
