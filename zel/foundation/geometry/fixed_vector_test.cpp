/*
 * Pins down the arithmetic and the compile-time interface of the integer vector. Static assertions
 * fix which axis counts offer the sign tests and the implicit conversion from int, and the tests
 * then cover index checking, wrapping, 64-bit products, division, filling and sign tests. Expected
 * values sit at the edges of the int range, where plain signed arithmetic would be undefined.
 */
#include "zel/foundation/geometry/fixed_vector.h"

#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Kova::Tirsel::Zel;
using Kova::Tirsel::Zel::Testing::vec;

namespace {

// Answers false unless the specialisation below applies, which needs a call to allNegative() on V
// to be well-formed. This turns the absence of a member into a testable value instead of a compile
// error.
template <typename V, typename = void>
struct HasAllNegative : std::false_type
{
};
template <typename V>
struct HasAllNegative<V, std::void_t<decltype(std::declval<V>().allNegative())>> : std::true_type
{
};

static_assert(HasAllNegative<FixedVector<4, int>>::value, "four axes have the sign tests");
static_assert(!HasAllNegative<FixedVector<3, int>>::value, "fewer axes do not");
static_assert(std::is_convertible<int, FixedVector<1, int>>::value, "one axis converts from int");
static_assert(!std::is_convertible<int, FixedVector<2, int>>::value, "more axes fill explicitly only");
static_assert(sizeof(FixedVector<3, int>) == 12, "three packed 32-bit components");

TEST(FixedVector, AtRejectsEveryIndexOutsideTheAxes)
{
    FixedVector<3, int> v = vec({10, 11, 12});
    const FixedVector<3, int>& cv = v;
    // 3 is the first index past the end; -1 and INT_MIN turn into large unsigned values and so
    // fail the same single comparison.
    for (int index : {-1, 3, 4, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        // Caught by hand because the message is compared as well as the type; the const overload
        // below is checked for the type alone.
        try {
            v.at(index);
            FAIL() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string("[Zel::FixedVector] Index out of bounds."), e.what());
        }
        EXPECT_THROW(cv.at(index), std::invalid_argument);
    }
    for (int index = 0; index < 3; ++index) EXPECT_EQ(10 + index, cv.at(index));
    v.at(2) = 7;
    EXPECT_EQ(7, v[2]);
}

TEST(FixedVector, ArithmeticWrapsModulo2To32)
{
    const FixedVector<2, int> big = vec({INT_MAX, INT_MIN});
    EXPECT_EQ(vec({INT_MIN, INT_MIN + 1}), big + vec({1, 1}));
    EXPECT_EQ(vec({INT_MIN, INT_MIN + 1}), big + 1);
    EXPECT_EQ(vec({INT_MAX - 1, INT_MAX}), big - 1);
    // INT_MAX - INT_MIN is 2^32 - 1, which wraps to -1.
    EXPECT_EQ(vec({-1, 0}), big - vec({INT_MIN, INT_MIN}));

    // 65536 * 65536 is exactly 2^32 and leaves 0; half of that, 2^31, lands on INT_MIN.
    EXPECT_EQ(0, vec({65536, 65536}).product());
    EXPECT_EQ(INT_MIN, vec({65536, 32768}).product());
    EXPECT_EQ(2, vec({INT_MAX, 2}).dot(vec({2, 2}))); // 2^32 + 2
    EXPECT_EQ(0, vec({65536, 65536}).dot(vec({65536, 65536})));
    EXPECT_EQ(32, vec({1, 2, 3}).dot(vec({4, 5, 6})));
}

TEST(FixedVector, Product64WidensEachComponent)
{
    EXPECT_EQ(4294967296LL, vec({65536, 65536}).product64());
    EXPECT_EQ(-8589934592LL, vec({-2, 65536, 65536}).product64());
    // The first two factors give 2^62, doubling gives 2^63, which wraps to INT64_MIN, and negating
    // that wraps back to INT64_MIN.
    EXPECT_EQ(INT64_MIN, vec({INT_MIN, INT_MIN, 2, -1}).product64());
    // 2^124 wraps to 0 in 64 bits rather than overflowing.
    EXPECT_EQ(0, vec({INT_MIN, INT_MIN, INT_MIN, INT_MIN}).product64());
}

TEST(FixedVector, DivisionTruncatesTowardZero)
{
    // The exact quotients are -3.5, -3.5, 3.5 and 0.5; rounding down would give -4 for the first
    // two.
    EXPECT_EQ(vec({-3, -3, 3, 0}), vec({-7, 7, -7, 1}) / vec({2, -2, -2, 2}));
    FixedVector<1, int> v(9);
    v /= FixedVector<1, int>(4);
    EXPECT_EQ(2, v[0]);
}

TEST(FixedVector, FillConstructionAndComparison)
{
    const FixedVector<4, int> f(5);
    EXPECT_EQ(vec({5, 5, 5, 5}), f);
    EXPECT_NE(vec({5, 5, 5, 4}), f);
    EXPECT_FALSE(vec({5, 5, 5, 4}) == f);
    // The parentheses value-initialise the vector to zero; a plain default-initialised local would
    // have unset components.
    EXPECT_EQ(vec({0, 0, 0}), (FixedVector<3, int>()));
}

TEST(FixedVector, SignTests)
{
    struct Case
    {
        FixedVector<4, int> v;
        bool positive, nonNegative, negative, zero;
    };
    // Vectors of mixed sign fail both allNonNegative() and allNegative(), so neither test is the
    // negation of the other.
    const std::vector<Case> cases = {
        {vec({1, 2, 3, 4}), true, true, false, false},      {vec({1, 0, 3, 4}), false, true, false, false},
        {vec({0, 0, 0, 0}), false, true, false, true},      {vec({-1, -2, -3, -4}), false, false, true, false},
        {vec({-1, -2, 0, -4}), false, false, false, false}, {vec({1, 2, 3, -4}), false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.v));
        EXPECT_EQ(c.positive, c.v.allPositive());
        EXPECT_EQ(c.nonNegative, c.v.allNonNegative());
        EXPECT_EQ(c.negative, c.v.allNegative());
        EXPECT_EQ(c.zero, c.v.isZero());
    }
    // Two axes are enough here because allPositive() is not restricted to four-axis vectors.
    EXPECT_FALSE(vec({3, 0}).allPositive());
}

} // namespace
