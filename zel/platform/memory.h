#ifndef ZEL_PLATFORM_MEMORY_H
#define ZEL_PLATFORM_MEMORY_H

#include <cstdint>

namespace Kova::Tirsel::Zel::Platform {

// Bytes of physical memory of the machine, or 0 when the system does not
// tell. Structures whose size is known before they are built compare against
// it, so that one that can never fit fails at once instead of exhausting the
// memory step by step.
std::uint64_t physicalMemoryBytes();

}

#endif
