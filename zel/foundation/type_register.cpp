#include "zel/foundation/type_register.h"

#include "zel/foundation/geometry/closed_range.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/int1.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/platform/type_name.h"

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

namespace Kova::Tirsel::Zel {

namespace {

// A reference argument may still have been bound to a dereferenced null
// pointer by a careless caller. Reading the address through a volatile keeps
// the compiler from assuming it non-null and dropping the test.
bool isNullAddress(const std::type_info* type)
{
    const std::type_info* const volatile address = type;
    return address == nullptr;
}

bool decoratedNameLess(const std::type_info* a, const std::type_info* b)
{
    // strcmp compares as unsigned char.
    return std::strcmp(Platform::decoratedTypeName(*a), Platform::decoratedTypeName(*b)) < 0;
}

// The order of RawNameLess, as a type of this file only, so that the map
// built on it stays out of the library's exported symbols.
struct RegistryOrder
{
    bool operator()(const std::type_info* a, const std::type_info* b) const { return decoratedNameLess(a, b); }
};

}

bool TypeRegister::RawNameLess::operator()(const std::type_info* a, const std::type_info* b) const
{
    return decoratedNameLess(a, b);
}

// Internal to the library, although nested in an exported class.
class ZEL_HIDDEN TypeRegister::Registry
{
public:
    // Built on first use, destroyed when the library is unloaded.
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }

    Registry()
    {
        add(typeid(bool), 8);
        add(typeid(float), 32);
        add(typeid(double), 64);
        add(typeid(unsigned char), 8);
        add(typeid(char), 8);
        add(typeid(unsigned short), 16);
        add(typeid(short), 16);
        add(typeid(unsigned int), 32);
        add(typeid(int), 32);
        // The 64-bit integers are long long and unsigned long long, 64 bits
        // wide on every platform. long (and with it std::int64_t on LP64
        // platforms) is not registered.
        add(typeid(unsigned long long), 64);
        add(typeid(long long), 64);
        add(typeid(ClosedRange<1, int>), 64);
        add(typeid(ClosedRange<1, float>), 64);
        add(typeid(ClosedRange<1, double>), 128);
        add(typeid(FixedVector<2, int>), 64);
        add(typeid(FixedVector<3, int>), 96);
        add(typeid(FixedVector<4, int>), 128);
        add(typeid(OpenEndedRange<2, int>), 128);
        add(typeid(OpenEndedRange<3, int>), 192);
        add(typeid(OpenEndedRange<4, int>), 256);
        add(typeid(Int1), 1);
    }

    // The registered size, or 0 when the type is not registered.
    int find(const std::type_info& type) const
    {
        const auto entry = bits_.find(&type);
        return entry == bits_.end() ? 0 : entry->second;
    }

    void add(const std::type_info& type, int bits) { bits_.emplace(&type, bits); }

private:
    std::map<const std::type_info*, int, RegistryOrder> bits_;
};

void TypeRegister::registerPrimitiveType(const std::type_info& type, int bits)
{
    if (isNullAddress(&type))
        throw std::invalid_argument("[Zel::TypeRegister::registerPrimitiveType] null type_info reference");
    if (bits < 1) throw std::invalid_argument("[Zel::TypeRegister] bitsize must be greater than zero");
    if (type == typeid(void)) throw std::invalid_argument("[Zel::TypeRegister] vt is void");

    Registry& types = Registry::instance();
    const int registered = types.find(type);
    if (registered == bits) return;
    if (registered != 0)
        throw std::invalid_argument("[Zel::TypeRegister] type is already registered with a different bitsize.");
    types.add(type, bits);
}

bool TypeRegister::isTypeRegisted(const std::type_info& type)
{
    if (isNullAddress(&type))
        throw std::invalid_argument("[Zel::TypeRegister::isTypeRegisted] null type_info reference");
    return Registry::instance().find(type) != 0;
}

int TypeRegister::sizeofTypeInBits(const std::type_info& type)
{
    if (isNullAddress(&type))
        throw std::invalid_argument("[Zel::TypeRegister::sizeofTypeInBits] null type_info reference");
    const int bits = Registry::instance().find(type);
    if (bits == 0) throw std::runtime_error("[Zel::TypeRegister] Unknown type: " + Platform::readableTypeName(type));
    return bits;
}

}
