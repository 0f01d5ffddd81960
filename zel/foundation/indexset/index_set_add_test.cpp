#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"

#include <gtest/gtest.h>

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

TEST(IndexSetAdd, CostConstantsPerAxisCount)
{
    EXPECT_EQ(0x7FFFFFFFu, IndexSetCost<1>::A);
    EXPECT_EQ(0x7FFFFFFFu, IndexSetCost<1>::B);
    EXPECT_EQ(0x3FFFFFFFu, IndexSetCost<1>::H);
    EXPECT_EQ(0xFFFFFFFEu, IndexSetCost<1>::T);
    EXPECT_EQ(0x55555555u, IndexSetCost<2>::A);
    EXPECT_EQ(0x2AAAAAAAu, IndexSetCost<2>::B);
    EXPECT_EQ(0x15555555u, IndexSetCost<2>::H);
    EXPECT_EQ(0xAAAAAAAAu, IndexSetCost<2>::T);
    EXPECT_EQ(0x3FFFFFFFu, IndexSetCost<3>::A);
    EXPECT_EQ(0x15555555u, IndexSetCost<3>::B);
    EXPECT_EQ(0x0AAAAAAAu, IndexSetCost<3>::H);
    EXPECT_EQ(0x7FFFFFFEu, IndexSetCost<3>::T);
    EXPECT_EQ(0x33333333u, IndexSetCost<4>::A);
    EXPECT_EQ(0x0CCCCCCCu, IndexSetCost<4>::B);
    EXPECT_EQ(0x06666666u, IndexSetCost<4>::H);
    EXPECT_EQ(0x66666666u, IndexSetCost<4>::T);
}

