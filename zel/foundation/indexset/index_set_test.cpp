/*
 * Checks the box-set type from the outside, through its counts, dump, walks, copies and queries,
 * and from the inside, through the nodes and child slots behind it. A set is either a single box
 * or a node with up to four child slots, so the tests build one kind from a span or box and the
 * other with nodeSet. Where a deeper tree is needed, a second set is swapped into a root slot by
 * hand, and childCount is raised when that slot was spare. Boxes are half-open throughout: 0-3
 * holds the points 0, 1 and 2.
 */
#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
using Kova::Tirsel::Zel::Testing::box;
using Kova::Tirsel::Zel::Testing::nodeSet;
using Kova::Tirsel::Zel::Testing::span;
using Kova::Tirsel::Zel::Testing::vec;

typedef IndexSet<1, int> Set1;
typedef IndexSet<2, int> Set2;
typedef OpenEndedRange<1, int> Box1;

// Runs the point walk to its end and lists the coordinates in the order visited. It also checks
// that a finished walk leaves its box pointer null.
std::vector<int> pointsOf(const Set1& set)
{
    std::vector<int> out;
    IndexSetPointIterator<1> walk(set);
    while (walk.next()) out.push_back(walk.point[0]);
    EXPECT_EQ(nullptr, walk.box);
    return out;
}

// ---------------------------------------------------------------------------
// Summary queries and dump

struct SummaryCase
{
    const char* name;
    Set1 set;
    bool empty;
    // True when the points fill the bounds exactly, so a set without points also counts as a
    // range.
    bool range;
    std::int64_t size;
    // Counts the points of the surrounding box, gaps included. For leaves 0-3 and 6-10 it is 10,
    // while size is 3 + 4 = 7.
    std::int64_t boundsSize;
    // One line per leaf: its depth after L, then a begin-end pair for each axis. A lone box has
    // depth 0, and the children of the root have depth 1.
    std::string dump;
};

TEST(IndexSet, SummaryAndDump)
{
    const std::vector<SummaryCase> cases = {
        {"default", Set1(), true, true, 0, 0, " L 0 (0-0) , \n"},
        {"empty box kept as given", Set1(span(5, 5)), true, true, 0, 0, " L 0 (5-5) , \n"},
        {"inverted box counts no point", Set1(span(5, 2)), true, true, 0, 0, " L 0 (5-2) , \n"},
        {"negative coordinates", Set1(span(-3, 2)), false, true, 5, 5, " L 0 (-3-2) , \n"},
        {"node with a gap", nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)}), false, false, 7, 10,
         " L 1 (0-3) , \n L 1 (6-10) , \n"},
        {"node whose leaves fill its bounds", nodeSet<1>(span(0, 10), {span(0, 3), span(3, 10)}), false, true, 10, 10,
         " L 1 (0-3) , \n L 1 (3-10) , \n"},
    };
    for (SummaryCase c : cases) {
        EXPECT_EQ(c.empty, c.set.isEmpty()) << c.name;
        EXPECT_EQ(c.range, c.set.isRange()) << c.name;
        EXPECT_EQ(c.size, c.set.size()) << c.name;
        EXPECT_EQ(c.boundsSize, c.set.boundsSize()) << c.name;
        EXPECT_EQ(c.dump, c.set.toString()) << c.name;
    }
}

TEST(IndexSet, PointConstructorMakesTheUnitBox)
{
    Set2 set(vec<2>({3, 4}));
    EXPECT_EQ(box({3, 4}, {4, 5}), set.bounds());
    EXPECT_EQ(1, set.size());
    // The dump pairs begin and end axis by axis: axis 0 runs from 3 to 4 and axis 1 from 4 to 5.
    EXPECT_EQ(" L 0 (3-4) , (4-5) , \n", set.toString());
}

TEST(IndexSet, PointAtTheLargestCoordinateHoldsNoPoint)
{
    // Its unit box cannot end at 2^31; the end wraps, so the box is empty and
    // no other point is stored in its place.
    const int top = std::numeric_limits<int>::max();
    Set2 set(vec<2>({top, 7}));
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(0, set.size());
    EXPECT_FALSE(set.contains(vec<2>({top, 7})));
    EXPECT_FALSE(set.contains(vec<2>({std::numeric_limits<int>::min(), 7})));
    EXPECT_TRUE(Kova::Tirsel::Zel::Testing::leavesOf(set).empty());
}

