#include "zel/platform/type_name.h"

#include <boost/core/demangle.hpp>

namespace Kova::Tirsel::Zel::Platform {

std::string readableTypeName(const std::type_info& type)
{
    return boost::core::demangle(type.name());
}

const char* decoratedTypeName(const std::type_info& type)
{
    // The Itanium ABI may prefix a name with '*' to force address comparison
    // for types local to one object file; the name itself follows.
    const char* name = type.name();
    return name[0] == '*' ? name + 1 : name;
}

}
