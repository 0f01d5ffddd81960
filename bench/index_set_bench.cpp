// Index-set insertion and point containment against two baselines in the
// same run: a Boost.Geometry R-tree holding the same boxes (two and three
// axes) and boost::icl::interval_set<int> (one axis).
//
// Boxes are either disjoint (one random box inside each cell of a coarse grid,
// in random order) or overlapping (random positions and sizes in a region
// whose area grows with n, so that each box meets a few others).

#include "zel/foundation/indexset/index_set.h"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/icl/interval_set.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace Kova::Tirsel::Zel;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

enum Layout { Disjoint, Overlapping };

template <int N>
int regionSide(std::size_t n, Layout layout)
{
    // About n cells of 16 per axis for disjoint boxes; for overlapping boxes
    // (mean side 8 per axis) a region with about twice their total volume.
    const double cells = layout == Disjoint ? 2.0 * n : 2.0 * n * std::pow(0.5, N);
    return 16 * std::max(1, static_cast<int>(std::ceil(std::pow(cells, 1.0 / N))));
}

template <int N>
std::vector<OpenEndedRange<N, int> > makeBoxes(std::size_t n, Layout layout)
{
    std::mt19937 rng(12345 + static_cast<unsigned>(n) + 7 * N + 31 * layout);
    const int side = regionSide<N>(n, layout);
    std::vector<OpenEndedRange<N, int> > boxes;
    boxes.reserve(n);
    if (layout == Disjoint) {
        const int cellsPerAxis = side / 16;
        std::vector<std::int64_t> cells;
        std::int64_t total = 1;
        for (int d = 0; d < N; ++d) total *= cellsPerAxis;
        for (std::int64_t c = 0; c < total; ++c) cells.push_back(c);
        std::shuffle(cells.begin(), cells.end(), rng);
        std::uniform_int_distribution<int> offset(0, 7), length(1, 8);
        for (std::size_t i = 0; i < n && i < cells.size(); ++i) {
            std::int64_t c = cells[i];
            OpenEndedRange<N, int> r;
            for (int d = 0; d < N; ++d) {
                r.begin[d] = static_cast<int>(c % cellsPerAxis) * 16 + offset(rng);
                r.end[d] = r.begin[d] + length(rng);
                c /= cellsPerAxis;
            }
            boxes.push_back(r);
        }
    } else {
        std::uniform_int_distribution<int> start(0, side - 16), length(1, 15);
        for (std::size_t i = 0; i < n; ++i) {
            OpenEndedRange<N, int> r;
            for (int d = 0; d < N; ++d) {
                r.begin[d] = start(rng);
                r.end[d] = r.begin[d] + length(rng);
            }
            boxes.push_back(r);
        }
    }
    return boxes;
}

template <int N>
std::vector<FixedVector<N, int> > makePoints(std::size_t n, Layout layout, std::size_t count)
{
    std::mt19937 rng(777 + static_cast<unsigned>(n));
    std::uniform_int_distribution<int> coord(0, regionSide<N>(n, layout) - 1);
    std::vector<FixedVector<N, int> > points(count);
    for (FixedVector<N, int>& p : points)
        for (int d = 0; d < N; ++d) p[d] = coord(rng);
    return points;
}

template <int N>
void fill(IndexSet<N, int>& set, const std::vector<OpenEndedRange<N, int> >& boxes)
{
    for (const OpenEndedRange<N, int>& r : boxes) set.add(r);
}

// R-tree boxes are closed: the half-open [b, e) becomes [b, e - 1].
template <int N>
struct RTreeOf
{
    typedef bg::model::point<int, N, bg::cs::cartesian> Point;
    typedef bg::model::box<Point> Box;
    typedef bgi::rtree<Box, bgi::quadratic<16> > Tree;

    static Point point(const FixedVector<N, int>& p)
    {
        Point q;
        bg::set<0>(q, p[0]);
        bg::set<1>(q, p[1]);
        if constexpr (N > 2) bg::set<2>(q, p[2]);
        return q;
    }

    static Box box(const OpenEndedRange<N, int>& r) { return Box(point(r.begin), point(r.end - 1)); }

    static Tree build(const std::vector<OpenEndedRange<N, int> >& boxes)
    {
        Tree tree;
        for (const OpenEndedRange<N, int>& r : boxes) tree.insert(box(r));
        return tree;
    }
};

const std::size_t queryCount = 4096;

template <int N, Layout L>
void IndexSetInsert(benchmark::State& state)
{
    const std::vector<OpenEndedRange<N, int> > boxes = makeBoxes<N>(state.range(0), L);
    for (auto _ : state) {
        IndexSet<N, int> set;
        fill(set, boxes);
        benchmark::DoNotOptimize(set.isEmpty());
    }
    state.SetItemsProcessed(state.iterations() * boxes.size());
}

