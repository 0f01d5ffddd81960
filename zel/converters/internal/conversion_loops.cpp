#include "zel/converters/internal/conversion_loops.h"

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels {

// The processor checks include the operating system's support for the
// AVX and AVX-512 register state.
Blocks bestBlocks()
{
    if (__builtin_cpu_supports("avx512f")) return Blocks::Avx512;
    if (__builtin_cpu_supports("avx2")) return Blocks::Avx2;
    return Blocks::Sse2;
}

Blocks& activeBlocks()
{
    static Blocks active = bestBlocks();
    return active;
}

}
