/*
 * Pins down both the set of points and the element order that a list of boxes has after another
 * box is cut out of it. The 2-axis tests compare whole lists, so a change in the order of the
 * slabs fails even when the covered points stay the same. The 4-axis test ignores order and
 * counts, point by point, how many pieces cover each place.
 */
#include "zel/foundation/indexset/internal/range_list.h"

#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
using Kova::Tirsel::Zel::Testing::box;

typedef OpenEndedRange<2, int> Box2;

std::vector<Box2> itemsOf(const RangeList<2>& list)
{
    std::vector<Box2> out;
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list[i]);
    return out;
}

TEST(RangeList, ListOfAnEmptyBoxIsEmpty)
{
    EXPECT_TRUE(RangeList<1>(OpenEndedRange<1, int>(5, 5)).empty());
    // Only axis 1 is empty here, from 3 to 3; one such axis makes the whole box empty.
    EXPECT_TRUE(RangeList<2>(box({0, 3}, {4, 3})).empty());
    EXPECT_EQ(1u, RangeList<2>(box({0, 0}, {1, 1})).size());
}

struct SubtractCase
{
    const char* name;
    std::vector<Box2> start;
    Box2 cut;
    std::vector<Box2> expected;
};

TEST(RangeList, SubtractCutsInTheOrderFound)
{
    // In the first case axis 0 gives x 0 to 3, then x 5 to 10, which leaves x 3 to 5 for axis 1.
    // That axis gives y 0 to 4, then y 6 to 10, and the last one takes slot 0. In the fourth case
    // the boxes only touch: ends are exclusive, so x = 10 belongs to the cut and not to the first
    // element.
    const std::vector<SubtractCase> cases = {
        {"hole in the middle: last slab in place, earlier slabs appended",
         {box({0, 0}, {10, 10})},
         box({3, 4}, {5, 6}),
         {box({3, 6}, {5, 10}), box({0, 0}, {3, 10}), box({5, 0}, {10, 10}), box({3, 0}, {5, 4})}},
        {"covered element replaced by the last one, which is examined too",
         {box({0, 0}, {10, 10}), box({20, 0}, {30, 10}), box({40, 0}, {50, 10})},
         box({-5, -5}, {15, 25}),
         {box({40, 0}, {50, 10}), box({20, 0}, {30, 10})}},
        {"last element covered after a cut appended a piece",
         {box({0, 0}, {10, 10}), box({20, 3}, {30, 7})},
         box({5, 2}, {35, 8}),
         {box({5, 8}, {10, 10}), box({5, 0}, {10, 2}), box({0, 0}, {5, 10})}},
        {"box meeting nothing",
         {box({0, 0}, {10, 10}), box({20, 0}, {30, 10})},
         box({10, 0}, {20, 10}),
         {box({0, 0}, {10, 10}), box({20, 0}, {30, 10})}},
        {"box covering everything",
         {box({0, 0}, {10, 10}), box({20, 0}, {30, 10}), box({0, 20}, {5, 25})},
         box({-1, -1}, {31, 31}),
         {}},
    };
    for (const SubtractCase& c : cases) {
        RangeList<2> list;
        for (const Box2& b : c.start) list.append(b);
        list.subtract(c.cut);
        EXPECT_EQ(c.expected, itemsOf(list)) << c.name;
    }
}

TEST(RangeList, PiecesCoverExactlyTheDifference)
{
    // Every point of the 4-axis grid lies in at most one piece, and in one
    // exactly when it lies in the element but not in the cut.
    const OpenEndedRange<4, int> whole(FixedVector<4, int>(0), FixedVector<4, int>(4));
    const OpenEndedRange<4, int> cut(Kova::Tirsel::Zel::Testing::vec<4>({1, 1, 1, 1}),
                                     Kova::Tirsel::Zel::Testing::vec<4>({3, 2, 3, 3}));
    RangeList<4> list(whole);
    list.subtract(cut);
    // The cut lies strictly inside on all four axes, so each axis gives a low and a high slab: 2 *
    // 4 = 8.
    EXPECT_EQ(8u, list.size());
    FixedVector<4, int> p(0);
    for (p[0] = 0; p[0] < 4; ++p[0])
        for (p[1] = 0; p[1] < 4; ++p[1])
            for (p[2] = 0; p[2] < 4; ++p[2])
                for (p[3] = 0; p[3] < 4; ++p[3]) {
                    int hits = 0;
                    for (std::size_t i = 0; i < list.size(); ++i) hits += list[i].contains(p) ? 1 : 0;
                    // Two hits would mean overlapping pieces, and zero hits outside the cut a lost
                    // point.
                    EXPECT_EQ(cut.contains(p) ? 0 : 1, hits) << p;
                }
}

}
