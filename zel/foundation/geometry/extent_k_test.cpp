/*
 * Checks that a multi-axis extent applies the one-dimensional rules to each axis separately and
 * gathers the results in axis order. The tests build grids with unit steps, then overwrite single
 * axes through operator[] to bring in negative, larger or empty extents, and compare the outcome
 * with hand-computed vectors, boxes and extents.
 */
#include "zel/foundation/geometry/extent_k.h"

#include "support/extent_print.h"
#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace Kova::Tirsel::Zel;
using Kova::Tirsel::Zel::Testing::box;
using Kova::Tirsel::Zel::Testing::vec;

namespace {

using E = ExtentImpl<int>;
using K4 = ExtentK<4, int>;

static_assert(!std::is_convertible<K4, ExtentK<2, int>>::value, "dropping axes is explicit");

TEST(ExtentK, ConstructionAndFields)
{
    const ExtentK<3, int> none;
    for (int d = 0; d < 3; ++d) EXPECT_EQ(none[d].step, 1) << d;
    EXPECT_EQ(none.getCount(), vec({0, 0, 0}));

    const ExtentK<3, int> box3(vec({1, 2, 3}), vec({4, 5, 6}));
    EXPECT_EQ(box3[2], E(3, 6, 1));

    K4 k(vec({10, 20, 30, 40}), vec({2, 3, 4, 5}));
    // Axis 1 now runs 20, 18, 16, so its first element is its maximum and its minimum is 16.
    k[1] = E(20, 3, -2);
    EXPECT_EQ(k.getFirst(), vec({10, 20, 30, 40}));
    EXPECT_EQ(k.getStep(), vec({1, -2, 1, 1}));
    EXPECT_EQ(k.getMin(), vec({10, 16, 30, 40}));
    EXPECT_EQ(k.getMax(), vec({11, 20, 33, 44}));
    EXPECT_EQ(k.product(), 120);
    EXPECT_FALSE(k.isEmpty());
    // Each coordinate is first + index * step; on axis 1 that is 20 + 2 * -2 = 16.
    EXPECT_EQ(k.at(vec({1, 2, 0, 4})), vec({11, 16, 30, 44}));

    const ExtentK<2, int> lead(k);
    EXPECT_EQ(lead, (ExtentK<2, int>(E(10, 2, 1), E(20, 3, -2))));
    const ExtentK<3, int> lead3(k);
    EXPECT_EQ(lead3[2], k[2]);

    k[3] = E(7, 0, 3);
    EXPECT_TRUE(k.isEmpty());
}

TEST(ExtentK, EqualityIsPerAxisExtentEquality)
{
    ExtentK<2, int> a(E(4, 1, 2), E(0, 5, 1));
    // With one element the step is never taken, so 2 and -9 describe the same set.
    ExtentK<2, int> b(E(4, 1, -9), E(0, 5, 1));
    EXPECT_EQ(a, b);
    b[1].first = 1;
    EXPECT_NE(a, b);
}

TEST(ExtentK, ToRange)
{
    struct Case
    {
        E e;
        bool tight;
        int begin, end;
    };
    // The elements 10, 8, 6 end tightly at 11, one past the largest; the loose range spans count
    // times step size, 3 * 2 = 6, and ends at 12.
    const std::vector<Case> cases = {
        {E(10, 3, -2), false, 6, 12}, {E(10, 3, -2), true, 6, 11}, {E(5, 0, 1), false, 5, 5},
        {E(5, 0, 1), true, 5, 5},     {E(0, 4, 3), false, 0, 12},  {E(0, 4, 3), true, 0, 10},
    };
    for (const Case& c : cases) {
        ExtentK<1, int> k;
        k[0] = c.e;
        EXPECT_EQ(k.toRange(c.tight), box({c.begin}, {c.end})) << c.e << (c.tight ? " tight" : "");
    }
    // The empty axis 3 becomes [0,0) without disturbing the others; axis 1 holds 8 and 5 and
    // becomes [5,9).
    K4 k(vec({0, 0, 0, 0}), vec({1, 2, 3, 0}));
    k[1] = E(8, 2, -3);
    EXPECT_EQ(k.toRange(true), box({0, 5, 0, 0}, {1, 9, 3, 0}));
}

TEST(ExtentK, ComposeAndSubExtent)
{
    K4 outer(vec({10, 0, 0, 0}), vec({5, 8, 1, 1}));
    outer[0].step = 2; // 10, 12, ..., 18
    K4 inner(vec({1, 7, 0, 0}), vec({2, 8, 1, 1}));
    inner[0].step = 2;  // view indices 1, 3
    inner[1].step = -1; // 7, 6, ..., 0
    const K4 c = outer.compose(inner);
    EXPECT_EQ(c[0], E(12, 2, 4)); // 12, 16
    EXPECT_EQ(c[1], E(7, 8, -1));

    // The box selects by position in c: index 1 on axis 0 is 16, and indices 2 to 4 on axis 1 are
    // 5, 4, 3.
    const K4 s = c.subExtent(box({1, 2, 0, 0}, {2, 5, 1, 1}));
    EXPECT_EQ(s[0], E(16, 1, 4));
    EXPECT_EQ(s[1], E(5, 3, -1));
}

}
