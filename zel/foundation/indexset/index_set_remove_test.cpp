#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"
#include "support/index_set_model.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
using Kova::Tirsel::Zel::Testing::box;
using Kova::Tirsel::Zel::Testing::nodeSet;
using Kova::Tirsel::Zel::Testing::shape;
using Kova::Tirsel::Zel::Testing::span;
using Kova::Tirsel::Zel::Testing::vec;

typedef IndexSet<1, int> Set1;
typedef IndexSet<2, int> Set2;
typedef IndexSetAccess<1> Access1;
typedef IndexSetAccess<2> Access2;

const int kMax = std::numeric_limits<int>::max();

TEST(IndexSetRemove, BoxSetCutsInPlaceOrSplits)
{
    struct Case
    {
        OpenEndedRange<1, int> removed;
        std::string shape;
        bool node;
    };
    const std::vector<Case> cases = {
        {span(0, 3), "0:[3,10)", false},
        {span(3, 6), "1:[0,3) 1:[6,10)", true},
        {span(-5, 20), "", false},
        {span(20, 30), "0:[0,10)", false},
        // An empty box removes no point, but still dissolves the leaf it
        // meets by the strict box test; nothing empty is stored.
        {span(5, 5), "1:[0,10)", true},
        // So does an inverted one, whose pieces overlap.
        {span(7, 3), "1:[0,10)", true},
    };
    for (const Case& c : cases) {
        Set1 set(span(0, 10));
        set.remove(c.removed);
        EXPECT_EQ(c.shape, shape(set)) << c.removed;
        EXPECT_EQ(c.node, Access1::isNode(set)) << c.removed;
    }
    Set1 set(span(0, 10));
    set.remove(span(3, 6));
    EXPECT_EQ(span(0, 10), set.bounds());
    EXPECT_EQ(7, set.size());
    set.remove(span(-5, 20));
    EXPECT_EQ(" L 0 (0-0) , \n", set.toString());
}

TEST(IndexSetRemove, PiecesComeBackInCutOrder)
{
    Set2 set(box({0, 0}, {6, 6}));
    set.remove(box({2, 2}, {4, 4}));
    EXPECT_EQ("1:[0,2) x [0,6) 1:[4,6) x [0,6) 1:[2,4) x [0,2) 1:[2,4) x [4,6)", shape(set));
    EXPECT_EQ(32, set.size());

    RangeList<2> list;
    list.appendDifference(box({0, 0}, {10, 10}), box({3, 4}, {5, 6}));
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ(box({0, 0}, {3, 10}), list[0]);
    EXPECT_EQ(box({5, 0}, {10, 10}), list[1]);
    EXPECT_EQ(box({3, 0}, {5, 4}), list[2]);
    EXPECT_EQ(box({3, 6}, {5, 10}), list[3]);
}

TEST(IndexSetRemove, EmptyAndInvertedBoxesLeaveNoEmptyPiece)
{
    RangeList<2> list;
    list.appendDifference(box({0, 0}, {10, 10}), box({7, 2}, {3, 8}));
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(box({0, 0}, {7, 10}), list[0]);
    EXPECT_EQ(box({3, 0}, {10, 10}), list[1]);

    const std::vector<OpenEndedRange<3, int>> removed = {
        OpenEndedRange<3, int>(vec<3>({7, 2, 1}), vec<3>({3, 8, 9})),
        OpenEndedRange<3, int>(vec<3>({2, 5, 1}), vec<3>({8, 5, 9})),
        OpenEndedRange<3, int>(vec<3>({2, 9, 6}), vec<3>({8, 1, 2})),
    };
    for (const OpenEndedRange<3, int>& r : removed) {
        IndexSet<3, int> set(OpenEndedRange<3, int>(vec<3>({0, 0, 0}), vec<3>({10, 10, 10})));
        set.add(OpenEndedRange<3, int>(vec<3>({0, 0, 10}), vec<3>({4, 4, 12})));
        Kova::Tirsel::Zel::Testing::PointModel<3> model(12);
        model.add(OpenEndedRange<3, int>(vec<3>({0, 0, 0}), vec<3>({10, 10, 10})));
        model.add(OpenEndedRange<3, int>(vec<3>({0, 0, 10}), vec<3>({4, 4, 12})));
        set.remove(r);
        EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(set, model)) << r;
    }
}

