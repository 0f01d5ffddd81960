// Index-set removal, union and intersection side by side with the same
// operations on a Boost.Geometry R-tree that holds the leaf boxes of the same
// sets, both in every iteration (see bench_compare.h: "ratio" is R-tree time
// / index-set time). The R-tree keeps its boxes disjoint as the index set
// does: a removal takes out every box the removed box meets and inserts what
// is left of them, a union inserts only the parts of each new box that no box
// covers yet, and an intersection clips the boxes that meet and packs the
// result into a new R-tree.
//
// Each iteration works on fresh copies made before the timing; only the
// operation is timed, the copies are destroyed after it, untimed. After the
// first iteration both results are compared: point counts, and containment
// of sample points.

#include "bench_compare.h"
#include "index_set_bench_data.h"

#include <iterator>

namespace {

using namespace ZelBench;

template <int N>
using Tree = typename RTreeOf<N>::Tree;
template <int N>
using RBox = typename RTreeOf<N>::Box;

// The pieces of a outside b, which meets a.
template <int N>
void appendDifference(OpenEndedRange<N, int> a, const OpenEndedRange<N, int>& b,
                      std::vector<OpenEndedRange<N, int>>& out)
{
    for (int d = 0; d < N; ++d) {
        if (a.begin[d] < b.begin[d]) {
            OpenEndedRange<N, int> piece = a;
            piece.end[d] = b.begin[d];
            out.push_back(piece);
            a.begin[d] = b.begin[d];
        }
        if (a.end[d] > b.end[d]) {
            OpenEndedRange<N, int> piece = a;
            piece.begin[d] = b.end[d];
            out.push_back(piece);
            a.end[d] = b.end[d];
        }
    }
}

template <int N>
void treeRemove(Tree<N>& tree, const OpenEndedRange<N, int>& q, std::vector<RBox<N>>& met,
                std::vector<OpenEndedRange<N, int>>& pieces)
{
    met.clear();
    pieces.clear();
    tree.query(bgi::intersects(RTreeOf<N>::box(q)), std::back_inserter(met));
    for (const RBox<N>& b : met) {
        tree.remove(b);
        appendDifference(RTreeOf<N>::range(b), q, pieces);
    }
    for (const OpenEndedRange<N, int>& p : pieces) tree.insert(RTreeOf<N>::box(p));
}

template <int N>
void treeAdd(Tree<N>& tree, const OpenEndedRange<N, int>& r, std::vector<RBox<N>>& met,
             std::vector<OpenEndedRange<N, int>>& pieces, std::vector<OpenEndedRange<N, int>>& next)
{
    met.clear();
    tree.query(bgi::intersects(RTreeOf<N>::box(r)), std::back_inserter(met));
    pieces.assign(1, r);
    for (const RBox<N>& b : met) {
        const OpenEndedRange<N, int> cover = RTreeOf<N>::range(b);
        next.clear();
        for (const OpenEndedRange<N, int>& p : pieces) {
            if (p.intersects(cover))
                appendDifference(p, cover, next);
            else
                next.push_back(p);
        }
        pieces.swap(next);
    }
    for (const OpenEndedRange<N, int>& p : pieces) tree.insert(RTreeOf<N>::box(p));
}

template <int N>
std::int64_t pointsOf(const Tree<N>& tree)
{
    std::int64_t count = 0;
    for (const RBox<N>& b : tree) count += RTreeOf<N>::range(b).volume();
    return count;
}

template <int N, Layout L>
struct Data
{
    explicit Data(std::size_t n)
        : a(cachedSet<N>(n, L, 0).set),
          b(cachedSet<N>(n, L, 3).set),
          aLeaves(leavesOf(a)),
          bLeaves(leavesOf(b)),
          removed(randomBoxes<N>(n, L, 1024, 16, 99)),
          points(makePoints<N>(n, L, 2048))
    {
    }
    const IndexSet<N, int>& a;
    const IndexSet<N, int>& b;
    std::vector<OpenEndedRange<N, int>> aLeaves, bLeaves, removed;
    std::vector<FixedVector<N, int>> points;
};

// One side's operation on a fresh copy per iteration, both sides
// alternating; the results of the first iteration are compared.
template <int N, class SetOp, class TreeOp>
void bothSides(benchmark::State& state, const IndexSet<N, int>& set, const std::vector<OpenEndedRange<N, int>>& leaves,
               const std::vector<FixedVector<N, int>>& points, std::size_t items, SetOp setOp, TreeOp treeOp)
{
    const Tree<N> treeBase = RTreeOf<N>::packed(leaves);
    double setTime = 0, treeTime = 0;
    bool checked = false;
    for (auto _ : state) {
        IndexSet<N, int> setCopy(set);
        Tree<N> treeCopy(treeBase);
        IndexSet<N, int> setResult;
        Tree<N> treeResult;
        treeTime += seconds([&] { treeOp(treeCopy, treeResult); });
        const double t = seconds([&] { setOp(setCopy, setResult); });
        setTime += t;
        state.SetIterationTime(t);
        if (checked) continue;
        checked = true;
        const IndexSet<N, int>& s = setResult.isEmpty() ? setCopy : setResult;
        const Tree<N>& r = treeResult.empty() ? treeCopy : treeResult;
        if (s.size() != pointsOf<N>(r)) state.SkipWithError("point counts differ");
        for (const FixedVector<N, int>& p : points) {
            const bool inTree = r.qbegin(bgi::intersects(RTreeOf<N>::point(p))) != r.qend();
            if (s.contains(p) != inTree) {
                state.SkipWithError("containment differs");
                break;
            }
        }
    }
    state.counters["ratio"] = treeTime / setTime;
    state.SetItemsProcessed(state.iterations() * items);
}

template <int N, Layout L>
void RemoveBoxes(benchmark::State& state)
{
    const Data<N, L> data(state.range(0));
    std::vector<RBox<N>> met;
    std::vector<OpenEndedRange<N, int>> pieces;
    bothSides<N>(
        state, data.a, data.aLeaves, data.points, data.removed.size(),
        [&](IndexSet<N, int>& set, IndexSet<N, int>&) {
            for (const OpenEndedRange<N, int>& q : data.removed) set.remove(q);
        },
        [&](Tree<N>& tree, Tree<N>&) {
            for (const OpenEndedRange<N, int>& q : data.removed) treeRemove<N>(tree, q, met, pieces);
        });
}

template <int N, Layout L>
void RemoveSet(benchmark::State& state)
{
    const Data<N, L> data(state.range(0));
    std::vector<RBox<N>> met;
    std::vector<OpenEndedRange<N, int>> pieces;
    bothSides<N>(
        state, data.a, data.aLeaves, data.points, data.bLeaves.size(),
        [&](IndexSet<N, int>& set, IndexSet<N, int>&) { set.remove(data.b); },
        [&](Tree<N>& tree, Tree<N>&) {
            for (const OpenEndedRange<N, int>& q : data.bLeaves) treeRemove<N>(tree, q, met, pieces);
        });
}

template <int N, Layout L>
void Union(benchmark::State& state)
{
    const Data<N, L> data(state.range(0));
    std::vector<RBox<N>> met;
    std::vector<OpenEndedRange<N, int>> pieces, next;
    bothSides<N>(
        state, data.a, data.aLeaves, data.points, data.bLeaves.size(),
        [&](IndexSet<N, int>& set, IndexSet<N, int>&) { set.add(data.b); },
        [&](Tree<N>& tree, Tree<N>&) {
            for (const OpenEndedRange<N, int>& r : data.bLeaves) treeAdd<N>(tree, r, met, pieces, next);
        });
}

// The result of both sides is a new structure: a set, and an R-tree packed
// from the clipped boxes.
template <int N, Layout L>
void Intersection(benchmark::State& state)
{
    const Data<N, L> data(state.range(0));
    std::vector<RBox<N>> met;
    std::vector<RBox<N>> clipped;
    bothSides<N>(
        state, data.a, data.aLeaves, data.points, data.bLeaves.size(),
        [&](IndexSet<N, int>& set, IndexSet<N, int>& result) { result = set.intersection(data.b); },
        [&](Tree<N>& tree, Tree<N>& result) {
            clipped.clear();
            for (const OpenEndedRange<N, int>& q : data.bLeaves) {
                met.clear();
                tree.query(bgi::intersects(RTreeOf<N>::box(q)), std::back_inserter(met));
                for (const RBox<N>& m : met) {
                    OpenEndedRange<N, int> part = RTreeOf<N>::range(m);
                    clipped.push_back(RTreeOf<N>::box(part.intersect(q)));
                }
            }
            result = Tree<N>(clipped.begin(), clipped.end());
        });
}

// Three-axis overlapping sets of 10^5 boxes take minutes to build; they are
// left out here (their insertion is in index_set_bench).
#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseManualTime()
#define SMALL_SIZES ->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseManualTime()

#define OPERATION(Op)                                                                                                  \
    BENCHMARK_TEMPLATE(Op, 2, Disjoint) SIZES;                                                                         \
    BENCHMARK_TEMPLATE(Op, 2, Overlapping) SIZES;                                                                      \
    BENCHMARK_TEMPLATE(Op, 3, Disjoint) SIZES;                                                                         \
    BENCHMARK_TEMPLATE(Op, 3, Overlapping) SMALL_SIZES;

OPERATION(RemoveBoxes)
OPERATION(RemoveSet)
OPERATION(Union)
OPERATION(Intersection)

}