TEST(IndexSet, CountsAreSixtyFourBitAndNeverNegative)
{
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    // 2^32 - 1 points on one axis: the 32-bit extent would wrap to -1.
    EXPECT_EQ(4294967295LL, Set1(span(lo, hi)).size());
    EXPECT_EQ(4294967295LL, Set1(span(lo, hi)).boundsSize());
    Set2 wide(box({lo, 0}, {hi, 1}));
    EXPECT_EQ(4294967295LL, wide.size());
    // Inverted on one axis, negative on both: no points.
    EXPECT_EQ(0, Set2(box({0, 5}, {3, 2})).size());
    // Both extents are negative here, -2 and -3, and their plain product would be a plausible 6.
    // The count must therefore look at each axis before multiplying.
    EXPECT_EQ(0, Set2(box({5, 5}, {3, 2})).size());

    // The first leaf ends before -1 and the second starts at 0, so exactly the point -1 is
    // missing. Each leaf holds 2^31 - 1 points, which gives 2^32 - 2 in total against 2^32 - 1 for
    // the bounds.
    Set1 split = nodeSet<1>(span(lo, hi), {span(lo, -1), span(0, hi)});
    EXPECT_EQ(4294967294LL, split.size());
    EXPECT_EQ(4294967295LL, split.boundsSize());
    EXPECT_FALSE(split.isRange());
}

// Counts beyond 2^63 - 1 saturate, so whether a set fills a box is decided
// from the exact sums, and an empty axis empties a box whatever the others
// span.
TEST(IndexSet, CountsNearTheLimitsStayExact)
{
    const int lo = std::numeric_limits<int>::min();
    const int hi = std::numeric_limits<int>::max();
    const std::int64_t saturated = std::numeric_limits<std::int64_t>::max();

    // The first two axes alone multiply to more than 2^63 - 1. A count that saturated before
    // reaching the empty third axis would report the maximum instead of 0.
    const IndexSet<3, int> flat(Testing::box<3>({lo, lo, 7}, {hi, hi, 7}));
    EXPECT_EQ(0, flat.size());
    EXPECT_EQ(0, flat.boundsSize());
    EXPECT_TRUE(flat.isEmpty());

    // Two slabs with the row 0 missing between them.
    Set2 holed(box({lo, lo}, {hi, 0}));
    // The slabs do not touch, so they cannot merge into one box. Each holds fewer than 2^63
    // points, and only their sum passes the limit.
    holed.add(box({lo, 1}, {hi, hi}));
    ASSERT_EQ(box({lo, lo}, {hi, hi}), holed.bounds());
    EXPECT_EQ(saturated, holed.size());
    EXPECT_EQ(saturated, holed.boundsSize());
    // Size and bounds size are both saturated and so equal, although 2^32 - 1 points are missing.
    // Comparing those two numbers would wrongly call this set a range.
    EXPECT_FALSE(holed.isRange());
    EXPECT_FALSE(holed == box({lo, lo}, {hi, hi}));
    EXPECT_TRUE(holed != box({lo, lo}, {hi, hi}));
    EXPECT_FALSE(holed == Set2(box({lo, lo}, {hi, hi})));

    // The same bounds filled by two leaves: equal to the box.
    Set2 filled = nodeSet<2>(box({lo, lo}, {hi, hi}), {box({lo, lo}, {0, hi}), box({0, lo}, {hi, hi})});
    EXPECT_EQ(saturated, filled.size());
    // The leaves split axis 0 at 0, and their exact sum is (2^32 - 1) squared, the same as for the
    // bounds.
    EXPECT_TRUE(filled.isRange());
    EXPECT_TRUE(filled == box({lo, lo}, {hi, hi}));
    EXPECT_TRUE(filled == Set2(box({lo, lo}, {hi, hi})));
}

TEST(IndexSet, DumpPrintsDepthOfNestedBoxes)
{
    Set1 set = nodeSet<1>(span(-3, 30), {span(-3, 2)});
    Set1 inner = nodeSet<1>(span(10, 30), {span(10, 12), span(20, 30)});
    IndexSetNode<1>& root = IndexSetAccess<1>::node(set);
    // The swap moves the whole inner node into spare slot 1 and leaves that slot's old box in
    // inner. Walks ignore the slot until childCount covers it, hence the next line.
    IndexSetAccess<1>::swap(root.children[1], inner);
    root.childCount = 2;
    EXPECT_EQ(" L 1 (-3-2) , \n L 2 (10-12) , \n L 2 (20-30) , \n", set.toString());
    EXPECT_EQ(5 + 2 + 10, set.size());
}

// ---------------------------------------------------------------------------
// Walks