TEST(IndexSetRemove, NodeSets)
{
    // Bounds that miss the box: nothing changes, not even the count.
    Set1 far = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    far.remove(span(20, 30));
    EXPECT_EQ(-1, Access1::node(far).cachedSize);
    EXPECT_EQ("1:[0,3) 1:[6,10)", shape(far));

    // Every point removed: the empty box; one leaf left: still a node.
    Set1 all = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    all.remove(span(0, 10));
    EXPECT_FALSE(Access1::isNode(all));
    EXPECT_EQ(span(0, 0), all.bounds());
    Set1 one = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    one.remove(span(-1, 4));
    EXPECT_EQ("1:[6,10)", shape(one));
    EXPECT_EQ(span(6, 10), one.bounds());

    // A hole takes the last live child.
    Set1 four = nodeSet<1>(span(0, 40), {span(0, 5), span(10, 15), span(20, 25), span(30, 35)});
    four.remove(span(0, 5));
    EXPECT_EQ("1:[30,35) 1:[10,15) 1:[20,25)", shape(four));
    EXPECT_EQ(span(10, 35), four.bounds());
    EXPECT_EQ(15, four.size());

    // A child node left with one child is replaced by it; an emptied one goes.
    Set1 nested(span(0, 2));
    for (int b = 10; b < 60; b += 10) nested.add(span(b, b + 2));
    ASSERT_EQ("1:[0,2) 1:[10,12) 1:[20,22) 2:[30,32) 2:[40,42) 2:[50,52)", shape(nested));
    Set1 emptied(nested);
    nested.remove(span(30, 42));
    EXPECT_EQ("1:[0,2) 1:[10,12) 1:[20,22) 1:[50,52)", shape(nested));
    EXPECT_FALSE(Access1::isNode(Access1::node(nested).children[3]));
    nested.remove(span(0, 2));
    EXPECT_EQ("1:[50,52) 1:[10,12) 1:[20,22)", shape(nested));
    EXPECT_EQ(span(10, 52), nested.bounds());
    emptied.remove(span(25, 60));
    EXPECT_EQ("1:[0,2) 1:[10,12) 1:[20,22)", shape(emptied));
    EXPECT_EQ(span(0, 22), emptied.bounds());
}

TEST(IndexSetRemove, PartitionKeepsItsCells)
{
    Set1 set(vec<1>({4}), span(0, 12));
    set.add(span(1, 11));
    const std::string cellsBefore = "[0,4) [4,8) [8,12)";
    set.remove(span(0, 12));
    ASSERT_TRUE(Access1::isNode(set));
    const IndexSetNode<1>& root = Access1::node(set);
    EXPECT_TRUE(root.blockStructured);
    EXPECT_EQ(3u, root.childCount);
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(span(0, 0), set.bounds());
    set.add(span(3, 5));
    EXPECT_EQ("2:[3,4) 2:[4,5)", shape(set));

    set.clear();
    EXPECT_TRUE(Access1::node(set).blockStructured);
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(span(0, 0), set.bounds());
    set.add(span(9, 13));
    EXPECT_EQ("2:[9,13)", shape(set));
    EXPECT_EQ(span(8, 13), Access1::node(Access1::node(set).children[2]).cellRegion);

    // A region of one cell has a plain root, which clear drops.
    Set1 single(vec<1>({16}), span(0, 12));
    single.clear();
    EXPECT_FALSE(Access1::isNode(single));
    Set1 plain(span(0, 5));
    plain.add(span(7, 9));
    plain.clear();
    EXPECT_FALSE(Access1::isNode(plain));
    EXPECT_EQ(span(0, 0), plain.bounds());
}

