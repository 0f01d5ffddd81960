#include "zel/foundation/indexset/index_set.h"

#include "zel/foundation/indexset/internal/index_set_node.h"

#include "zel/platform/memory.h"

#include <boost/move/utility_core.hpp>

#include <cstddef>
#include <limits>
#include <new>

namespace Kova::Tirsel::Zel {

using Internal::IndexSetAccess;
using Internal::IndexSetNode;

// The geometry of a partition (aligned region, extents, doubled extents and
// midpoints) is worked out in 64 bits: a region may span nearly 2^32 on an
// axis, which no 32-bit difference can hold.

namespace {

std::int64_t floorToMultiple(std::int64_t v, std::int64_t step)
{
    std::int64_t q = v / step;
    if (v % step != 0 && v < 0) --q;
    return q * step;
}

std::int64_t ceilToMultiple(std::int64_t v, std::int64_t step)
{
    std::int64_t q = v / step;
    if (v % step != 0 && v > 0) ++q;
    return q * step;
}

bool fitsInInt(std::int64_t v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Bytes of heap memory one node of a partition takes, allocator overhead
// included.
template <int N>
std::uint64_t bytesPerNode()
{
    return sizeof(IndexSetNode<N>) + 2 * sizeof(void*);
}

}

template <int N>
IndexSet<N, int>::IndexSet(const Point& blockSize, const Range& region) : data_(Range())
{
    typedef IndexSetAccess<N> Access;
    if (region.isEmpty() || !blockSize.allPositive()) return;
    Range aligned;
    for (int d = 0; d < N; ++d) {
        const std::int64_t lo = floorToMultiple(region.begin[d], blockSize[d]);
        const std::int64_t hi = ceilToMultiple(region.end[d], blockSize[d]);
        if (!fitsInInt(lo) || !fitsInInt(hi)) return;
        aligned.begin[d] = static_cast<int>(lo);
        aligned.end[d] = static_cast<int>(hi);
    }

    // Every inner node has at least two children, so a partition of c leaf
    // cells has fewer than 2c nodes. One that could never fit in memory fails
    // here, before anything is built.
    const std::uint64_t cells = IndexSetNode<N>::blockCount(blockSize, aligned);
    const std::uint64_t maxNodes = std::numeric_limits<std::uint64_t>::max() / 2;
    const std::uint64_t nodes = cells > maxNodes ? std::numeric_limits<std::uint64_t>::max() : 2 * cells - 1;
    std::uint64_t memory = Platform::physicalMemoryBytes();
    if (memory == 0) memory = std::numeric_limits<std::size_t>::max();
    if (nodes > memory / bytesPerNode<N>()) throw std::bad_alloc();

    // Should building fail part way, the member is destroyed with what was
    // built so far.
    Access::makeNode(*this).buildBlocks(blockSize, aligned);
}

template <int N>
IndexSet<N, int>& IndexSet<N, int>::operator=(const Point& p)
{
    const Range box(p, p + 1);
    data_ = box;
    return *this;
}

template <int N>
IndexSet<N, int>& IndexSet<N, int>::operator=(const Range& r)
{
    const Range box = r;
    data_ = box;
    return *this;
}

#define ZEL_INDEX_SET_BLOCK(N)                                                                                         \
    template IndexSet<N, int>::IndexSet(const FixedVector<N, int>&, const OpenEndedRange<N, int>&);                    \
    template IndexSet<N, int>& IndexSet<N, int>::operator=(const FixedVector<N, int>&);                                \
    template IndexSet<N, int>& IndexSet<N, int>::operator=(const OpenEndedRange<N, int>&);

ZEL_INDEX_SET_BLOCK(1)
ZEL_INDEX_SET_BLOCK(2)
ZEL_INDEX_SET_BLOCK(3)
ZEL_INDEX_SET_BLOCK(4)

#undef ZEL_INDEX_SET_BLOCK

}