TEST(IndexSet, LeafAndPointWalks)
{
    EXPECT_TRUE(Kova::Tirsel::Zel::Testing::leavesOf(Set1()).empty());
    // An empty box is kept as the bounds of a set but is not visited as a leaf, so neither walk
    // yields anything.
    EXPECT_TRUE(pointsOf(Set1(span(4, 4))).empty());

    Set1 gap = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    EXPECT_EQ((std::vector<Box1>{span(0, 3), span(6, 10)}), Kova::Tirsel::Zel::Testing::leavesOf(gap));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 6, 7, 8, 9}), pointsOf(gap));

    Set1 single(span(2, 4));
    IndexSetIterator<1> walk(single);
    ASSERT_TRUE(walk.next());
    EXPECT_EQ(span(2, 4), *walk.current);
    EXPECT_FALSE(walk.next());
    // The constructor already points current at the box of a box set, so the null here shows that
    // the end of the walk clears it.
    EXPECT_EQ(nullptr, walk.current);
}

TEST(IndexSet, PointWalkRunsTheLastAxisFastest)
{
    Set2 set(box({0, 0}, {2, 3}));
    IndexSetPointIterator<2> walk(set);
    std::vector<FixedVector<2, int>> seen;
    while (walk.next()) seen.push_back(walk.point);
    // Axis 1 runs through 0, 1 and 2 before axis 0 moves from 0 to 1.
    const std::vector<FixedVector<2, int>> expected = {vec<2>({0, 0}), vec<2>({0, 1}), vec<2>({0, 2}),
                                                       vec<2>({1, 0}), vec<2>({1, 1}), vec<2>({1, 2})};
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(nullptr, walk.box);
}

TEST(IndexSet, WalksCompareByPositionAndStack)
{
    Set1 set = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    // The stacks hold node addresses, so two walks can match at the start only when they run over
    // the same set object.
    IndexSetIterator<1> a(set), b(set);
    EXPECT_TRUE(a == b);
    ASSERT_TRUE(a.next());
    EXPECT_TRUE(a != b);
    ASSERT_TRUE(b.next());
    EXPECT_TRUE(a == b);

    IndexSetPointIterator<1> p(set), q(set);
    ASSERT_TRUE(p.next());
    // Before its first step a point walk holds the largest int on each axis, so q differs from p,
    // which already stands at 0.
    EXPECT_TRUE(p != q);
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(p == q);
}

// ---------------------------------------------------------------------------
// Counts, copies and spare slots

TEST(IndexSet, StaleCountsAreRefreshedOnTheWay)
{
    Set1 set = nodeSet<1>(span(0, 30), {span(0, 3)});
    Set1 inner = nodeSet<1>(span(10, 30), {span(10, 12), span(20, 30)});
    IndexSetNode<1>& root = IndexSetAccess<1>::node(set);
    IndexSetAccess<1>::swap(root.children[1], inner);
    root.childCount = 2;
    const IndexSetNode<1>& child = IndexSetAccess<1>::node(root.children[1]);
    // The rest of the test depends on the child starting out stale; with a valid count it would
    // not be recomputed.
    ASSERT_LT(child.cachedSize, 0);
    EXPECT_EQ(15, set.size());
    EXPECT_EQ(15, root.cachedSize);
    // Refreshing the root stores the count of the stale child as well: 2 + 10 = 12 there, and 3 +
    // 12 = 15 at the root.
    EXPECT_EQ(12, child.cachedSize);

    // A valid count below is trusted, not recomputed.
    IndexSetAccess<1>::node(root.children[1]).cachedSize = 100;
    // The root must be marked stale again, or size() would return the stored 15 without looking at
    // the child. The sum is then 3 + 100.
    root.cachedSize = -1;
    EXPECT_EQ(103, set.size());
}

TEST(IndexSet, GetAnyRangeFollowsSlotZero)
{
    EXPECT_EQ(span(5, 5), Set1(span(5, 5)).getAnyRange());
    // The slots are in reverse order of position here, which shows that slot order decides and not
    // the lowest coordinate.
    EXPECT_EQ(span(6, 10), nodeSet<1>(span(0, 10), {span(6, 10), span(0, 3)}).getAnyRange());
    // A node without children still has its default slot 0.
    Set1 bare;
    IndexSetAccess<1>::makeNode(bare);
    EXPECT_EQ(Box1(), bare.getAnyRange());
    EXPECT_TRUE(bare.isEmpty());
    EXPECT_EQ(0, bare.size());
    EXPECT_EQ("", bare.toString());
}