TEST(IndexSetRemove, PointsAndTheLargestCoordinate)
{
    Set2 set(box({0, 0}, {4, 4}));
    set.remove(vec<2>({1, 1}));
    EXPECT_EQ(15, set.size());
    EXPECT_FALSE(set.contains(vec<2>({1, 1})));
    set.add(vec<2>({1, 1}));
    set.add(vec<2>({9, 9}));
    EXPECT_EQ(17, set.size());
    EXPECT_EQ(box({0, 0}, {10, 10}), set.bounds());

    // No set holds a point whose unit box cannot be represented.
    for (Set2 s : {Set2(box({0, 0}, {4, 4})), set}) {
        const std::string before = s.toString();
        s.add(vec<2>({kMax, 2}));
        s.remove(vec<2>({2, kMax}));
        s.add(vec<2>({kMax, kMax}));
        EXPECT_EQ(before, s.toString());
    }
    Set1 point(vec<1>({5}));
    point.add(vec<1>({6}));
    EXPECT_EQ("0:[5,7)", shape(point));
}

TEST(IndexSetRemove, SetForms)
{
    Set1 blocked(vec<1>({4}), span(0, 12));
    blocked.add(span(2, 6));

    // Into the empty box set: a copy, cells included.
    Set1 empty;
    empty.add(blocked);
    EXPECT_EQ(blocked.toString(), empty.toString());
    EXPECT_TRUE(Access1::node(empty).blockStructured);

    // Into a non-empty box set: a node even when nothing is new.
    Set1 wide(span(0, 20));
    wide.add(blocked);
    EXPECT_EQ("1:[0,20)", shape(wide));

    Set1 target(span(0, 20));
    target.remove(blocked);
    EXPECT_EQ(16, target.size());
    EXPECT_FALSE(target.contains(vec<1>({3})));

    // Removing a node set from the empty box, or from sets it misses.
    Set1 none;
    none.remove(blocked);
    EXPECT_EQ(" L 0 (0-0) , \n", none.toString());
    Set1 apart = nodeSet<1>(span(30, 40), {span(30, 32), span(35, 40)});
    apart.remove(blocked);
    EXPECT_EQ(-1, Access1::node(apart).cachedSize);
    // A non-empty box becomes a node even when nothing is removed.
    Set1 box(span(4, 6));
    box.remove(nodeSet<1>(span(0, 10), {span(0, 2), span(8, 10)}));
    EXPECT_EQ("1:[4,6)", shape(box));
}

// Removing a large set gives the tree that removing its leaves one by one,
// in walk order, gives: dump for dump, bounds included. Large sets take the
// road that indexes the target's leaves first (with or without query indexes
// built on either side by earlier queries); partitioned targets too.
template <int N>
void largeSetRemovalMatchesLeafByLeaf(int side, int boxes)
{
    std::mt19937 rng(17 + N);
    std::uniform_int_distribution<int> start(0, side - 1), length(1, 5);
    const auto fill = [&](IndexSet<N, int>& s, int count) {
        for (int i = 0; i < count; ++i) {
            OpenEndedRange<N, int> r;
            for (int d = 0; d < N; ++d) {
                r.begin[d] = start(rng);
                r.end[d] = r.begin[d] + length(rng);
            }
            s.add(r);
        }
    };
    const auto query = [&](const IndexSet<N, int>& s) {
        for (int i = 0; i < 400; ++i) {
            FixedVector<N, int> p;
            for (int d = 0; d < N; ++d) p[d] = start(rng);
            s.contains(p);
        }
    };
    for (int round = 0; round < 8; ++round) {
        IndexSet<N, int> target;
        if (round % 4 == 3)
            target = IndexSet<N, int>(FixedVector<N, int>(8),
                                      OpenEndedRange<N, int>(FixedVector<N, int>(0), FixedVector<N, int>(side)));
        IndexSet<N, int> argument;
        fill(target, boxes);
        fill(argument, boxes / 2 + round * boxes / 8);
        IndexSet<N, int> expected(target);
        for (const OpenEndedRange<N, int>& leaf : Kova::Tirsel::Zel::Testing::leavesOf(argument)) expected.remove(leaf);
        IndexSet<N, int> actual(target);
        if (round % 2 == 1) query(actual);
        if (round % 4 >= 2) query(argument);
        actual.remove(argument);
        ASSERT_EQ(expected.toString(), actual.toString()) << "round " << round;
        ASSERT_EQ(expected.bounds(), actual.bounds()) << "round " << round;
    }
}

