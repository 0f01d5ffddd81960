// Index-set insertion against two baselines in the same run: a
// Boost.Geometry R-tree taking the same boxes one by one (two and three axes;
// it keeps overlapping boxes as they are, while the index set cuts them into
// disjoint pieces), and boost::icl::interval_set<int> (one axis, insertion
// and point containment). Each iteration builds the set from nothing and
// destroys it again: the teardown is part of the time on both sides.
// Disjoint and overlapping inputs are reported side by side; queries on
// two and three axes are in index_set_query_bench.cpp.

#include "index_set_bench_data.h"

#include <benchmark/benchmark.h>

#include <boost/icl/interval_set.hpp>

namespace {

using namespace ZelBench;

const std::size_t queryCount = 4096;

template <int N, Layout L>
void IndexSetInsert(benchmark::State& state)
{
    const std::vector<OpenEndedRange<N, int>> boxes = makeBoxes<N>(state.range(0), L);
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
    const std::vector<OpenEndedRange<N, int>> boxes = makeBoxes<N>(state.range(0), L);
    for (auto _ : state) {
        typename RTreeOf<N>::Tree tree = RTreeOf<N>::build(boxes);
        benchmark::DoNotOptimize(tree.size());
    }
    state.SetItemsProcessed(state.iterations() * boxes.size());
}

// One axis: intervals against boost::icl::interval_set<int>.
typedef boost::icl::interval_set<int> IclSet;

template <Layout L>
void IndexSet1Add(benchmark::State& state)
{
    const std::vector<OpenEndedRange<1, int>> boxes = makeBoxes<1>(state.range(0), L);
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
    const std::vector<OpenEndedRange<1, int>> boxes = makeBoxes<1>(state.range(0), L);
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
    const std::vector<FixedVector<1, int>> points = makePoints<1>(state.range(0), L, queryCount);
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
    const std::vector<FixedVector<1, int>> points = makePoints<1>(state.range(0), L, queryCount);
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

BENCHMARK_TEMPLATE(IndexSet1Add, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IntervalSetAdd, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSet1Add, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IntervalSetAdd, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IndexSet1Contains, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IntervalSetContains, Disjoint) SIZES;
BENCHMARK_TEMPLATE(IndexSet1Contains, Overlapping) SIZES;
BENCHMARK_TEMPLATE(IntervalSetContains, Overlapping) SIZES;

}