TEST(IndexSet, CopiesAreDeepAndKeepSpareSlots)
{
    Set1 source = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    IndexSetNode<1>& root = IndexSetAccess<1>::node(source);
    // Slot 3 lies beyond childCount, so no count, walk or dump sees it. Only a copy that takes all
    // four slots carries it over.
    IndexSetAccess<1>::setBox(root.children[3], span(40, 41));

    Set1 copy(source);
    // Starts as a box set, so the assignment has to change its kind as well as its contents.
    Set1 assigned(span(1, 2));
    assigned = source;
    for (Set1* s : {&copy, &assigned}) {
        IndexSetNode<1>& n = IndexSetAccess<1>::node(*s);
        EXPECT_NE(&root, &n);
        EXPECT_EQ(span(40, 41), *IndexSetAccess<1>::box(n.children[3]));
        EXPECT_EQ(source.toString(), s->toString());
        IndexSetAccess<1>::setBox(n.children[0], span(0, 1));
        // Writing a slot directly does not touch the stored count, so it is marked stale by hand.
        // The new sum is 1 + 4 = 5.
        n.cachedSize = -1;
        EXPECT_EQ(5, s->size());
    }
    // Slot 0 of both copies was overwritten, yet the source still counts 3 + 4 = 7, so no child is
    // shared.
    EXPECT_EQ(7, source.size());
    EXPECT_EQ(span(0, 3), *IndexSetAccess<1>::box(root.children[0]));

    // Back to a box set, and self-assignment.
    copy = Set1(span(3, 4));
    EXPECT_EQ(" L 0 (3-4) , \n", copy.toString());
    Set1& alias = assigned;
    // Both sides are the same object. The 5 points left by the loop must survive the assignment.
    assigned = alias;
    EXPECT_EQ(5, assigned.size());
}

// ---------------------------------------------------------------------------
// Point and box queries

TEST(IndexSet, PointQueries)
{
    struct Case
    {
        Set1 set;
        int p;
        bool in;
        // The box expected from the point lookup, which is the default box when no leaf holds the
        // point.
        Box1 leaf;
    };
    const Set1 box = Set1(span(0, 10));
    // Point 4 is inside the bounds but in the gap between the leaves, so a test of the bounds
    // alone would give the wrong answer.
    const Set1 node = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    const std::vector<Case> cases = {
        {box, 0, true, span(0, 10)},  {box, 9, true, span(0, 10)}, {box, 10, false, Box1()},
        {box, -1, false, Box1()},     {node, 4, false, Box1()},    {node, 6, true, span(6, 10)},
        {node, 7, true, span(6, 10)}, {node, 2, true, span(0, 3)}, {node, 10, false, Box1()},
        {Set1(), 0, false, Box1()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.in, c.set.contains(c.p)) << c.p;
        EXPECT_EQ(c.leaf, c.set.getAnyRange(FixedVector<1, int>(c.p))) << c.p;
    }
}

TEST(IndexSet, BoxQueries)
{
    struct Case
    {
        Set1 set;
        Box1 r;
        bool meets;
        // Equality needs the same bounds and every point filled. A default set therefore equals
        // 0-0 but not 5-5, although neither holds a point.
        bool equals;
    };
    const Set1 gap = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    const Set1 full = nodeSet<1>(span(0, 5), {span(0, 3), span(3, 5)});
    const std::vector<Case> cases = {
        {gap, span(3, 6), false, false}, // touches both leaves only
        {gap, span(2, 4), true, false},
        {gap, span(0, 10), true, false}, // bounds equal, points missing
        {full, span(0, 5), true, true},
        {full, span(0, 4), true, false},
        {Set1(span(0, 5)), span(5, 10), false, false},
        {Set1(span(0, 5)), span(4, 10), true, false},
        {Set1(span(0, 5)), span(0, 5), true, true},
        {Set1(), span(0, 0), false, true},
        {Set1(), span(5, 5), false, false},
        {Set1(), span(-5, 5), true, false}, // the box test of an empty box set
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.meets, c.set.intersects(c.r)) << c.r;
        EXPECT_EQ(c.equals, c.set == c.r) << c.r;
        EXPECT_EQ(!c.equals, c.set != c.r) << c.r;
    }
}

TEST(IndexSet, CollectLeavesListsThemDepthFirst)
{
    Set1 set = nodeSet<1>(span(0, 40), {span(0, 1), span(10, 30), span(35, 40)});
    Set1 inner = nodeSet<1>(span(10, 30), {span(10, 12), span(20, 30)});
    // Replaces the leaf 10-30 with a node of the same bounds, so its two leaves must come out
    // between 0-1 and 35-40.
    IndexSetAccess<1>::swap(IndexSetAccess<1>::node(set).children[1], inner);
    RangeList<1> out(span(-9, -8));
    IndexSetAccess<1>::node(set).collectLeaves(out);
    // The list already held one box, and collecting appends to it: 1 + 4 leaves. Stopping on a
    // wrong size keeps the indexing below in range.
    ASSERT_EQ(5u, out.size());
    const std::vector<Box1> expected = {span(-9, -8), span(0, 1), span(10, 12), span(20, 30), span(35, 40)};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], out[i]);
}

}
