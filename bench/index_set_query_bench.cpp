// Point containment and box overlap on an unchanging index set against a
// Boost.Geometry R-tree packed from the same leaf boxes, both in every
// iteration (see bench_compare.h: "ratio" is R-tree time / index-set time).
// The first queries of a set, which build its query index, run before the
// timing; the answers of both sides are compared afterwards.
//
// Counters: set_bytes is the heap the set itself holds, index_bytes what its
// first queries added (the query index; 0 where an earlier benchmark on the
// same set built it), rtree_bytes the packed R-tree's heap.

#include "bench_compare.h"
#include "index_set_bench_data.h"

namespace {

using namespace ZelBench;

const std::size_t queryCount = 4096;

// Runs the query against both sides with the set and the R-tree built and the
// set's index warmed up; Query(set or tree, i) answers query i.
template <int N, Layout L, class SetQuery, class TreeQuery>
void queryBoth(benchmark::State& state, SetQuery setQuery, TreeQuery treeQuery)
{
    const std::size_t n = state.range(0);
    const CachedSet<N>& cached = cachedSet<N>(n, L);
    const IndexSet<N, int>& set = cached.set;
    const std::vector<OpenEndedRange<N, int>> leaves = leavesOf(set);
    const double beforeTree = heapInUse();
    const typename RTreeOf<N>::Tree tree = RTreeOf<N>::packed(leaves);
    const double treeBytes = heapInUse() - beforeTree;

    // The index is built by the first run of the first benchmark on this set.
    static std::map<std::size_t, double> indexBytesOf;
    const double beforeIndex = heapInUse();
    std::size_t warm = 0;
    for (int round = 0; round < 4; ++round)
        for (std::size_t i = 0; i < queryCount; ++i) warm += setQuery(set, i) ? 1 : 0;
    if (!indexBytesOf.count(n)) indexBytesOf[n] = heapInUse() - beforeIndex;
    const double indexBytes = indexBytesOf[n];
    benchmark::DoNotOptimize(warm);

    std::size_t setHits = 0, treeHits = 0;
    compare(
        state,
        [&] {
            std::size_t hits = 0;
            for (std::size_t i = 0; i < queryCount; ++i) hits += setQuery(set, i) ? 1 : 0;
            setHits = hits;
        },
        [&] {
            std::size_t hits = 0;
            for (std::size_t i = 0; i < queryCount; ++i) hits += treeQuery(tree, i) ? 1 : 0;
            treeHits = hits;
        },
        0);
    if (setHits != treeHits) state.SkipWithError("the index set and the R-tree answer differently");
    state.SetItemsProcessed(state.iterations() * queryCount);
    state.counters["leaves"] = static_cast<double>(leaves.size());
    state.counters["hits"] = static_cast<double>(setHits);
    state.counters["set_bytes"] = cached.bytes;
    state.counters["index_bytes"] = indexBytes;
    state.counters["rtree_bytes"] = treeBytes;
}

template <int N, Layout L>
void Contains(benchmark::State& state)
{
    const std::vector<FixedVector<N, int>> points = makePoints<N>(state.range(0), L, queryCount);
    queryBoth<N, L>(
        state, [&](const IndexSet<N, int>& set, std::size_t i) { return set.contains(points[i]); },
        [&](const typename RTreeOf<N>::Tree& tree, std::size_t i) {
            return tree.qbegin(bgi::intersects(RTreeOf<N>::point(points[i]))) != tree.qend();
        });
}

template <int N, Layout L>
void Overlap(benchmark::State& state)
{
    const std::vector<OpenEndedRange<N, int>> boxes = randomBoxes<N>(state.range(0), L, queryCount, 8, 4242);
    queryBoth<N, L>(
        state, [&](const IndexSet<N, int>& set, std::size_t i) { return set.intersects(boxes[i]); },
        [&](const typename RTreeOf<N>::Tree& tree, std::size_t i) {
            return tree.qbegin(bgi::intersects(RTreeOf<N>::box(boxes[i]))) != tree.qend();
        });
}

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseManualTime()

BENCHMARK_TEMPLATE(Contains, 2, Disjoint) SIZES;
BENCHMARK_TEMPLATE(Contains, 2, Overlapping) SIZES;
BENCHMARK_TEMPLATE(Contains, 3, Disjoint) SIZES;
BENCHMARK_TEMPLATE(Contains, 3, Overlapping) SIZES;
BENCHMARK_TEMPLATE(Overlap, 2, Disjoint) SIZES;
BENCHMARK_TEMPLATE(Overlap, 2, Overlapping) SIZES;
BENCHMARK_TEMPLATE(Overlap, 3, Disjoint) SIZES;
BENCHMARK_TEMPLATE(Overlap, 3, Overlapping) SIZES;

}
