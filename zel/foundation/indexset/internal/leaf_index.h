#ifndef ZEL_FOUNDATION_INDEXSET_INTERNAL_LEAF_INDEX_H
#define ZEL_FOUNDATION_INDEXSET_INTERNAL_LEAF_INDEX_H

#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kova::Tirsel::Zel::Internal {

template <int N>
class IndexSetNode;

// A spatial index over the leaf boxes below one node: an R-tree packed in one
// pass over copies of the boxes, each tagged with its position in the
// depth-first walk of the leaves. It answers the queries of an unchanging
// tree at the speed of the R-tree, and lists the leaves a box meets in the
// order in which the walk would meet them, so that order-dependent work
// gives the same results through it.
//
// It holds copies, not pointers into the tree, and is read-only once built:
// several threads may query one index at once.
template <int N>
class LeafIndex
{
public:
    typedef OpenEndedRange<N, int> Range;
    typedef FixedVector<N, int> Point;

    // A leaf box with its position in the walk.
    struct Leaf
    {
        std::uint32_t order;
        Range box;
    };

    // Indexes the leaves below node. Throws std::bad_alloc.
    explicit LeafIndex(const IndexSetNode<N>& node);
    ~LeafIndex();
    LeafIndex(const LeafIndex&) = delete;
    LeafIndex& operator=(const LeafIndex&) = delete;

    std::size_t leafCount() const { return count_; }
    // Heap bytes the index holds, estimated from its entries.
    std::size_t bytes() const;

    // The leaf that holds p; false when none does.
    bool leafAt(const Point& p, Range& out) const;
    // Whether some leaf meets r (the strict box test); r is not empty.
    bool meets(const Range& r) const;
    // Appends the leaves that meet r (not empty) to out, in walk order.
    void meeting(const Range& r, std::vector<Leaf>& out) const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
    std::size_t count_ = 0;
};

}

#endif
