/*
 * Checks the half-open integer box against tables of hand-computed cases: containment,
 * intersection, union, merging, subtraction, volume, axis access and shifting. Most of the tables
 * concern what happens at the borders, where boxes touch, are empty or are inverted on an axis.
 * Operations that change a box run on a copy of the table entry, and the copy is compared even
 * when the operation reports failure, so a partial change would show up. Where an operation has
 * both an in-place and a value-returning form, both must agree.
 */
#include "zel/foundation/geometry/open_ended_range.h"

#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Kova::Tirsel::Zel;
using Kova::Tirsel::Zel::Testing::box;
using Kova::Tirsel::Zel::Testing::vec;

namespace {

using Box1 = OpenEndedRange<1, int>;
using Box2 = OpenEndedRange<2, int>;

// False by default; the specialisation below takes over when += with the box's own vector type
// compiles. The left operand is an lvalue, as the in-place shift would be used.
template <typename B, typename = void>
struct HasShift : std::false_type
{
};
template <typename B>
struct HasShift<B, std::void_t<decltype(std::declval<B&>() += std::declval<typename B::Vector>())>> : std::true_type
{
};

static_assert(HasShift<OpenEndedRange<4, int>>::value, "four axes can be shifted");
static_assert(!HasShift<Box2>::value, "fewer axes cannot");

// Binary box operation: a op o gives result and leaves a as expected.
template <int N>
struct InPlaceCase
{
    // Tests of pure predicates leave expected as {} and do not read it; result is likewise not
    // read where the operation has no success flag.
    OpenEndedRange<N, int> a, o, expected;
    bool result;
};

TEST(OpenEndedRange, DefaultIsTheEmptyBoxAtZero)
{
    const Box2 r;
    EXPECT_EQ(box({0, 0}, {0, 0}), r);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_FALSE(box({0, 0}, {1, 1}).isEmpty());
    EXPECT_TRUE(box({0, 3}, {1, 3}).isEmpty());
    // An inverted axis such as [4,3) counts as empty just like [3,3), and one such axis empties
    // the whole box.
    EXPECT_TRUE(box({0, 4}, {1, 3}).isEmpty());
}

TEST(OpenEndedRange, ContainsBox)
{
    // The empty argument is accepted before any bounds are compared, which is why distance and
    // inverted bounds do not matter for it.
    const std::vector<InPlaceCase<2>> cases = {
        // An empty box lies in every box, even one it is far from.
        {box({0, 0}, {1, 1}), box({5, 0}, {5, 10}), {}, true},
        {box({0, 0}, {1, 1}), box({9, 9}, {3, 20}), {}, true},
        {box({5, 5}, {5, 5}), box({5, 5}, {5, 5}), {}, true},
        // An empty box contains no non-empty box.
        {box({5, 0}, {5, 10}), box({5, 2}, {6, 3}), {}, false},
        {box({0, 0}, {10, 10}), box({0, 0}, {10, 10}), {}, true},
        {box({0, 0}, {10, 10}), box({2, 3}, {4, 5}), {}, true},
        {box({0, 0}, {10, 10}), box({-1, 3}, {4, 5}), {}, false},
        {box({0, 0}, {10, 10}), box({2, 3}, {4, 11}), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " contains " + ::testing::PrintToString(c.o));
        EXPECT_EQ(c.result, c.a.contains(c.o));
    }
}

TEST(OpenEndedRange, ContainsPointExcludesEnd)
{
    // Both begin coordinates belong to the box, so (0,-5) is inside; the last point is (9,4), one
    // below end on each axis.
    const Box2 r = box({0, -5}, {10, 5});
    EXPECT_TRUE(r.contains(vec({0, -5})));
    EXPECT_TRUE(r.contains(vec({9, 4})));
    EXPECT_FALSE(r.contains(vec({10, 0})));
    EXPECT_FALSE(r.contains(vec({5, 5})));
    EXPECT_FALSE(r.contains(vec({-1, 0})));
    // With begin equal to end not even that shared coordinate is inside, since 3 < 3 fails.
    EXPECT_FALSE(box({3}, {3}).contains(FixedVector<1, int>(3)));
}

TEST(OpenEndedRange, IntersectsComparesStrictly)
{
    // [0,5) and [5,10) touch without sharing a point, while [0,6) shares 5. Overlap on one axis is
    // not enough: the last pair meets on axis 0 but lies apart on axis 1.
    const std::vector<InPlaceCase<2>> cases = {
        {box({0, 0}, {5, 1}), box({5, 0}, {10, 1}), {}, false},
        {box({0, 0}, {6, 1}), box({5, 0}, {10, 1}), {}, true},
        // An empty axis [5,5) still meets [0,10) when the other axis overlaps.
        {box({5, 0}, {5, 3}), box({0, 1}, {10, 2}), {}, true},
        {box({5, 0}, {5, 3}), box({0, 3}, {10, 4}), {}, false},
        {box({0, 0}, {10, 10}), box({2, 20}, {3, 30}), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " meets " + ::testing::PrintToString(c.o));
        EXPECT_EQ(c.result, c.a.intersects(c.o));
        // Swapping the boxes must not change the answer, including when one of them has an empty
        // axis.
        EXPECT_EQ(c.result, c.o.intersects(c.a));
    }
}

TEST(OpenEndedRange, IntersectClipsPerAxis)
{
    // Each axis takes the larger begin and the smaller end. In the first case axis 0 gives 5 and 5
    // and stays [5,5); in the second it gives 7 and 5, which is inverted and is reset to [0,0).
    const std::vector<InPlaceCase<2>> cases = {
        {box({0, 0}, {5, 10}), box({5, 2}, {10, 20}), box({5, 2}, {5, 10}), true},
        {box({0, 0}, {5, 10}), box({7, 2}, {10, 20}), box({0, 2}, {0, 10}), true},
        {box({0, 0}, {5, 10}), box({1, -3}, {4, 3}), box({1, 0}, {4, 3}), true},
        {box({0, 0}, {5, 10}), box({-9, 12}, {9, 15}), box({0, 0}, {5, 0}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " & " + ::testing::PrintToString(c.o));
        EXPECT_EQ(c.expected, c.a.intersection(c.o));
        // The reset to [0,0) does not depend on which box is clipped, so the order of the operands
        // is free.
        EXPECT_EQ(c.expected, c.o.intersection(c.a));
        Box2 r = c.a;
        r.intersect(c.o);
        EXPECT_EQ(c.expected, r);
    }
}

TEST(OpenEndedRange, UniteTakesOrWidensEachAxis)
{
    // The union is the enclosing interval per axis, so gaps are filled: [0,5) and [10,12) on axis
    // 1 become [0,12). In the same case axis 0 is empty in a and is replaced by [2,3) instead of
    // being widened from 0.
    const std::vector<InPlaceCase<2>> cases = {
        {box({0, 0}, {0, 5}), box({2, 10}, {3, 12}), box({2, 0}, {3, 12}), true},
        {box({0, 0}, {4, 5}), box({2, 10}, {8, 12}), box({0, 0}, {8, 12}), true},
        // An empty axis of the argument leaves this axis alone ...
        {box({0, 0}, {4, 5}), box({7, 1}, {7, 9}), box({0, 0}, {4, 9}), true},
        // ... and an empty axis of this takes the argument's, empty or not.
        {box({3, 0}, {1, 5}), box({7, 1}, {7, 9}), box({7, 0}, {7, 9}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " | " + ::testing::PrintToString(c.o));
        Box2 r = c.a;
        r.unite(c.o);
        EXPECT_EQ(c.expected, r);
        EXPECT_EQ(c.expected, Box2::united(c.a, c.o));
    }
}

TEST(OpenEndedRange, TryMerge)
{
    // Merging needs agreement on all axes but one. [0,5) and [5,8) touch and join, [0,5) and [6,8)
    // leave out 5 and are refused, and a box that also differs in height, 4 against 3, is refused
    // although it touches. Containment is settled first, so an empty box merges from any distance.
    const std::vector<InPlaceCase<2>> cases = {
        {box({0, 0}, {5, 3}), box({5, 0}, {8, 3}), box({0, 0}, {8, 3}), true},
        {box({5, 0}, {8, 3}), box({0, 0}, {5, 3}), box({0, 0}, {8, 3}), true},
        {box({0, 0}, {5, 3}), box({3, 0}, {8, 3}), box({0, 0}, {8, 3}), true},
        {box({0, 0}, {5, 3}), box({0, 3}, {5, 4}), box({0, 0}, {5, 4}), true},
        {box({0, 0}, {5, 3}), box({6, 0}, {8, 3}), box({0, 0}, {5, 3}), false},
        {box({6, 0}, {8, 3}), box({0, 0}, {5, 3}), box({6, 0}, {8, 3}), false},
        {box({0, 0}, {5, 3}), box({5, 0}, {8, 4}), box({0, 0}, {5, 3}), false},
        {box({0, 0}, {5, 3}), box({1, 1}, {2, 2}), box({0, 0}, {5, 3}), true},
        {box({1, 1}, {2, 2}), box({0, 0}, {5, 3}), box({0, 0}, {5, 3}), true},
        {box({0, 0}, {5, 3}), box({9, 9}, {9, 12}), box({0, 0}, {5, 3}), true},
        {box({9, 9}, {9, 12}), box({0, 0}, {5, 3}), box({0, 0}, {5, 3}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " merge " + ::testing::PrintToString(c.o));
        Box2 r = c.a;
        EXPECT_EQ(c.result, r.tryMerge(c.o));
        EXPECT_EQ(c.expected, r);
    }
}

TEST(OpenEndedRange, TrySubtractOneAxis)
{
    // Cutting the tail moves end to 5 and cutting the head moves begin to 3, but removing [3,6)
    // from the middle would leave two pieces and is refused. A box that misses this one succeeds
    // with nothing to remove, and a fully covered box becomes the default [0,0), not an empty box
    // at its old position.
    const std::vector<InPlaceCase<1>> cases = {
        {box({0}, {10}), box({5}, {20}), box({0}, {5}), true},
        {box({0}, {10}), box({-5}, {3}), box({3}, {10}), true},
        {box({0}, {10}), box({0}, {3}), box({3}, {10}), true},
        {box({0}, {10}), box({5}, {10}), box({0}, {5}), true},
        {box({0}, {10}), box({3}, {6}), box({0}, {10}), false},
        {box({0}, {10}), box({20}, {30}), box({0}, {10}), true},
        {box({0}, {10}), box({10}, {30}), box({0}, {10}), true},
        {box({0}, {10}), box({-1}, {11}), box({0}, {0}), true},
        {box({4}, {6}), box({4}, {6}), box({0}, {0}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " - " + ::testing::PrintToString(c.o));
        Box1 r = c.a;
        EXPECT_EQ(c.result, r.trySubtract(c.o));
        EXPECT_EQ(c.expected, r);
    }
}

TEST(OpenEndedRange, TrySubtractSeveralAxes)
{
    // The removed box must span this one on all axes but one. Taking [5,20) from both axes would
    // leave an L shape, so it is refused; with axis 1 starting at -1 that axis is spanned and axis
    // 0 shrinks to [0,5). The strip [3,4) spans axis 0 but splits axis 1 in two.
    const std::vector<InPlaceCase<2>> cases = {
        {box({0, 0}, {10, 10}), box({5, 5}, {20, 20}), box({0, 0}, {10, 10}), false},
        {box({0, 0}, {10, 10}), box({5, -1}, {20, 20}), box({0, 0}, {5, 10}), true},
        {box({0, 0}, {10, 10}), box({-1, -1}, {11, 4}), box({0, 4}, {10, 10}), true},
        {box({0, 0}, {10, 10}), box({-1, 3}, {11, 4}), box({0, 0}, {10, 10}), false},
        {box({0, 0}, {10, 10}), box({-1, -1}, {11, 11}), box({0, 0}, {0, 0}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " - " + ::testing::PrintToString(c.o));
        Box2 r = c.a;
        EXPECT_EQ(c.result, r.trySubtract(c.o));
        EXPECT_EQ(c.expected, r);
    }
}

TEST(OpenEndedRange, VolumeAndExtentWrapPerAxisWithoutClamping)
{
    struct Case
    {
        Box2 r;
        std::int64_t volume;
        int extent0;
    };
    // Inverted axes count negatively: [5,2) has length -3, and times 4 gives -12. In the last case
    // 1 - INT_MIN is 2^31 + 1, which wraps to -2147483647 before it is widened. The first case
    // shows that the product itself is taken in 64 bits.
    const std::vector<Case> cases = {
        {box({0, 0}, {65536, 65536}), 4294967296LL, 65536},
        {box({5, 0}, {2, 4}), -12, -3},
        {box({0, 0}, {0, 7}), 0, 0},
        // 2^32 - 1 points on axis 0 wrap to -1 before the multiplication.
        {box({INT_MIN, 0}, {INT_MAX, 3}), -3, -1},
        {box({INT_MIN, 0}, {1, 1}), -2147483647LL, -2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.r));
        EXPECT_EQ(c.volume, c.r.volume());
        EXPECT_EQ(c.extent0, c.r.extent(0));
    }
    // (-2^31)^4 wraps to 0 in 64 bits.
    const OpenEndedRange<4, int> huge(FixedVector<4, int>(INT_MIN), FixedVector<4, int>(0));
    // Each axis length, 0 - INT_MIN, is 2^31 and has already wrapped to INT_MIN when the
    // multiplication starts.
    EXPECT_EQ(0, huge.volume());
    EXPECT_EQ(24, box({1, 1, 1, 1}, {2, 3, 4, 5}).volume());
}

TEST(OpenEndedRange, AxisAccess)
{
    Box2 r = box({0, 0}, {5, 3});
    EXPECT_EQ(box({0}, {3}), r.axisRange(1));
    // The two overloads are used in turn, one taking a one-axis box and one taking plain bounds;
    // each must leave the other axis as it was.
    r.setAxis(1, box({-2}, {9}));
    r.setAxis(0, 4, 7);
    EXPECT_EQ(box({4, -2}, {7, 9}), r);
}

TEST(OpenEndedRange, ShiftByVector)
{
    OpenEndedRange<4, int> r = box({0, 1, 2, 3}, {4, 5, 6, 7});
    // On axis 3, 3 + INT_MAX wraps to INT_MIN + 2 and 7 + INT_MAX to INT_MIN + 6. Both ends wrap
    // here, so the length stays 4 and the box does not become inverted.
    const OpenEndedRange<4, int> moved = r + vec({10, -1, 0, INT_MAX});
    EXPECT_EQ(box({10, 0, 2, INT_MIN + 2}, {14, 4, 6, INT_MIN + 6}), moved);
    // operator+ shifts a copy, so r must still hold its old bounds before the in-place form is
    // tried on it.
    EXPECT_EQ(box({0, 1, 2, 3}, {4, 5, 6, 7}), r);
    r += vec({10, -1, 0, INT_MAX});
    EXPECT_EQ(moved, r);
    EXPECT_NE(box({0, 1, 2, 3}, {4, 5, 6, 7}), r);
}

} // namespace
