#ifndef ZEL_FOUNDATION_HASHER_H
#define ZEL_FOUNDATION_HASHER_H

#include "zel/export.h"

#include <string>
#include <typeinfo>

namespace Kova::Tirsel::Zel {

// Running 32-bit hash. Each step folds one value into the state; the value of
// the hasher is the state read as a signed 32-bit number. All arithmetic is
// modulo 2^32, so results are the same on every platform (pointer steps
// excepted: hash values are only meaningful within one process).
class ZEL_API Hasher
{
public:
    Hasher(unsigned int seed) : h_(seed) {}

    // h = (h + v) * magic_1_ + magic_2_
    Hasher& operator()(unsigned int v)
    {
        h_ = (h_ + v) * magic_1_ + magic_2_;
        return *this;
    }

    // The integer step on the pointer value; on 64-bit platforms the two
    // halves of the address are folded together into 32 bits first.
    Hasher& operator()(const void* p);

    // The characters of s up to its first NUL.
    Hasher& operator()(const std::string& s);

    // The decorated (unique, encoded) name of the type, so that the same type
    // seen from different modules hashes equally.
    Hasher& operator()(const std::type_info& t);

    operator int() const { return static_cast<int>(h_); }

private:
    // h = h * 5 + c for each character, c taken as a signed 8-bit value.
    void hashCStr(const char* text);

    static const unsigned int magic_1_ = 0x9E3779B9u;
    static const unsigned int magic_2_ = 5u;

    unsigned int h_;
};

}

#endif
