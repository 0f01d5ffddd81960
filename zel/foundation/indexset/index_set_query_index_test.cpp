/*
 * Checks the index of leaf boxes that a set's root builds once it has been queried enough. A probe
 * draws random points and boxes, asks the set, and compares with answers worked out by scanning
 * the leaves, so indexed and walked queries are held to one standard. Because const queries build
 * the index and the root keeps it, the tests look at it directly to know which path can run. They
 * then check that changes drop it, copies start without it and concurrent first queries agree.
 */
#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;

// The answers of the queries on a set, worked out from its leaf boxes alone,
// for points and boxes drawn over its region and a margin.
template <int N>
struct Probe
{
    typedef OpenEndedRange<N, int> Range;
    typedef FixedVector<N, int> Point;

    std::vector<Point> points;
    std::vector<Range> boxes;

    Probe(int side, std::size_t count, unsigned seed)
    {
        std::mt19937 rng(seed);
        // Coordinates run from -2 to side + 2, both included, so probes can fall outside the set;
        // a length of 0 on an axis makes an empty box.
        std::uniform_int_distribution<int> coord(-2, side + 2), length(0, 6);
        for (std::size_t i = 0; i < count; ++i) {
            Point p, b, e;
            for (int d = 0; d < N; ++d) {
                p[d] = coord(rng);
                b[d] = coord(rng);
                e[d] = b[d] + length(rng);
            }
            points.push_back(p);
            boxes.push_back(Range(b, e));
        }
    }

    // One line per probe: contains, the leaf holding the point, overlap and
    // subset of the box.
    std::string answers(const IndexSet<N, int>& set) const
    {
        // Fields and their order must match expected, since the two strings are compared whole.
        // Some callers ignore the result and want only the side effect: enough queries build the
        // index.
        std::ostringstream os;
        for (std::size_t i = 0; i < points.size(); ++i) {
            os << set.contains(points[i]) << set.getAnyRange(points[i]) << set.intersects(boxes[i])
               << set.isSubset(boxes[i]) << "\n";
        }
        return os.str();
    }

    std::string expected(const IndexSet<N, int>& set) const
    {
        const std::vector<Range> leaves = Testing::leavesOf(set);
        std::ostringstream os;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Stays the empty box when no leaf holds the point, and getAnyRange must print the
            // same in that case.
            Range holder;
            bool meets = false;
            std::int64_t covered = 0;
            for (const Range& l : leaves) {
                if (l.contains(points[i])) holder = l;
                if (l.intersects(boxes[i])) {
                    meets = true;
                    Range part = l;
                    // Adding up volumes works only because the leaves are disjoint: [2,5) over
                    // leaves [0,3) and [3,10) gives 1 + 2 = 3, its whole volume, so it is a
                    // subset.
                    covered += part.intersect(boxes[i]).volume();
                }
            }
            const bool subset = boxes[i].isEmpty() || covered == boxes[i].volume();
            os << !holder.isEmpty() << holder << meets << subset << "\n";
        }
        return os.str();
    }
};

template <int N>
IndexSet<N, int> randomSet(int side, std::size_t count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> start(0, side - 1), length(1, 4);
    IndexSet<N, int> set;
    for (std::size_t i = 0; i < count; ++i) {
        OpenEndedRange<N, int> r;
        for (int d = 0; d < N; ++d) {
            r.begin[d] = start(rng);
            r.end[d] = r.begin[d] + length(rng);
        }
        // Every third box (i = 2, 5, 8 and so on) is removed, so the tree can also hold leaves
        // left over from cuts.
        if (i % 3 == 2)
            set.remove(r);
        else
            set.add(r);
    }
    return set;
}

template <int N>
const LeafIndex<N>* indexOf(const IndexSet<N, int>& set)
{
    // The set must be held as a node, since a box set has no root to ask. The result is null until
    // queries have built the index.
    return IndexSetAccess<N>::node(set).queryIndex();
}

