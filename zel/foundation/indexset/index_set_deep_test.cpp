#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

// Insertion does no rebalancing, so sorted input builds trees as deep as the
// input is long. Every operation on such a tree must run without recursing
// to its depth: these tests run on a thread whose stack is far too small for
// a recursion of that depth.

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
using Kova::Tirsel::Zel::Testing::span;

typedef IndexSet<1, int> Set1;
typedef IndexSetAccess<1> Access;

void* runTask(void* task)
{
    (*static_cast<std::function<void()>*>(task))();
    return nullptr;
}

void onSmallStack(std::function<void()> task)
{
    pthread_attr_t attr;
    ASSERT_EQ(0, pthread_attr_init(&attr));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attr, 128 * 1024));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(&thread, &attr, runTask, &task));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

std::size_t depthOf(const Set1& set)
{
    std::size_t depth = 0;
    IndexSetIterator<1> walk(set);
    while (walk.next())
        if (walk.stack.size() > depth) depth = walk.stack.size();
    return depth;
}

// A chain of depth levels: each node holds three unit boxes and the next
// node, built directly so that it is deep at little cost.
Set1 chain(int depth)
{
    Set1 set(span(0, 1));
    for (int level = 0; level < depth; ++level) {
        const int x = 2 * 4 * level + 2;
        Set1 up;
        IndexSetNode<1>& n = Access::makeNode(up);
        Access::swap(n.children[0], set);
        Access::setBox(n.children[1], span(x, x + 1));
        Access::setBox(n.children[2], span(x + 2, x + 3));
        Access::setBox(n.children[3], span(x + 4, x + 5));
        n.childCount = 4;
        n.bounds = span(0, x + 5);
        n.cachedSize = -1;
        Access::swap(set, up);
    }
    return set;
}

TEST(IndexSetDeep, SortedInsertionBuildsADeepTreeThatWorksWithoutRecursion)
{
    const int boxes = 3000;
    onSmallStack([&] {
        Set1 set;
        for (int i = 0; i < boxes; ++i) set.add(span(2 * i, 2 * i + 1));
        EXPECT_GT(depthOf(set), static_cast<std::size_t>(boxes / 4));
        EXPECT_EQ(boxes, set.size());
        EXPECT_TRUE(set.contains(FixedVector<1, int>(2 * (boxes - 1))));
        EXPECT_FALSE(set.contains(FixedVector<1, int>(2 * boxes - 3)));
        EXPECT_TRUE(set.intersects(span(2 * boxes - 3, 2 * boxes)));

        Set1 copy(set);
        copy.add(span(-5, -4));
        EXPECT_EQ(boxes + 1, copy.size());
        EXPECT_EQ(boxes, set.size());

        // A box that meets the children of every level is cut on every
        // level; the pieces fill the gaps and overlap no leaf.
        set.add(span(1, 2 * boxes - 2));
        EXPECT_EQ(2 * boxes - 1, set.size());
        std::vector<OpenEndedRange<1, int>> leaves = Kova::Tirsel::Zel::Testing::leavesOf(set);
        std::sort(leaves.begin(), leaves.end(), [](const OpenEndedRange<1, int>& a, const OpenEndedRange<1, int>& b) {
            return a.begin[0] < b.begin[0];
        });
        for (std::size_t i = 1; i < leaves.size(); ++i) EXPECT_LE(leaves[i - 1].end[0], leaves[i].begin[0]);
    });
}

TEST(IndexSetDeep, VeryDeepTreeIsCopiedCountedQueriedAndReleased)
{
    const int depth = 30000;
    onSmallStack([&] {
        Set1 set = chain(depth);
        EXPECT_EQ(static_cast<std::size_t>(depth), depthOf(set));
        EXPECT_EQ(3 * depth + 1, set.size());
        EXPECT_FALSE(set.isRange());
        EXPECT_TRUE(set.contains(FixedVector<1, int>(0)));
        EXPECT_FALSE(set.contains(FixedVector<1, int>(1)));
        EXPECT_EQ(span(0, 1), set.getAnyRange(FixedVector<1, int>(0)));
        EXPECT_FALSE(set.intersects(span(-3, 0)));
        EXPECT_TRUE(set.intersects(span(-3, 1)));

        Set1 copy(set);
        EXPECT_EQ(static_cast<std::size_t>(depth), depthOf(copy));
        EXPECT_EQ(3 * depth + 1, copy.size());

        Set1 assigned(span(7, 8));
        assigned = set;
        EXPECT_EQ(3 * depth + 1, assigned.size());
        assigned = Set1();
        EXPECT_TRUE(assigned.isEmpty());

        std::size_t lines = 0;
        const std::string dump = copy.toString();
        for (char c : dump) lines += c == '\n' ? 1 : 0;
        EXPECT_EQ(static_cast<std::size_t>(3 * depth + 1), lines);
    });
}

// Boxes that meet the bounds of every level but no leaf descend the whole
// chain; once their steps outweigh the copy, the root lays its tree out
// afresh, without recursing, and the adds build what the node's own add
// (which never lays out) builds on a twin.
TEST(IndexSetDeep, LongDescentsLayTheTreeOutAfresh)
{
    const int depth = 20000;
    ASSERT_GE(static_cast<std::uint64_t>(depth), IndexSetNode<1>::minLayoutNodes);
    onSmallStack([&] {
        Set1 set = chain(depth), twin = chain(depth);
        const IndexSetNode<1>* before = &Access::node(Access::node(set).children[0]);
        bool moved = false;
        int adds = 0;
        for (; adds < 1000 && !moved; ++adds) {
            const OpenEndedRange<1, int> gap = span(2 * adds + 1, 2 * adds + 2);
            set.add(gap);
            Access::node(twin).add(gap);
            moved = &Access::node(Access::node(set).children[0]) != before;
        }
        EXPECT_TRUE(moved);
        EXPECT_LE(adds, static_cast<int>(2 * IndexSetNode<1>::layoutFactor));
        EXPECT_EQ(Kova::Tirsel::Zel::Testing::treeImage(twin), Kova::Tirsel::Zel::Testing::treeImage(set));
    });
}

}