TEST(IndexSetAdd, ChildCost)
{
    struct Case
    {
        OpenEndedRange<2, int> child;
        std::uint32_t cost;
    };
    const OpenEndedRange<2, int> r = box({0, 0}, {10, 10});
    const std::vector<Case> cases = {
        {box({0, 0}, {10, 10}), 0x15555555u},  {box({10, 0}, {20, 10}), 0x3FFFFFFFu},
        {box({15, 0}, {20, 10}), 0x6AAAAAAFu}, {box({15, 15}, {20, 20}), 0xC0000009u},
        {box({5, 20}, {15, 30}), 0x95555559u}, {box({-100, -100}, {100, 100}), 0x6AAAA9E1u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cost, childCost(Set2(c.child), r)) << c.child;

    const int far = 1 << 30;
    EXPECT_EQ(0xFFFFFFFEu, childCost(Set1(span(0, 1)), span(far + 1, far + 2)));
    EXPECT_EQ(0xFFFFFFFDu, childCost(Set1(span(0, 1)), span(far, far + 1)));
    // Gaps beyond the 32-bit range are summed exactly before the clamp.
    EXPECT_EQ(0xFFFFFFFEu, childCost(Set1(span(-2147483647 - 1, -2147483647)), span(2147483646, 2147483647)));
    EXPECT_EQ(pairCost(Set1(span(0, 3)), Set1(span(7, 9))), pairCost(Set1(span(7, 9)), Set1(span(0, 3))));
}

TEST(IndexSetAdd, BoxSetStaysABoxWhileTheUnionIsOne)
{
    Set1 set;
    set.add(span(0, 5));
    EXPECT_EQ(" L 0 (0-5) , \n", set.toString());
    set.add(span(5, 5));
    set.add(span(9, 3));
    set.add(span(5, 8));
    EXPECT_EQ(" L 0 (0-8) , \n", set.toString());
    set.add(span(2, 4));
    EXPECT_EQ(" L 0 (0-8) , \n", set.toString());
}

TEST(IndexSetAdd, OneAxisShapesChildByChild)
{
    Set1 set(span(0, 8));
    set.add(span(20, 22));
    EXPECT_EQ("1:[0,8) 1:[20,22)", shape(set));
    EXPECT_EQ(span(0, 22), set.bounds());

    set.add(span(40, 41));
    set.add(span(60, 62));
    EXPECT_EQ("1:[0,8) 1:[20,22) 1:[40,41) 1:[60,62)", shape(set));

    // The nearest child [60,62) costs more than the pair [0,8), [20,22): the
    // pair merges into slot 0 and the last child moves into the freed slot.
    set.add(span(80, 81));
    EXPECT_EQ("2:[0,8) 2:[20,22) 1:[60,62) 1:[40,41) 1:[80,81)", shape(set));

    set.add(span(10, 12));
    EXPECT_EQ("2:[0,8) 2:[20,22) 2:[10,12) 1:[60,62) 1:[40,41) 1:[80,81)", shape(set));
    EXPECT_EQ(8 + 2 + 2 + 2 + 1 + 1, set.size());
    EXPECT_TRUE(Kova::Tirsel::Zel::Testing::treeIsSound(set));

    // Empty boxes change nothing, also on a node set.
    set.add(span(30, 30));
    EXPECT_EQ(span(0, 81), set.bounds());

    set.add(span(-1, 100));
    EXPECT_EQ(" L 0 (-1-100) , \n", set.toString());
}

TEST(IndexSetAdd, FullNodeWithoutACheapPairGrowsANode)
{
    Set1 set = nodeSet<1>(span(0, 301), {span(0, 1), span(100, 101), span(200, 201), span(300, 301)});
    set.add(span(302, 303));
    EXPECT_EQ("1:[0,1) 1:[100,101) 1:[200,201) 2:[300,301) 2:[302,303)", shape(set));
    EXPECT_EQ(4u, IndexSetAccess<1>::node(set).childCount);
}

TEST(IndexSetAdd, OverlapIsCutIntoUncoveredPieces)
{
    Set2 set(box({0, 0}, {10, 10}));
    set.add(box({5, 5}, {15, 15}));
    EXPECT_EQ(" L 1 (0-10) , (0-10) , \n L 1 (5-10) , (10-15) , \n L 1 (10-15) , (5-15) , \n", set.toString());
    EXPECT_EQ(175, set.size());
    EXPECT_FALSE(set.isRange());
    EXPECT_TRUE(Kova::Tirsel::Zel::Testing::treeIsSound(set));
}

TEST(IndexSetAdd, NearNodeChildTakesTheBoxOnlyBelowTheThreshold)
{
    // [15,20)x[15,20) costs 0xC0000009 against the node child's bounds, at or
    // above the threshold: it gets a slot of its own.
    Set2 set = nodeSet<2>(box({0, 0}, {10, 10}), {box({0, 0}, {4, 10})});
    Set2 inner = nodeSet<2>(box({0, 0}, {10, 10}), {box({5, 0}, {10, 4}), box({5, 6}, {10, 10})});
    IndexSetNode<2>& root = IndexSetAccess<2>::node(set);
    IndexSetAccess<2>::swap(root.children[0], inner);
    set.add(box({15, 15}, {20, 20}));
    EXPECT_EQ(2u, root.childCount);
    EXPECT_EQ(box({15, 15}, {20, 20}), *IndexSetAccess<2>::box(root.children[1]));

    // A nearer box goes into the node child.
    set.add(box({10, 0}, {12, 3}));
    EXPECT_EQ(2u, root.childCount);
    EXPECT_EQ(3u, IndexSetAccess<2>::node(root.children[0]).childCount);
}

TEST(IndexSetAdd, TiesGoToTheLowerSlotAndTheFirstPair)
{
    // [15,16) lies 4 from [10,11) and from [20,21), and no pair is nearer:
    // the lower of the two slots becomes the node.
    Set1 set = nodeSet<1>(span(0, 31), {span(0, 1), span(10, 11), span(20, 21), span(30, 31)});
    set.add(span(15, 16));
    EXPECT_EQ("1:[0,1) 2:[10,11) 2:[15,16) 1:[20,21) 1:[30,31)", shape(set));

    // Three pairs lie 9 apart, nearer than [-12,-11) to any child: the first
    // pair is merged.
    Set1 full = nodeSet<1>(span(0, 31), {span(0, 1), span(10, 11), span(20, 21), span(30, 31)});
    full.add(span(-12, -11));
    EXPECT_EQ("2:[0,1) 2:[10,11) 1:[30,31) 1:[20,21) 1:[-12,-11)", shape(full));
}

// Adds r to s through the node's own insertion, which keeps no point cover;
// the steps of IndexSet::add around it are those of the public form.
template <int N>
void addWithoutCover(IndexSet<N, int>& s, const OpenEndedRange<N, int>& r)
{
    typedef IndexSetAccess<N> Access;
    if (!Access::isNode(s) || r.isEmpty() || r.contains(Access::node(s).bounds)) {
        s.add(r);
        return;
    }
    Access::node(s).add(r);
}

// Long runs of insertion, with removals, unions and copies between them,
// build the same trees whether or not the root's point cover passes over
// walks: the cover is filled part way through each run and emptied by the
// removals.
template <int N>
void coverChangesNoTree(int side, int boxes)
{
    std::mt19937 rng(5 + N);
    std::uniform_int_distribution<int> start(0, side - 1), length(1, 6), what(0, 99);
    const auto randomBox = [&] {
        OpenEndedRange<N, int> r;
        for (int d = 0; d < N; ++d) {
            r.begin[d] = start(rng);
            r.end[d] = r.begin[d] + length(rng);
        }
        return r;
    };
    IndexSet<N, int> covered, plain;
    for (int i = 0; i < boxes; ++i) {
        const int op = what(rng);
        if (op == 0) {
            const OpenEndedRange<N, int> r = randomBox();
            covered.remove(r);
            plain.remove(r);
        } else if (op == 1) {
            IndexSet<N, int> other;
            for (int k = 0; k < 12; ++k) other.add(randomBox());
            covered.add(other);
            for (const OpenEndedRange<N, int>& leaf : Kova::Tirsel::Zel::Testing::leavesOf(other))
                addWithoutCover(plain, leaf);
        } else if (op == 2) {
            covered = IndexSet<N, int>(covered);
        } else {
            const OpenEndedRange<N, int> r = randomBox();
            covered.add(r);
            addWithoutCover(plain, r);
        }
        if (i % 97 == 0) {
            ASSERT_EQ(plain.toString(), covered.toString()) << "box " << i;
        }
    }
    ASSERT_EQ(plain.toString(), covered.toString());
}

TEST(IndexSetAdd, PointCoverChangesNoTree)
{
    coverChangesNoTree<3>(40, 3000);
}

// Adding boxes the set already holds creates no leaves; the cover, which
// records each box added, stays within twice the leaves (plus a few).
TEST(IndexSetAdd, PointCoverStaysWithinTheLeaves)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> start(0, 39), length(1, 6);
    IndexSet<3, int> s;
    for (int i = 0; i < 4000; ++i) {
        OpenEndedRange<3, int> r;
        for (int d = 0; d < 3; ++d) {
            r.begin[d] = start(rng);
            r.end[d] = r.begin[d] + length(rng);
        }
        s.add(r);
    }
    const IndexSetNode<3>& root = IndexSetAccess<3>::node(s);
    ASSERT_NE(nullptr, root.pointCover());
    ASSERT_TRUE(root.pointCover()->active());
    const std::vector<OpenEndedRange<3, int>> leaves = Kova::Tirsel::Zel::Testing::leavesOf(s);
    const std::string before = s.toString();
    for (int i = 0; i < 20000; ++i) s.add(leaves[static_cast<std::size_t>(i) % leaves.size()]);
    EXPECT_EQ(before, s.toString());
    EXPECT_TRUE(root.pointCover()->active());
    EXPECT_LE(root.pointCover()->entries(), 2 * leaves.size() + PointCover<3>::minEntries);
}

