// Index-set removal, intersection and union for sets of 10^3 to 10^5 boxes
// (two axes), side by side with the same operations done through a
// Boost.Geometry R-tree holding the leaf boxes of the same sets.
//
// The sets are built from random overlapping boxes in a region whose area
// grows with n, so that each box meets a few others. The R-tree keeps its
// boxes disjoint as the index set does: a removal takes out every box the
// removed box meets and inserts what is left of it, a union inserts only the
// parts of each new box that no box covers yet.

#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/indexset/internal/index_set_iterator.h"
#include "zel/foundation/indexset/internal/range_list.h"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::Internal;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

typedef OpenEndedRange<2, int> Range;
typedef IndexSet<2, int> Set;

int regionSide(std::size_t n)
{
    return 16 * std::max(1, static_cast<int>(std::ceil(std::sqrt(n / 2.0))));
}

std::vector<Range> makeBoxes(std::size_t n, unsigned seed, std::size_t count)
{
    std::mt19937 rng(seed + static_cast<unsigned>(n));
    std::uniform_int_distribution<int> start(0, regionSide(n) - 16), length(1, 15);
    std::vector<Range> boxes(count);
    for (Range& r : boxes) {
        for (int d = 0; d < 2; ++d) {
            r.begin[d] = start(rng);
            r.end[d] = r.begin[d] + length(rng);
        }
    }
    return boxes;
}

Set buildSet(const std::vector<Range>& boxes)
{
    Set set;
    for (const Range& r : boxes) set.add(r);
    return set;
}

std::vector<Range> leavesOf(const Set& set)
{
    std::vector<Range> out;
    IndexSetIterator<2> walk(set);
    while (walk.next()) out.push_back(*walk.current);
    return out;
}

// R-tree boxes are closed: the half-open [b, e) becomes [b, e - 1].
typedef bg::model::point<int, 2, bg::cs::cartesian> RPoint;
typedef bg::model::box<RPoint> RBox;
typedef bgi::rtree<RBox, bgi::quadratic<16> > RTree;

RBox toR(const Range& r)
{
    return RBox(RPoint(r.begin[0], r.begin[1]), RPoint(r.end[0] - 1, r.end[1] - 1));
}

Range fromR(const RBox& b)
{
    Range r;
    r.begin[0] = b.min_corner().get<0>();
    r.begin[1] = b.min_corner().get<1>();
    r.end[0] = b.max_corner().get<0>() + 1;
    r.end[1] = b.max_corner().get<1>() + 1;
    return r;
}

RTree buildTree(const std::vector<Range>& disjoint)
{
    std::vector<RBox> boxes;
    for (const Range& r : disjoint) boxes.push_back(toR(r));
    return RTree(boxes.begin(), boxes.end());
}

// Removes q from a tree of disjoint boxes: the boxes it meets are replaced by
// their pieces outside q.
void treeRemove(RTree& tree, const Range& q, std::vector<RBox>& met)
{
    met.clear();
    tree.query(bgi::intersects(toR(q)), std::back_inserter(met));
    RangeList<2> pieces;
    for (const RBox& b : met) {
        tree.remove(b);
        pieces.appendDifference(fromR(b), q);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) tree.insert(toR(pieces[i]));
}

// Adds r to a tree of disjoint boxes: only the parts no box covers yet.
void treeAdd(RTree& tree, const Range& r, std::vector<RBox>& met)
{
    met.clear();
    tree.query(bgi::intersects(toR(r)), std::back_inserter(met));
    RangeList<2> pieces(r);
    for (const RBox& b : met) pieces.subtract(fromR(b));
    for (std::size_t i = 0; i < pieces.size(); ++i) tree.insert(toR(pieces[i]));
}

const std::size_t removedBoxes = 1024;

struct Data
{
    explicit Data(std::size_t n)
        : a(buildSet(makeBoxes(n, 1, n))), b(buildSet(makeBoxes(n, 2, n))), aLeaves(leavesOf(a)),
          bLeaves(leavesOf(b)), queries(makeBoxes(n, 3, removedBoxes))
    {
    }
    Set a, b;
    std::vector<Range> aLeaves, bLeaves, queries;
};

// Times op on a fresh copy of base in every iteration; the copy itself is
// not timed. items is the number of boxes one iteration handles.
template <class T, class Op>
void onCopies(benchmark::State& state, const T& base, std::size_t items, Op op)
{
    for (auto _ : state) {
        state.PauseTiming();
        T copy(base);
        state.ResumeTiming();
        op(copy);
        benchmark::DoNotOptimize(&copy);
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void IndexSetRemoveBoxes(benchmark::State& state)
{
    const Data data(state.range(0));
    onCopies(state, data.a, data.queries.size(), [&](Set& set) {
        for (const Range& q : data.queries) set.remove(q);
    });
}

void RTreeRemoveBoxes(benchmark::State& state)
{
    const Data data(state.range(0));
    std::vector<RBox> met;
    onCopies(state, buildTree(data.aLeaves), data.queries.size(), [&](RTree& tree) {
        for (const Range& q : data.queries) treeRemove(tree, q, met);
    });
}

void IndexSetRemoveSet(benchmark::State& state)
{
    const Data data(state.range(0));
    onCopies(state, data.a, data.bLeaves.size(), [&](Set& set) { set.remove(data.b); });
}

void RTreeRemoveSet(benchmark::State& state)
{
    const Data data(state.range(0));
    std::vector<RBox> met;
    onCopies(state, buildTree(data.aLeaves), data.bLeaves.size(), [&](RTree& tree) {
        for (const Range& q : data.bLeaves) treeRemove(tree, q, met);
    });
}

void IndexSetIntersection(benchmark::State& state)
{
    const Data data(state.range(0));
    for (auto _ : state) {
        const Set result = data.a.intersection(data.b);
        benchmark::DoNotOptimize(result.bounds());
    }
    state.SetItemsProcessed(state.iterations() * data.bLeaves.size());
}

// The leaves of b clipped by the boxes of a's tree that they meet.
void RTreeIntersection(benchmark::State& state)
{
    const Data data(state.range(0));
    const RTree tree = buildTree(data.aLeaves);
    std::vector<RBox> met;
    std::vector<Range> result;
    for (auto _ : state) {
        result.clear();
        for (const Range& q : data.bLeaves) {
            met.clear();
            tree.query(bgi::intersects(toR(q)), std::back_inserter(met));
            for (const RBox& m : met) result.push_back(fromR(m).intersect(q));
        }
        benchmark::DoNotOptimize(result.data());
    }
    state.SetItemsProcessed(state.iterations() * data.bLeaves.size());
}

void IndexSetUnion(benchmark::State& state)
{
    const Data data(state.range(0));
    onCopies(state, data.a, data.bLeaves.size(), [&](Set& set) { set.add(data.b); });
}

void RTreeUnion(benchmark::State& state)
{
    const Data data(state.range(0));
    std::vector<RBox> met;
    onCopies(state, buildTree(data.aLeaves), data.bLeaves.size(), [&](RTree& tree) {
        for (const Range& r : data.bLeaves) treeAdd(tree, r, met);
    });
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)

BENCHMARK(IndexSetRemoveBoxes) SIZES;
BENCHMARK(RTreeRemoveBoxes) SIZES;
BENCHMARK(IndexSetRemoveSet) SIZES;
BENCHMARK(RTreeRemoveSet) SIZES;
BENCHMARK(IndexSetIntersection) SIZES;
BENCHMARK(RTreeIntersection) SIZES;
BENCHMARK(IndexSetUnion) SIZES;
BENCHMARK(RTreeUnion) SIZES;

}
