/*
 * Finds the module around an address by walking the dynamic loader's list. findModuleByAddress
 * passes a Search through dl_iterate_phdr to visitModule, which fills it at the first match and
 * stops the walk; the caller's module is written only after a match.
 */
#include "zel/platform/module_lookup.h"

#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <utility>

namespace Kova::Tirsel::Zel::Platform {

namespace {

struct Search
{
    std::uintptr_t address = 0;
    bool found = false;
    ModuleInfo module;
};

// Called by the dynamic loader once per loaded module; a non-zero result
// ends the walk.
int visitModule(dl_phdr_info* info, std::size_t, void* data)
{
    Search& search = *static_cast<Search*>(data);
    std::uintptr_t low = std::numeric_limits<std::uintptr_t>::max();
    std::uintptr_t high = 0;
    bool contains = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        // Segment addresses are relative to the module's load address.
        const std::uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
        const std::uintptr_t end = begin + segment.p_memsz;
        low = std::min(low, begin);
        high = std::max(high, end);
        // No early exit, as low and high must still cover the remaining segments.
        if (search.address >= begin && search.address < end) contains = true;
    }
    if (!contains) return 0;

    const long page = ::sysconf(_SC_PAGESIZE);
    // Mappings start on page boundaries: with 4096-byte pages, 0x1234 becomes 0x1000, and the size
    // grows by 0x234.
    if (page > 0) low -= low % static_cast<std::uintptr_t>(page);
    search.module.base = low;
    search.module.size = high - low;
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        search.module.path = info->dlpi_name;
    } else {
        // The program itself has no name in the loader's list.
        char path[PATH_MAX];
        // readlink adds no terminator, hence the explicit length; on failure the path stays empty.
        const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
        if (length > 0) search.module.path.assign(path, static_cast<std::size_t>(length));
    }
    search.found = true;
    return 1;
}

}

bool findModuleByAddress(const void* address, ModuleInfo& module)
{
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(address);
    ::dl_iterate_phdr(visitModule, &search);
    if (!search.found) return false;
    module = std::move(search.module);
    return true;
}

}
