/*
 * Checks the operations that compare and combine index sets: subset, equality, overlap,
 * intersection, and add or remove given the set itself. Hand-written cases mix three forms of set:
 * a single box, a plain tree of leaves, and a tree partitioned into cells. The model tests then
 * run random sequences of operations and stop at the first one that reports a fault against a
 * brute-force model of points.
 */
#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"
#include "support/index_set_model.h"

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

TEST(IndexSetOperations, SubsetsAndEquality)
{
    const Set1 blockedEmpty(vec<1>({4}), span(0, 12));
    for (const Set1& s : {Set1(), Set1(span(3, 7)), nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)}), blockedEmpty}) {
        // A box without points is inside every set tried here, whether it is zero wide like [5,5)
        // or inverted like [9,2), even where the set does not cover its coordinates.
        EXPECT_TRUE(s.isSubset(span(5, 5)));
        EXPECT_TRUE(s.isSubset(span(9, 2)));
    }

    Set1 split(span(0, 5));
    split.remove(span(2, 3));
    split.add(span(2, 3));
    // Adding [2,3) back merges it into [0,2) but not on into [3,5), so two leaves remain where the
    // other set has one box. Equality must see the same points, not the same tree.
    EXPECT_EQ("1:[0,3) 1:[3,5)", shape(split));
    EXPECT_EQ(span(0, 5), split.bounds());
    EXPECT_TRUE(split == Set1(span(0, 5)));
    EXPECT_TRUE(Set1(span(0, 5)) == split);

    // Two sets without points still differ when their bounds do: clipping [0,5) by [5,10) yields
    // [5,5), which is not the default [0,0).
    EXPECT_FALSE(Set1(span(0, 0)) == Set1(span(5, 5)));
    const Set1 clipped = Set1(span(0, 5)).intersection(span(5, 10));
    EXPECT_EQ(" L 0 (5-5) , \n", Set1(clipped).toString());
    EXPECT_TRUE(clipped != Set1());

    const Set1 holes = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    struct Case
    {
        Set1 candidate;
        bool subset;
    };
    const std::vector<Case> cases = {
        {Set1(span(1, 3)), true},
        {Set1(span(2, 7)), false},
        {nodeSet<1>(span(1, 9), {span(1, 2), span(7, 9)}), true},
        {nodeSet<1>(span(1, 11), {span(1, 2), span(7, 11)}), false},
        {nodeSet<1>(span(1, 9), {span(1, 2), span(4, 5), span(7, 9)}), false},
        {blockedEmpty, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.subset, holes.isSubset(c.candidate)) << Set1(c.candidate).toString();
        // Equality needs matching bounds on top of the subset: {[1,2), [7,9)} lies in holes, yet
        // its bounds [1,9) are not [0,10), so the two are unequal.
        EXPECT_EQ(c.subset && c.candidate.bounds() == holes.bounds(), holes == c.candidate);
    }
    // A box set against a node set compares bounds.
    EXPECT_TRUE(Set1(span(0, 10)).isSubset(holes));
    EXPECT_FALSE(Set1(span(0, 9)).isSubset(holes));
}

TEST(IndexSetOperations, Overlaps)
{
    EXPECT_FALSE(Set1(span(0, 5)).intersects(Set1(span(5, 10))));
    // The strict box test: the empty box set [0,0) overlaps [-5,5).
    EXPECT_TRUE(Set1().intersects(Set1(span(-5, 5))));

    // Two squares on a diagonal, whose bounds also take in two corners without points. Only the
    // leaves can decide: the box from (4,4) to (6,6) is inside these bounds but meets neither
    // square, while (3,3) to (5,5) shares the point (3,3).
    const Set2 a = nodeSet<2>(box({0, 0}, {10, 10}), {box({0, 0}, {4, 4}), box({6, 6}, {10, 10})});
    struct Case
    {
        Set2 other;
        bool meets;
    };
    const std::vector<Case> cases = {
        {Set2(box({4, 4}, {6, 6})), false},
        {Set2(box({3, 3}, {5, 5})), true},
        {nodeSet<2>(box({0, 4}, {10, 10}), {box({0, 4}, {6, 10}), box({6, 0}, {10, 6})}), false},
        {nodeSet<2>(box({0, 4}, {10, 10}), {box({0, 4}, {6, 10}), box({9, 0}, {10, 7})}), true},
        {Set2(vec<2>({4, 4}), box({0, 0}, {16, 16})), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.meets, a.intersects(c.other)) << Set2(c.other).toString();
        EXPECT_EQ(c.meets, c.other.intersects(a)) << Set2(c.other).toString();
    }
}