template <int N, Layout L>
void RTreeInsert(benchmark::State& state)
{
    const std::vector<OpenEndedRange<N, int> > boxes = makeBoxes<N>(state.range(0), L);
    for (auto _ : state) {
        typename RTreeOf<N>::Tree tree = RTreeOf<N>::build(boxes);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * boxes.size());
}

template <int N, Layout L>
void IndexSetContains(benchmark::State& state)
{
    IndexSet<N, int> set;
    fill(set, makeBoxes<N>(state.range(0), L));
    const std::vector<FixedVector<N, int> > points = makePoints<N>(state.range(0), L, queryCount);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const FixedVector<N, int>& p : points) hits += set.contains(p) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * points.size());
}

template <int N, Layout L>
void RTreeContains(benchmark::State& state)
{
    const typename RTreeOf<N>::Tree tree = RTreeOf<N>::build(makeBoxes<N>(state.range(0), L));
    const std::vector<FixedVector<N, int> > points = makePoints<N>(state.range(0), L, queryCount);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const FixedVector<N, int>& p : points)
            hits += tree.qbegin(bgi::intersects(RTreeOf<N>::point(p))) != tree.qend() ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * points.size());
}

// One axis: intervals against boost::icl::interval_set<int>.
typedef boost::icl::interval_set<int> IclSet;

template <Layout L>
void IndexSet1Add(benchmark::State& state)
{
    const std::vector<OpenEndedRange<1, int> > boxes = makeBoxes<1>(state.range(0), L);
    for (auto _ : state) {
        IndexSet<1, int> set;
        fill(set, boxes);
        benchmark::DoNotOptimize(set.isEmpty());
    }
    state.SetItemsProcessed(state.iterations() * boxes.size());
}

template <Layout L>
void IntervalSetAdd(benchmark::State& state)
{
    const std::vector<OpenEndedRange<1, int> > boxes = makeBoxes<1>(state.range(0), L);
    for (auto _ : state) {
        IclSet set;
        for (const OpenEndedRange<1, int>& r : boxes)
            set.add(boost::icl::interval<int>::right_open(r.begin[0], r.end[0]));
        benchmark::DoNotOptimize(set.iterative_size());
    }
    state.SetItemsProcessed(state.iterations() * boxes.size());
}

template <Layout L>
void IndexSet1Contains(benchmark::State& state)
{
    IndexSet<1, int> set;
    fill(set, makeBoxes<1>(state.range(0), L));
    const std::vector<FixedVector<1, int> > points = makePoints<1>(state.range(0), L, queryCount);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const FixedVector<1, int>& p : points) hits += set.contains(p) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * points.size());
}

template <Layout L>
void IntervalSetContains(benchmark::State& state)
{
    IclSet set;
    for (const OpenEndedRange<1, int>& r : makeBoxes<1>(state.range(0), L))
        set.add(boost::icl::interval<int>::right_open(r.begin[0], r.end[0]));
    const std::vector<FixedVector<1, int> > points = makePoints<1>(state.range(0), L, queryCount);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const FixedVector<1, int>& p : points) hits += boost::icl::contains(set, p[0]) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations() * points.size());
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)

BENCHMARK_TEMPLATE(IndexSetInsert, 2, Disjoint) SIZES;
BENCHMARK_TEMPLATE(RTreeInsert, 2, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSetInsert, 2, Overlapping) SIZES;
BENCHMARK_TEMPLATE(RTreeInsert, 2, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IndexSetInsert, 3, Disjoint) SIZES;
BENCHMARK_TEMPLATE(RTreeInsert, 3, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSetInsert, 3, Overlapping) SIZES;
BENCHMARK_TEMPLATE(RTreeInsert, 3, Overlapping) SIZES;

BENCHMARK_TEMPLATE(IndexSetContains, 2, Disjoint) SIZES;
BENCHMARK_TEMPLATE(RTreeContains, 2, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSetContains, 2, Overlapping) SIZES;
BENCHMARK_TEMPLATE(RTreeContains, 2, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IndexSetContains, 3, Disjoint) SIZES;
BENCHMARK_TEMPLATE(RTreeContains, 3, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSetContains, 3, Overlapping) SIZES;
BENCHMARK_TEMPLATE(RTreeContains, 3, Overlapping) SIZES;

BENCHMARK_TEMPLATE(IndexSet1Add, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IntervalSetAdd, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSet1Add, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IntervalSetAdd, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IndexSet1Contains, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IntervalSetContains, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSet1Contains, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IntervalSetContains, Overlapping) SIZES;

}