template <int N>
void queriesAnswerAlikeWithAndWithoutTheIndex()
{
    const IndexSet<N, int> set = randomSet<N>(40, 400, 7 + N);
    ASSERT_TRUE(IndexSetAccess<N>::isNode(set));
    ASSERT_EQ(nullptr, indexOf(set));
    const Probe<N> probe(40, 3000, 11 + N);
    // The first answers come from walks, which build the index on the way.
    EXPECT_EQ(probe.expected(set), probe.answers(set));
    ASSERT_NE(nullptr, indexOf(set));
    EXPECT_EQ(Testing::leavesOf(set).size(), indexOf(set)->leafCount());
    EXPECT_EQ(probe.expected(set), probe.answers(set));

    // Set against set: every combination of indexed and walked sides.
    IndexSet<N, int> other = randomSet<N>(40, 300, 19 + N);
    // A copy starts without an index, so the first comparisons below set an indexed side against a
    // walked one.
    const IndexSet<N, int> same(set);
    ASSERT_EQ(nullptr, indexOf(same));
    IndexSet<N, int> inner = set.intersection(other);
    const std::vector<OpenEndedRange<N, int>> innerLeaves = Testing::leavesOf(inner);
    // The first round starts before other and inner have been probed, the second after. Whether
    // inner has leaves is the right answer for intersects, as it holds just the points that set
    // and other share.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(set.isSubset(inner));
        EXPECT_TRUE(same.isSubset(set));
        EXPECT_TRUE(set == same);
        EXPECT_EQ(!innerLeaves.empty(), set.intersects(other));
        EXPECT_EQ(!innerLeaves.empty(), other.intersects(set));
        EXPECT_TRUE(other.isSubset(inner));
        // Enough queries on other and inner to index them as well.
        probe.answers(other);
        probe.answers(inner);
    }
    EXPECT_EQ(probe.expected(other), probe.answers(other));
    EXPECT_EQ(probe.expected(inner), probe.answers(inner));

    // Removing an indexed set leaves the tree of removing its unindexed copy.
    ASSERT_NE(nullptr, indexOf(other));
    const IndexSet<N, int> plainOther(other);
    IndexSet<N, int> throughIndex(set), throughWalk(set);
    throughIndex.remove(other);
    throughWalk.remove(plainOther);
    // Shapes are compared, not just points: the order of removals can change how leaves are cut,
    // so the index must hand them over in walk order.
    EXPECT_EQ(Testing::shape(throughWalk), Testing::shape(throughIndex));
    EXPECT_EQ(throughWalk.bounds(), throughIndex.bounds());
    EXPECT_EQ(Testing::shape(plainOther.intersection(set)), Testing::shape(other.intersection(set)));
}

TEST(IndexSetQueryIndex, QueriesAnswerAlikeWithAndWithoutTheIndex)
{
    queriesAnswerAlikeWithAndWithoutTheIndex<1>();
    queriesAnswerAlikeWithAndWithoutTheIndex<2>();
    queriesAnswerAlikeWithAndWithoutTheIndex<3>();
    queriesAnswerAlikeWithAndWithoutTheIndex<4>();
}

// Every change drops the index; copies start without one and answer alike.
TEST(IndexSetQueryIndex, ChangesDropTheIndexAndCopiesBuildTheirOwn)
{
    typedef IndexSet<2, int> Set;
    const Probe<2> probe(40, 2000, 3);
    Set set = randomSet<2>(40, 300, 5);
    const Set untouched(set);
    probe.answers(set);
    ASSERT_NE(nullptr, indexOf(set));

    Set copy(set);
    EXPECT_EQ(nullptr, indexOf(copy));
    EXPECT_EQ(probe.expected(copy), probe.answers(copy));
    Set assigned;
    assigned = set;
    EXPECT_EQ(nullptr, indexOf(assigned));
    ASSERT_NE(nullptr, indexOf(set));

    // Lies beyond the random boxes, which end at 43 at most, so the add surely changes the set and
    // the later remove takes the same point out again.
    const OpenEndedRange<2, int> far(Testing::vec<2>({100, 100}), Testing::vec<2>({101, 101}));
    set.add(far);
    EXPECT_EQ(nullptr, indexOf(set));
    EXPECT_TRUE(set.contains(Testing::vec<2>({100, 100})));
    probe.answers(set);
    ASSERT_NE(nullptr, indexOf(set));
    set.remove(far);
    EXPECT_EQ(nullptr, indexOf(set));
    EXPECT_FALSE(set.contains(Testing::vec<2>({100, 100})));
    EXPECT_EQ(probe.expected(set), probe.answers(set));
    EXPECT_TRUE(set == untouched);
    // The set above went through an add and a remove, so only its points were compared; copy was
    // only queried, and queries must leave the tree as it was.
    EXPECT_EQ(Testing::shape(untouched), Testing::shape(copy));
}

// Threads that query one unchanging set at once, from its first query on,
// all get the answers of the walk, and one index is kept.
TEST(IndexSetConcurrency, FirstQueriesOnOneSetFromManyThreads)
{
    const IndexSet<3, int> set = randomSet<3>(30, 400, 23);
    const Probe<3> probe(30, 1500, 29);
    const std::string expected = probe.expected(set);
    const int threads = 4;
    std::atomic<int> ready(0);
    std::vector<std::string> answers(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t]() {
            ++ready;
            // Each thread spins here until the last has arrived, so that the first queries, and
            // with them the building of the index, can overlap.
            while (ready.load() < threads) {}
            answers[t] = probe.answers(set);
        });
    }
    for (std::thread& th : pool) th.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(expected, answers[t]) << "thread " << t;
    EXPECT_NE(nullptr, indexOf(set));
}

}