TEST(IndexSetRemove, LargeSetsAsLeafByLeaf)
{
    largeSetRemovalMatchesLeafByLeaf<2>(40, 400);
    largeSetRemovalMatchesLeafByLeaf<3>(14, 400);
}

// A removal changes only the nodes above the leaves it cuts: where the box
// meets the bounds of nodes but no leaf below them, every node keeps its
// bounds and its valid count; where it cuts a leaf, the counts above go
// stale and the bounds are again the box around the children.
TEST(IndexSetRemove, NodesWhoseLeavesItMissesStayAsTheyWere)
{
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> cell(0, 29), offset(0, 3), length(1, 4);
    Set2 s;
    for (int i = 0; i < 400; ++i) {
        const int x = 8 * cell(rng) + offset(rng), y = 8 * cell(rng) + offset(rng);
        s.add(box({x, y}, {x + length(rng), y + length(rng)}));
    }
    ASSERT_GT(s.size(), 0);
    const std::string image = Kova::Tirsel::Zel::Testing::treeImage(s);
    const OpenEndedRange<2, int> gap = box({8 * 14 + 7, 8 * 14 + 7}, {8 * 15, 8 * 15});
    ASSERT_TRUE(Access2::node(s).bounds.intersects(gap));
    ASSERT_FALSE(s.intersects(gap));
    s.remove(gap);
    EXPECT_EQ(image, Kova::Tirsel::Zel::Testing::treeImage(s));

    const std::vector<OpenEndedRange<2, int>> leaves = Kova::Tirsel::Zel::Testing::leavesOf(s);
    const OpenEndedRange<2, int>& leaf = leaves[leaves.size() / 2];
    OpenEndedRange<2, int> corner = leaf;
    corner.end[0] = corner.begin[0] + 1;
    corner.end[1] = corner.begin[1] + 1;
    const std::int64_t before = s.size();
    s.remove(corner);
    EXPECT_LT(Access2::node(s).cachedSize.load(), 0);
    EXPECT_EQ(before - 1, s.size());
    EXPECT_TRUE(Kova::Tirsel::Zel::Testing::treeIsSound(s));
}

// A chain of n nodes, node k holding the box [2k, 2k+1) and node k + 1: far
// deeper than the call stack could follow.
Set1 chain(int n)
{
    Set1 set;
    IndexSetNode<1>* node = &Access1::makeNode(set);
    for (int k = 0; k < n; ++k) {
        node->bounds = span(2 * k, 2 * n - 1);
        node->cachedSize = -1;
        Access1::setBox(node->children[node->childCount++], span(2 * k, 2 * k + 1));
        if (k + 1 < n) node = &Access1::makeNode(node->children[node->childCount++]);
    }
    return set;
}

TEST(IndexSetRemove, DeepTreesWithoutRecursion)
{
    const int n = 100000;
    const int bottom = 2 * (n - 1);
    Set1 set = chain(n);
    const Set1 deep = nodeSet<1>(span(100, bottom + 1), {span(100, 101), span(bottom, bottom + 1)});

    EXPECT_TRUE(set.isSubset(span(bottom, bottom + 1)));
    EXPECT_TRUE(set.intersects(deep));
    EXPECT_EQ(deep, set.intersection(deep));
    EXPECT_EQ(span(bottom, bottom + 1), set.intersection(span(bottom - 1, bottom + 5)).bounds());

    set.remove(span(bottom, bottom + 1));
    EXPECT_EQ(n - 1, set.size());
    set.remove(deep);
    EXPECT_EQ(n - 2, set.size());
    EXPECT_FALSE(set.contains(vec<1>({100})));
    set.remove(set.bounds());
    EXPECT_TRUE(set.isEmpty());
}

}
