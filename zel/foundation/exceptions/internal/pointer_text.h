#ifndef ZEL_FOUNDATION_EXCEPTIONS_INTERNAL_POINTER_TEXT_H
#define ZEL_FOUNDATION_EXCEPTIONS_INTERNAL_POINTER_TEXT_H

#include <cstdint>
#include <string>

namespace Kova::Tirsel::Zel::Exceptions::Internal {

// An address as the fault messages write it: uppercase hexadecimal digits,
// zero-padded to the width of a pointer, without a prefix.
std::string pointerText(const void* address);

// A number in lowercase hexadecimal without leading zeros, without a prefix.
std::string hexText(std::uintptr_t value);

}

#endif
