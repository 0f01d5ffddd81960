#ifndef ZEL_BENCH_INDEX_SET_BENCH_DATA_H
#define ZEL_BENCH_INDEX_SET_BENCH_DATA_H

// Inputs of the index-set benchmarks and the Boost.Geometry R-tree they are
// compared with. Boxes are either disjoint (one random box inside each cell
// of a coarse grid, in random order) or overlapping (random positions and
// sizes in a region whose volume grows with n, so that each box meets a few
// others). Only the public interface of the index set is used.

#include "zel/foundation/indexset/index_set.h"

#include <malloc.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace ZelBench {

using namespace Kova::Tirsel::Zel;
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

enum Layout
{
    Disjoint,
    Overlapping
};

template <int N>
int regionSide(std::size_t n, Layout layout)
{
    // About n cells of 16 per axis for disjoint boxes; for overlapping boxes
    // (mean side 8 per axis) a region with about twice their total volume.
    const double cells = layout == Disjoint ? 2.0 * n : 2.0 * n * std::pow(0.5, N);
    return 16 * std::max(1, static_cast<int>(std::ceil(std::pow(cells, 1.0 / N))));
}

template <int N>
std::vector<OpenEndedRange<N, int>> makeBoxes(std::size_t n, Layout layout)
{
    std::mt19937 rng(12345 + static_cast<unsigned>(n) + 7 * N + 31 * layout);
    const int side = regionSide<N>(n, layout);
    std::vector<OpenEndedRange<N, int>> boxes;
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
std::vector<FixedVector<N, int>> makePoints(std::size_t n, Layout layout, std::size_t count)
{
    std::mt19937 rng(777 + static_cast<unsigned>(n));
    std::uniform_int_distribution<int> coord(0, regionSide<N>(n, layout) - 1);
    std::vector<FixedVector<N, int>> points(count);
    for (FixedVector<N, int>& p : points)
        for (int d = 0; d < N; ++d) p[d] = coord(rng);
    return points;
}

template <int N>
void fill(IndexSet<N, int>& set, const std::vector<OpenEndedRange<N, int>>& boxes)
{
    for (const OpenEndedRange<N, int>& r : boxes) set.add(r);
}

// R-tree boxes are closed: the half-open [b, e) becomes [b, e - 1].
template <int N>
struct RTreeOf
{
    typedef OpenEndedRange<N, int> Range;
    typedef bg::model::point<int, N, bg::cs::cartesian> Point;
    typedef bg::model::box<Point> Box;
    typedef bgi::rtree<Box, bgi::quadratic<16>> Tree;

    static Point point(const FixedVector<N, int>& p)
    {
        Point q;
        bg::set<0>(q, p[0]);
        bg::set<1>(q, p[1]);
        if constexpr (N > 2) bg::set<2>(q, p[2]);
        return q;
    }

    static Box box(const OpenEndedRange<N, int>& r) { return Box(point(r.begin), point(r.end - 1)); }

    static Range range(const Box& b)
    {
        Range r;
        r.begin[0] = bg::get<bg::min_corner, 0>(b);
        r.begin[1] = bg::get<bg::min_corner, 1>(b);
        r.end[0] = bg::get<bg::max_corner, 0>(b) + 1;
        r.end[1] = bg::get<bg::max_corner, 1>(b) + 1;
        if constexpr (N > 2) {
            r.begin[2] = bg::get<bg::min_corner, 2>(b);
            r.end[2] = bg::get<bg::max_corner, 2>(b) + 1;
        }
        return r;
    }

    // Box by box, as an index set is built.
    static Tree build(const std::vector<OpenEndedRange<N, int>>& boxes)
    {
        Tree tree;
        for (const OpenEndedRange<N, int>& r : boxes) tree.insert(box(r));
        return tree;
    }

    // Packed in one pass.
    static Tree packed(const std::vector<OpenEndedRange<N, int>>& boxes)
    {
        std::vector<Box> all;
        for (const OpenEndedRange<N, int>& r : boxes) all.push_back(box(r));
        return Tree(all.begin(), all.end());
    }
};

// The leaf boxes of a set, read from its text dump: one line per leaf,
// " L <depth> " and then "(begin-end) , " per axis.
template <int N>
std::vector<OpenEndedRange<N, int>> leavesOf(const IndexSet<N, int>& set)
{
    IndexSet<N, int> copy(set);
    std::istringstream in(copy.toString());
    std::vector<OpenEndedRange<N, int>> leaves;
    std::string line;
    while (std::getline(in, line)) {
        OpenEndedRange<N, int> r;
        std::size_t at = line.find('(');
        for (int d = 0; d < N; ++d) {
            std::sscanf(line.c_str() + at, "(%d-%d)", &r.begin[d], &r.end[d]);
            at = line.find('(', at + 1);
        }
        if (!r.isEmpty()) leaves.push_back(r);
    }
    return leaves;
}

// count boxes at random positions in the region of (n, layout), each axis
// 1 to maxLength long.
template <int N>
std::vector<OpenEndedRange<N, int>> randomBoxes(std::size_t n, Layout layout, std::size_t count, int maxLength,
                                                unsigned seed)
{
    std::mt19937 rng(seed + static_cast<unsigned>(n));
    std::uniform_int_distribution<int> coord(0, regionSide<N>(n, layout) - 1), length(1, maxLength);
    std::vector<OpenEndedRange<N, int>> boxes(count);
    for (OpenEndedRange<N, int>& r : boxes) {
        for (int d = 0; d < N; ++d) {
            r.begin[d] = coord(rng);
            r.end[d] = r.begin[d] + length(rng);
        }
    }
    return boxes;
}

// Heap bytes in use (glibc).
inline double heapInUse()
{
    return static_cast<double>(mallinfo2().uordblks);
}

// A set built from the boxes of (N, layout, n) once per program, with the
// heap bytes it took: building the large ones takes minutes, and the
// benchmark runner calls each benchmark function several times. A variant
// other than 0 shifts every box by that many units, which gives a second set
// over the same region overlapping the first in part.
template <int N>
struct CachedSet
{
    IndexSet<N, int> set;
    double bytes = 0;
};

template <int N>
const CachedSet<N>& cachedSet(std::size_t n, Layout layout, int variant = 0)
{
    static std::map<std::tuple<std::size_t, int, int>, std::unique_ptr<CachedSet<N>>> sets;
    std::unique_ptr<CachedSet<N>>& slot = sets[std::make_tuple(n, static_cast<int>(layout), variant)];
    if (!slot) {
        std::vector<OpenEndedRange<N, int>> boxes = makeBoxes<N>(n, layout);
        for (OpenEndedRange<N, int>& r : boxes) {
            r.begin += variant;
            r.end += variant;
        }
        const double before = heapInUse();
        slot.reset(new CachedSet<N>());
        fill(slot->set, boxes);
        slot->bytes = heapInUse() - before;
    }
    return *slot;
}

}

#endif
