#ifndef ZEL_PLATFORM_TYPE_NAME_H
#define ZEL_PLATFORM_TYPE_NAME_H

#include <string>
#include <typeinfo>

namespace Kova::Tirsel::Zel::Platform {

// Readable (demangled) name of a type identity, as used in messages, for
// example "unsigned char" or "std::runtime_error".
std::string readableTypeName(const std::type_info& type);

// The compiler's unique (mangled) name of a type identity. Type identities are
// compared and hashed by this name rather than by the address of their record.
const char* decoratedTypeName(const std::type_info& type);

}

#endif
