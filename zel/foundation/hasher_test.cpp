/*
 * Checks each kind of hash step against numbers worked out by hand or against an equivalent step.
 * Each test seeds a hasher, applies steps in order and compares the resulting state, as a signed
 * number or, through value, as an unsigned one.
 */
#include "zel/foundation/hasher.h"

#include "zel/platform/type_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
using Zel::Hasher;

namespace {

unsigned int value(const Hasher& h)
{
    return static_cast<unsigned int>(static_cast<int>(h));
}

}

TEST(Hasher, IntegerStepWrapsModulo32Bits)
{
    struct Case
    {
        unsigned int seed;
        std::vector<unsigned int> values;
        unsigned int expected;
    };
    // Seed 0xFFFFFFFF plus 1 wraps to 0 before the multiplication, which leaves the added 5. The
    // last row feeds the first row's result into a second step.
    const std::vector<Case> cases = {
        {0, {1}, 0x9E3779BEu},
        {0, {0}, 5u},
        {13, {0}, 147926634u},
        {0xFFFFFFFFu, {1}, 5u},
        {0, {1, 0}, (0x9E3779BEu * 0x9E3779B9u) + 5u},
    };
    for (const Case& c : cases) {
        Hasher h(c.seed);
        for (unsigned int v : c.values) h(v);
        EXPECT_EQ(c.expected, value(h)) << "seed " << c.seed;
    }
}

TEST(Hasher, StringStepAddsSignedCharactersUpToTheFirstNul)
{
    struct Case
    {
        unsigned int seed;
        std::string text;
        unsigned int expected;
    };
    // "abc" from 0 runs 97, 97 * 5 + 98 = 583, 583 * 5 + 99 = 3014. The explicit length 4 keeps
    // the NUL and the c inside the string, so the stop at the NUL is really exercised.
    const std::vector<Case> cases = {
        {0, "abc", 3014u},
        {0, "\xFF", 0xFFFFFFFFu},
        {0, "\x80", 0xFFFFFF80u},
        {1234, "", 1234u},
        {0, std::string("ab\0c", 4), 5u * 97u + 98u},
    };
    for (const Case& c : cases) {
        Hasher h(c.seed);
        h(c.text);
        EXPECT_EQ(c.expected, value(h)) << "text of size " << c.text.size();
    }
}

TEST(Hasher, ConvertsToTheSignedState)
{
    Hasher h(0);
    h(std::string("\xFF"));
    EXPECT_EQ(-1, static_cast<int>(h));
}

TEST(Hasher, TypeStepHashesTheDecoratedName)
{
    Hasher byType(7);
    byType(typeid(unsigned short));
    Hasher byName(7);
    byName(std::string(Zel::Platform::decoratedTypeName(typeid(unsigned short))));
    EXPECT_EQ(static_cast<int>(byName), static_cast<int>(byType));

    Hasher other(7);
    other(typeid(short));
    EXPECT_NE(static_cast<int>(byType), static_cast<int>(other));
}

TEST(Hasher, PointerStepFoldsTheAddressInto32Bits)
{
    // An address below 2^32 is hashed as that number.
    Hasher low(3);
    low(reinterpret_cast<const void*>(std::uintptr_t{0x12345678u}));
    Hasher asInteger(3);
    asInteger(0x12345678u);
    EXPECT_EQ(static_cast<int>(asInteger), static_cast<int>(low));

    if (sizeof(void*) > 4) {
        // Addresses that differ only above bit 31 still hash differently.
        const std::uint64_t high = std::uint64_t{1} << 32;
        // The address folds to 0x12345679 here and to 0x1234567A for b, against 0x12345678 for
        // low; the odd multiplier keeps distinct inputs distinct.
        Hasher a(3);
        a(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(high | 0x12345678u)));
        Hasher b(3);
        b(reinterpret_cast<const void*>(static_cast<std::uintptr_t>((high << 1) | 0x12345678u)));
        EXPECT_NE(static_cast<int>(a), static_cast<int>(b));
        EXPECT_NE(static_cast<int>(low), static_cast<int>(a));
    }
}
