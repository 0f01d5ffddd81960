#ifndef ZEL_FOUNDATION_TYPE_REGISTER_H
#define ZEL_FOUNDATION_TYPE_REGISTER_H

#include "zel/export.h"

#include <typeinfo>

namespace Kova::Tirsel::Zel {

// Process-wide registry of the size in bits of each value type, keyed by type
// identity. Types are told apart by their decorated names, so identities of
// one type coming from different modules find the same entry.
//
// Built on first use with the built-in types: bool, float, double,
// unsigned char, char, unsigned short, short, unsigned int, int,
// unsigned long long, long long, ClosedRange<1,T> for T = int, float, double,
// FixedVector<N,int> and OpenEndedRange<N,int> for N = 2 to 4, and Int1 (1 bit).
//
// The registry takes no lock: registrations must not run concurrently with
// any other call; lookups alone may.
class ZEL_API TypeRegister
{
public:
    // Orders type identities by their decorated names, compared byte by byte
    // as unsigned characters.
    struct ZEL_API RawNameLess
    {
        bool operator()(const std::type_info* a, const std::type_info* b) const;
    };

    // Registers type with the given size. Throws std::invalid_argument for a
    // size below 1, for void, and for a type already registered with another
    // size; registering a type again with its own size changes nothing.
    static void registerPrimitiveType(const std::type_info& type, int bits);

    static bool isTypeRegisted(const std::type_info& type);

    // Throws std::runtime_error "[Zel::TypeRegister] Unknown type: <name>"
    // for a type that is not registered.
    static int sizeofTypeInBits(const std::type_info& type);

private:
    class Registry;
};

}

#endif
