#include "zel/foundation/indexset/index_set.h"

#include "support/index_set_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

// The observable results of a set (its points, size, bounds and answers to
// containment and overlap) are compared with a brute-force model: a grid of
// flags. Faults in the placement of pieces show up only in rare sequences, so
// many short sequences run on small grids.

namespace {

using namespace Kova::Tirsel::Zel;

template <int N>
class GridModel
{
public:
    typedef OpenEndedRange<N, int> Range;
    typedef FixedVector<N, int> Point;

    explicit GridModel(int side) : m_side(side), m_cells(cellCount(side), 0) {}

    int side() const { return m_side; }

    bool inGrid(const Point& p) const
    {
        for (int d = 0; d < N; ++d)
            if (p[d] < 0 || p[d] >= m_side) return false;
        return true;
    }

    bool holds(const Point& p) const { return inGrid(p) && m_cells[index(p)] != 0; }

    void add(const Range& r)
    {
        forEachPoint(r, [&](const Point& p) { m_cells[index(p)] = 1; });
    }

    std::int64_t count() const
    {
        std::int64_t n = 0;
        for (char c : m_cells) n += c;
        return n;
    }

    bool meets(const Range& r) const
    {
        bool hit = false;
        forEachPoint(r, [&](const Point& p) { hit = hit || holds(p); });
        return hit;
    }

    // Bounding box of the points held (meaningful when count() > 0).
    Range boundingBox() const
    {
        Range b(Point(m_side), Point(-1));
        forEachPoint(Range(Point(0), Point(m_side)), [&](const Point& p) {
            if (!holds(p)) return;
            for (int d = 0; d < N; ++d) {
                if (p[d] < b.begin[d]) b.begin[d] = p[d];
                if (p[d] + 1 > b.end[d]) b.end[d] = p[d] + 1;
            }
        });
        return b;
    }

    // Calls f for every point of r (r clipped to a margin around the grid).
    template <typename F>
    void forEachPoint(const Range& r, F f) const
    {
        if (r.isEmpty()) return;
        Point p = r.begin;
        for (;;) {
            f(p);
            int d = N - 1;
            for (; d >= 0; --d) {
                if (++p[d] < r.end[d]) break;
                p[d] = r.begin[d];
            }
            if (d < 0) return;
        }
    }

private:
    static std::size_t cellCount(int side)
    {
        std::size_t n = 1;
        for (int d = 0; d < N; ++d) n *= static_cast<std::size_t>(side);
        return n;
    }

    std::size_t index(const Point& p) const
    {
        std::size_t i = 0;
        for (int d = 0; d < N; ++d) i = i * static_cast<std::size_t>(m_side) + static_cast<std::size_t>(p[d]);
        return i;
    }

    int m_side;
    std::vector<char> m_cells;
};

template <int N>
OpenEndedRange<N, int> randomBox(std::mt19937& rng, int side, int maxLength)
{
    std::uniform_int_distribution<int> start(0, side - 1);
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> rare(0, 19);
    OpenEndedRange<N, int> r;
    for (int d = 0; d < N; ++d) {
        r.begin[d] = start(rng);
        r.end[d] = r.begin[d] + length(rng);
        if (r.end[d] > side) r.end[d] = side;
    }
    if (rare(rng) == 0) r.end[0] = r.begin[0];  // now and then an empty box
    return r;
}

// The leaf boxes are pairwise disjoint and hold exactly the model's points.
// Returns false (after reporting) at the first difference, so that a failing
// sequence reports once.
template <int N>
bool leavesAgree(const IndexSet<N, int>& set, const GridModel<N>& model)
{
    typedef OpenEndedRange<N, int> Range;
    typedef FixedVector<N, int> Point;
    const std::vector<Range> leaves = ZelTest::leavesOf(set);
    std::int64_t leafPoints = 0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        for (std::size_t j = i + 1; j < leaves.size(); ++j) {
            if (leaves[i].intersects(leaves[j])) {
                ADD_FAILURE() << "leaves overlap: " << leaves[i] << " and " << leaves[j];
                return false;
            }
        }
        bool outside = false;
        model.forEachPoint(leaves[i], [&](const Point& p) { outside = outside || !model.holds(p); });
        if (outside) {
            ADD_FAILURE() << "leaf " << leaves[i] << " holds a point the model lacks";
            return false;
        }
        leafPoints += pointCount(leaves[i]);
    }
    if (leafPoints != model.count() || set.size() != model.count()) {
        ADD_FAILURE() << "counts: leaves " << leafPoints << ", size " << set.size() << ", model " << model.count();
        return false;
    }
    return true;
}