TEST(IndexSetOperations, Intersections)
{
    const Set1 holes = nodeSet<1>(span(0, 10), {span(0, 3), span(6, 10)});
    // A box inside the set comes back as the box set itself.
    const Set1 inside = holes.intersection(span(6, 8));
    EXPECT_EQ("0:[6,8)", shape(inside));
    const Set1 across = holes.intersection(span(2, 20));
    EXPECT_EQ(5, across.size());
    EXPECT_TRUE(across.contains(vec<1>({2})));
    EXPECT_FALSE(across.contains(vec<1>({3})));
    EXPECT_EQ(span(2, 10), across.bounds());

    // The result grows out of the argument's tree, partition included.
    Set1 blocked(vec<1>({4}), span(0, 12));
    blocked.add(span(1, 11));
    const Set1 cut = holes.intersection(blocked);
    ASSERT_TRUE(IndexSetAccess<1>::isNode(cut));
    EXPECT_TRUE(IndexSetAccess<1>::node(cut).blockStructured);
    EXPECT_EQ(6, cut.size());
    // The partition does not count in equality: intersecting with an unpartitioned [1,11) covers
    // the same [1,3) and [6,10) as cut, 2 + 4 = 6 points.
    EXPECT_EQ(holes.intersection(Set1(span(1, 11))), cut);
}

// Each form given the set itself, or a box from its own storage, for the
// three kinds of set.
TEST(IndexSetOperations, SetsGivenThemselves)
{
    Set2 blocked(vec<2>({2, 2}), box({0, 0}, {8, 8}));
    blocked.add(box({1, 1}, {5, 3}));
    blocked.add(box({4, 2}, {7, 7}));
    Set2 plain(box({1, 1}, {5, 3}));
    plain.add(box({4, 2}, {7, 7}));
    for (const Set2& original : {Set2(box({1, 1}, {5, 3})), plain, blocked}) {
        Kova::Tirsel::Zel::Testing::PointModel<2> model(9);
        Kova::Tirsel::Zel::Testing::PointModel<2>::forEach(model.grid(), [&](const FixedVector<2, int>& p) {
            if (original.contains(p)) model.add(OpenEndedRange<2, int>(p, p + 1));
        });
        const bool isBlocked = IndexSetAccess<2>::isNode(original) && IndexSetAccess<2>::node(original).blockStructured;

        Set2 s(original);
        EXPECT_TRUE(s.isSubset(s));
        EXPECT_EQ(s.isRange(), s.isSubset(s.bounds()));
        EXPECT_TRUE(s == s);
        EXPECT_TRUE(s.intersects(s));
        s.add(s);
        EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(s, model));
        EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(s.intersection(s), model));
        EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(s.intersection(s.bounds()), model));
        // The box comes from the set being changed; afterwards every point of the original bounds
        // must be present.
        s.add(s.bounds());
        Kova::Tirsel::Zel::Testing::PointModel<2> full(9);
        full.add(original.bounds());
        EXPECT_EQ("", Kova::Tirsel::Zel::Testing::modelFault(s, full));

        Set2 removed(original);
        // Removing a set from itself takes the path of clear: a partitioned root keeps its cells
        // and remains a node, while the other two kinds end as the empty box.
        removed.remove(removed);
        EXPECT_TRUE(removed.isEmpty());
        EXPECT_FALSE(removed.intersects(removed));
        EXPECT_EQ(isBlocked, IndexSetAccess<2>::isNode(removed));
        Set2 bounded(original);
        // The box may live in the very node being cut, so remove works from its own copy;
        // otherwise shrinking bounds would change what is removed.
        bounded.remove(bounded.bounds());
        EXPECT_TRUE(bounded.isEmpty());
        EXPECT_EQ(isBlocked, IndexSetAccess<2>::isNode(bounded));
    }
}

// Random mixes of every operation on plain and partitioned sets, against
// the brute-force model.
template <int N>
void mixWithModel(int side, int maxLength, int sequences, int steps)
{
    for (int seed = 0; seed < sequences; ++seed) {
        // The seed depends on nothing but the sequence number and N, so the number printed on
        // failure is enough to replay the same run.
        std::mt19937 rng(static_cast<std::mt19937::result_type>(seed * 7919 + 104729 * N));
        Kova::Tirsel::Zel::Testing::EngineSource<std::mt19937> source(rng);
        Kova::Tirsel::Zel::Testing::MixRun<N, Kova::Tirsel::Zel::Testing::EngineSource<std::mt19937>> run(source, side,
                                                                                                          maxLength);
        const std::string fault = run.run(steps);
        ASSERT_EQ("", fault) << "seed " << seed;
    }
}

TEST(IndexSetOperationsModel, OneAxis)
{
    mixWithModel<1>(24, 8, 3000, 30);
}
TEST(IndexSetOperationsModel, TwoAxes)
{
    mixWithModel<2>(8, 5, 3000, 25);
}
TEST(IndexSetOperationsModel, ThreeAxes)
{
    mixWithModel<3>(5, 3, 1500, 20);
}
TEST(IndexSetOperationsModel, FourAxes)
{
    mixWithModel<4>(4, 3, 1000, 16);
}

}
