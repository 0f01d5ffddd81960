#ifndef ZEL_FOUNDATION_INTERNAL_WRAPPING_H
#define ZEL_FOUNDATION_INTERNAL_WRAPPING_H

#include <cstdint>

namespace Kova::Tirsel::Zel::Internal {

// Coordinate and offset arithmetic of the library's sources wraps modulo 2^32
// (2^64 for point counts), as the vectors' own operators do. Signed overflow
// is undefined in C++, so the operations run on the unsigned types and the
// result is converted back (two's complement, as the compiler defines it).

inline int wrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

inline int wrappingSub(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

inline int wrappingMul(int a, int b)
{
    return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

inline std::int64_t wrappingMul64(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}

}

#endif