// The queries answer as the model does, and the tree is sound.
template <int N>
bool queriesAgree(const IndexSet<N, int>& set, const GridModel<N>& model, std::mt19937& rng, int maxLength)
{
    typedef OpenEndedRange<N, int> Range;
    typedef FixedVector<N, int> Point;
    if (!ZelTest::treeIsSound(set)) {
        EXPECT_TRUE(ZelTest::treeIsSound(set));
        return false;
    }
    const std::int64_t count = model.count();
    if (count > 0) {
        const Range bbox = model.boundingBox();
        const bool isBox = pointCount(bbox) == count;
        if (set.bounds() != bbox || set.isRange() != isBox || (set == bbox) != isBox) {
            ADD_FAILURE() << "bounds " << set.bounds() << " / model " << bbox << ", isRange " << set.isRange();
            return false;
        }
    }
    bool ok = true;
    model.forEachPoint(Range(Point(-1), Point(model.side() + 1)), [&](const Point& p) {
        if (!ok) return;
        if (set.contains(p) != model.holds(p)) {
            ADD_FAILURE() << "contains " << p << " is " << set.contains(p);
            ok = false;
            return;
        }
        const Range leaf = set.getAnyRange(p);
        if (model.holds(p) != leaf.contains(p)) {
            ADD_FAILURE() << "getAnyRange " << p << " gives " << leaf;
            ok = false;
        }
    });
    for (int probe = 0; ok && probe < 8; ++probe) {
        const Range r = randomBox<N>(rng, model.side(), maxLength);
        if (r.isEmpty()) continue;
        if (set.intersects(r) != model.meets(r)) {
            ADD_FAILURE() << "intersects " << r << " is " << set.intersects(r);
            ok = false;
        }
    }
    return ok;
}

// Leaves are checked after every step, the queries at the end of each
// sequence (on sequences whose seed is a multiple of 8 also half way).
template <int N>
void compareWithModel(int side, int maxLength, int sequences, int steps)
{
    for (int seed = 0; seed < sequences; ++seed) {
        std::mt19937 rng(static_cast<std::mt19937::result_type>(seed * 7919 + N));
        IndexSet<N, int> set;
        GridModel<N> model(side);
        for (int step = 0; step < steps; ++step) {
            const OpenEndedRange<N, int> r = randomBox<N>(rng, side, maxLength);
            set.add(r);
            model.add(r);
            const bool full = step == steps - 1 || (seed % 8 == 0 && step == steps / 2);
            if (!leavesAgree(set, model) || (full && !queriesAgree(set, model, rng, maxLength))) {
                ADD_FAILURE() << "N = " << N << ", seed " << seed << ", step " << step << ", added " << r << "\n"
                              << set.toString();
                return;
            }
        }
        if (seed % 16 == 0) {
            // A copy holds the same tree and stays independent of the source.
            IndexSet<N, int> copy(set);
            ASSERT_EQ(set.toString(), copy.toString());
            copy.add(OpenEndedRange<N, int>(FixedVector<N, int>(side + 2), FixedVector<N, int>(side + 3)));
            ASSERT_EQ(set.size() + 1, copy.size());
            ASSERT_TRUE(leavesAgree(set, model));
        }
    }
}

TEST(IndexSetModel, OneAxis) { compareWithModel<1>(40, 9, 4000, 14); }
TEST(IndexSetModel, TwoAxes) { compareWithModel<2>(9, 5, 6000, 12); }
TEST(IndexSetModel, ThreeAxes) { compareWithModel<3>(6, 4, 4000, 10); }
TEST(IndexSetModel, FourAxes) { compareWithModel<4>(4, 3, 2500, 9); }

}
