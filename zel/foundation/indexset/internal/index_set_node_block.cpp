#include "zel/foundation/indexset/internal/index_set_node.h"

#include <cstdint>
#include <limits>

namespace Kova::Tirsel::Zel::Internal {

template <int N>
std::uint64_t IndexSetNode<N>::blockCount(const Point& blockSize, const Range& aligned)
{
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t count = 1;
    for (int d = 0; d < N; ++d) {
        const std::int64_t extent = static_cast<std::int64_t>(aligned.end[d]) - aligned.begin[d];
        if (extent <= 0) return 0;
        const std::uint64_t blocks = static_cast<std::uint64_t>(extent / blockSize[d]);
        if (count > max / blocks) return max;
        count *= blocks;
    }
    return count;
}

template <int N>
int IndexSetNode<N>::splitPoint(int lo, int hi, int step)
{
    // C++ division truncates toward zero, as the cut rule wants: a positive
    // midpoint moves down to a multiple of step, a negative one up.
    std::int64_t m = lo + (static_cast<std::int64_t>(hi) - lo) / 2;
    if (m % step != 0) m = (m / step) * step;
    if (m <= lo) m = static_cast<std::int64_t>(lo) + step;
    return static_cast<int>(m < hi ? m : hi);
}

// The cells are built depth first: the first cell's whole subtree exists
// before the next cell is appended. The depth grows with the logarithm of the
// number of blocks, so the recursion stays shallow.
template <int N>
void IndexSetNode<N>::buildBlocks(const Point& blockSize, const Range& region)
{
    cellRegion = region;
    std::int64_t ext[N];
    int d1 = -1;
    int d2 = -1;
    for (int d = 0; d < N; ++d) {
        ext[d] = static_cast<std::int64_t>(region.end[d]) - region.begin[d];
        if (ext[d] <= blockSize[d]) continue;
        if (d1 < 0) {
            d1 = d;
        } else if (ext[d] > ext[d1]) {
            d2 = d1;
            d1 = d;
        } else if (d2 < 0 || ext[d] > ext[d2]) {
            d2 = d;
        }
    }
    if (d1 < 0) return;
    if (d2 < 0) {
        if (ext[d1] > 2 * static_cast<std::int64_t>(blockSize[d1])) d2 = d1;
    } else if (ext[d1] >= 2 * ext[d2]) {
        d2 = d1;
    }

    Range cells[4];
    int count = 0;
    const int m = splitPoint(region.begin[d1], region.end[d1], blockSize[d1]);
    Range halves[2] = {region, region};
    halves[0].end[d1] = m;
    halves[1].begin[d1] = m;
    const int halfCount = m < region.end[d1] ? 2 : 1;
    for (int h = 0; h < halfCount; ++h) {
        const Range& half = halves[h];
        if (d2 >= 0) {
            const int q = splitPoint(half.begin[d2], half.end[d2], blockSize[d2]);
            if (q != half.end[d2]) {
                cells[count] = half;
                cells[count++].end[d2] = q;
                cells[count] = half;
                cells[count++].begin[d2] = q;
                continue;
            }
        }
        cells[count++] = half;
    }

    for (int c = 0; c < count; ++c) {
        IndexSetNode& cell = Access::makeNode(children[childCount]);
        ++childCount;
        cell.buildBlocks(blockSize, cells[c]);
    }
    blockStructured = true;
}

template <int N>
void IndexSetNode<N>::moveEdge(int d, int from, int to)
{
    if (cellRegion.begin[d] == from)
        cellRegion.begin[d] = to;
    else if (cellRegion.end[d] == from)
        cellRegion.end[d] = to;
    else
        return;
    if (!blockStructured) return;
    for (std::uint32_t i = 0; i < childCount; ++i)
        if (Access::isNode(children[i])) Access::node(children[i]).moveEdge(d, from, to);
}

// The add of a block-structured node: grows the cell to take r, axes from the
// last down to the first, low border before high border, then hands r on.
template <int N>
void IndexSetNode<N>::addToCells(const Range& r)
{
    for (int d = N - 1; d >= 0; --d) {
        if (r.begin[d] >= r.end[d]) return;
        if (r.begin[d] < cellRegion.begin[d]) moveEdge(d, cellRegion.begin[d], r.begin[d]);
        if (r.end[d] > cellRegion.end[d]) moveEdge(d, cellRegion.end[d], r.end[d]);
    }
    addRecursive(r);
}

// Bounds and count are updated before the cells receive their parts, so that
// should an allocation fail part way the bounds still contain every leaf.
template <int N>
void IndexSetNode<N>::addRecursive(const Range& r)
{
    const Range box = r;
    bounds.unite(box);
    markChanged();
    for (std::uint32_t i = 0; i < childCount; ++i) {
        IndexSetNode& cell = Access::node(children[i]);
        if (!box.intersects(cell.cellRegion)) continue;
        Range part = cell.cellRegion;
        part.intersect(box);
        if (cell.blockStructured)
            cell.addRecursive(part);
        else
            cell.addToChildren(part);
    }
}

#define ZEL_INDEX_SET_NODE_BLOCK(N)                                                                                    \
    template std::uint64_t IndexSetNode<N>::blockCount(const FixedVector<N, int>&, const OpenEndedRange<N, int>&);     \
    template int IndexSetNode<N>::splitPoint(int, int, int);                                                           \
    template void IndexSetNode<N>::buildBlocks(const FixedVector<N, int>&, const OpenEndedRange<N, int>&);             \
    template void IndexSetNode<N>::moveEdge(int, int, int);                                                            \
    template void IndexSetNode<N>::addToCells(const OpenEndedRange<N, int>&);                                          \
    template void IndexSetNode<N>::addRecursive(const OpenEndedRange<N, int>&);

ZEL_INDEX_SET_NODE_BLOCK(1)
ZEL_INDEX_SET_NODE_BLOCK(2)
ZEL_INDEX_SET_NODE_BLOCK(3)
ZEL_INDEX_SET_NODE_BLOCK(4)

#undef ZEL_INDEX_SET_NODE_BLOCK

}