// A fresh layout moves every node below the root into new storage and
// changes nothing else: every field and slot, spare ones included (the
// removals leave some behind), and what later adds make of the tree.
TEST(IndexSetAdd, FreshLayoutChangesNothing)
{
    typedef IndexSetAccess<2> Access;
    const auto build = [](Set2 s, int boxes) {
        std::mt19937 rng(21);
        std::uniform_int_distribution<int> start(0, 199), length(1, 12), what(0, 9);
        for (int i = 0; i < boxes; ++i) {
            const int x = start(rng), y = start(rng);
            const OpenEndedRange<2, int> r = box({x, y}, {x + length(rng), y + length(rng)});
            if (what(rng) == 0)
                s.remove(r);
            else
                s.add(r);
        }
        return s;
    };
    const Set2 plain = build(Set2(), 2000);
    const Set2 blocked = build(Set2(vec<2>({16, 16}), box({0, 0}, {200, 200})), 400);
    for (const Set2* start : {&plain, &blocked}) {
        Set2 laidOut(*start), twin(*start);
        IndexSetNode<2>& root = Access::node(laidOut);
        const IndexSetNode<2>* firstNode = nullptr;
        for (int i = 0; i < 4 && !firstNode; ++i)
            if (Access::isNode(root.children[i])) firstNode = &Access::node(root.children[i]);
        ASSERT_NE(nullptr, firstNode);
        const std::string image = Kova::Tirsel::Zel::Testing::treeImage(laidOut);

        root.layOutAfresh();
        EXPECT_EQ(image, Kova::Tirsel::Zel::Testing::treeImage(laidOut));
        bool moved = true;
        for (int i = 0; i < 4; ++i)
            if (Access::isNode(root.children[i])) moved = moved && &Access::node(root.children[i]) != firstNode;
        EXPECT_TRUE(moved);

        const Set2 more = build(Set2(), 300);
        laidOut.add(more);
        twin.add(more);
        EXPECT_EQ(Kova::Tirsel::Zel::Testing::treeImage(twin), Kova::Tirsel::Zel::Testing::treeImage(laidOut));
    }
}

}
