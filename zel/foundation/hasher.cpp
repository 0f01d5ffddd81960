/*
 * Pointers are folded to 32 bits and handed to the integer step, while strings and type names go
 * character by character through hashCStr into the same state.
 */
#include "zel/foundation/hasher.h"

#include "zel/platform/type_name.h"

#include <cstdint>

namespace Kova::Tirsel::Zel {

const unsigned int Hasher::magic_1_;
const unsigned int Hasher::magic_2_;

Hasher& Hasher::operator()(const void* p)
{
    // On a 32-bit platform the high half is zero and the address is taken
    // unchanged.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(p);
    return (*this)(static_cast<unsigned int>(address ^ (address >> 32)));
}

Hasher& Hasher::operator()(const std::string& s)
{
    hashCStr(s.c_str());
    return *this;
}

Hasher& Hasher::operator()(const std::type_info& t)
{
    hashCStr(Platform::decoratedTypeName(t));
    return *this;
}

void Hasher::hashCStr(const char* text)
{
    // An empty text leaves the state unchanged, just as if no step had been made.
    for (; *text != '\0'; ++text) h_ = h_ * 5u + static_cast<unsigned int>(static_cast<signed char>(*text));
}

}
