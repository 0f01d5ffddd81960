#ifndef ZEL_PLATFORM_MODULE_LOOKUP_H
#define ZEL_PLATFORM_MODULE_LOOKUP_H

#include <cstdint>
#include <string>

namespace Kova::Tirsel::Zel::Platform {

// A loaded module (the program or a shared object) of the process.
struct ModuleInfo
{
    // Full path of the module's file; empty when it cannot be told.
    std::string path;
    // Lowest address of the module's image and the bytes from there to the
    // end of its highest segment.
    std::uintptr_t base = 0;
    std::uintptr_t size = 0;
};

// Finds the module whose loaded segments contain address. Returns false, and
// leaves module unchanged, when no module does.
bool findModuleByAddress(const void* address, ModuleInfo& module);

}

#endif
