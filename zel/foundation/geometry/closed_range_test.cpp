/*
 * Checks at compile time which range operations exist for which value type, and at run time what
 * containment and width return, inverted ranges included.
 */
#include "zel/foundation/geometry/closed_range.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

using namespace Kova::Tirsel::Zel;

namespace {

// This false default is chosen when calling contains is ill-formed, because the void_t
// specialisation then drops out instead of failing the build.
template <typename R, typename = void>
struct HasContains : std::false_type
{
};
template <typename R>
struct HasContains<R, std::void_t<decltype(std::declval<R>().contains(std::declval<R>()))>> : std::true_type
{
};
template <typename R, typename = void>
struct HasWidth : std::false_type
{
};
template <typename R>
struct HasWidth<R, std::void_t<decltype(std::declval<R>().width())>> : std::true_type
{
};

static_assert(HasContains<ClosedRange<1, int>>::value && !HasContains<ClosedRange<1, double>>::value,
              "containment is an integer range operation");
static_assert(HasWidth<ClosedRange<1, double>>::value && !HasWidth<ClosedRange<1, int>>::value,
              "width is a double range operation");
static_assert(sizeof(ClosedRange<1, float>) == 8 && sizeof(ClosedRange<1, double>) == 16, "two packed values");

TEST(ClosedRange, ContainsIncludesBothEndsAndEveryEmptyRange)
{
    struct Case
    {
        ClosedRange<1, int> r, o;
        bool result;
    };
    // {50, 20} is empty, so {0, 10} contains it although 20 <= 10 fails; the empty {5, 4} does not
    // contain {4, 4}, as 5 <= 4 fails.
    const std::vector<Case> cases = {
        {{0, 10}, {0, 10}, true},  {{0, 10}, {3, 3}, true},  {{0, 10}, {-1, 5}, false}, {{0, 10}, {5, 11}, false},
        {{0, 10}, {50, 20}, true}, {{5, 4}, {50, 20}, true}, {{5, 4}, {4, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << '[' << c.r.low << ',' << c.r.high << "] contains [" << c.o.low << ',' << c.o.high << ']');
        EXPECT_EQ(c.result, c.r.contains(c.o));
    }
}

TEST(ClosedRange, WidthIsHighMinusLow)
{
    EXPECT_DOUBLE_EQ(2.5, (ClosedRange<1, double>(-1.0, 1.5).width()));
    // The width of an inverted range is not clamped to zero: 1.0 - 2.0 gives -1.0.
    EXPECT_DOUBLE_EQ(-1.0, (ClosedRange<1, double>(2.0, 1.0).width()));
    // A float range has neither contains nor width, so just its stored ends are compared.
    const ClosedRange<1, float> f(0.5f, 2.0f);
    EXPECT_EQ(0.5f, f.low);
    EXPECT_EQ(2.0f, f.high);
}

} // namespace
