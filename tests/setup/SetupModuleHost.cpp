// Runs the setup module the way the program does in Setup mode: dlopen, look up the entry
// point, call it with our arguments and the embedded resources, and end with what it gives
// (101 and 102 when the module or its entry cannot be found).

#include "resources/Resources.h"
#include "setup/OstrelleSetup.h"

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
    void* module = ::dlopen(OSTRELLE_SETUP_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 101;
    }
    void* entry = ::dlsym(module, OstrelleRunSetupSymbol);
    if (entry == nullptr) {
        return 102;
    }
    return reinterpret_cast<TOstrelleRunSetup>(entry)(argc, argv, FindResourceData);
}
