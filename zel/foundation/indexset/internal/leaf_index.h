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
template <int N>
class PointCover;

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
    // The cover converts boxes as the index does.
    friend class PointCover<N>;
    struct Tree;
    std::unique_ptr<Tree> tree_;
    std::size_t count_ = 0;
};

// Boxes whose union holds every point of a set, kept at the root of a plain
// set while boxes are added to it. A box that meets none of them meets no
// leaf of the set, so insertion need not walk a subtree to subtract its
// leaves from that box. The cover starts out empty and is filled with the
// set's leaves once the walks it would have spared have cost about as much
// as packing them; from then on every box added at the root is recorded
// after it is placed. A removal empties it again (a removal only shrinks the
// set, but the recorded boxes would then hold more than needed).
template <int N>
class PointCover
{
public:
    typedef OpenEndedRange<N, int> Range;

    PointCover();
    ~PointCover();
    PointCover(const PointCover&) = delete;
    PointCover& operator=(const PointCover&) = delete;

    // Whether boxes are recorded: only then can mayMeet answer false.
    bool active() const { return tree_ != nullptr; }
    // False only when r (not empty) meets no recorded box.
    bool mayMeet(const Range& r) const;
    // Books the nodes of a walk that an active cover could have spared.
    void charge(std::uint32_t visits) { work_ += visits; }
    // Fills the cover with the leaves below root once the walks booked since
    // it was last emptied have cost about as much as packing them (at least
    // minWork nodes, and rebuildFactor times as many nodes as the root has
    // leaves). Throws std::bad_alloc.
    void fillWhenDue(const IndexSetNode<N>& root);
    // Records r, just placed below root; the cover must be active. Throws
    // std::bad_alloc. The cover holds at most about twice as many boxes as
    // root has leaves.
    void record(const Range& r, const IndexSetNode<N>& root);
    // Forgets every recorded box; the cover is inactive again.
    void clear();
    // Heap bytes held, estimated from the entries.
    std::size_t bytes() const;
    // Boxes held.
    std::size_t entries() const { return count_; }

    static constexpr std::uint64_t minWork = 4096;
    static constexpr std::uint64_t rebuildFactor = 4;
    // Whether roots keep a cover. With fewer than three axes the walks it
    // spares are short, and recording every box added costs more than they
    // do (measured: insertion and union of overlapping boxes in two axes
    // took 1.2 to 1.5 times as long with a cover, while in three axes it
    // made them up to 2.5 times faster).
    static constexpr bool worthKeeping = N >= 3;
    // Entries a cover may hold beyond twice the leaves it was filled from.
    static constexpr std::uint64_t minEntries = 64;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
    std::size_t count_ = 0;
    std::uint64_t work_ = 0;
    // Leaves counted when the cover was last filled or found not yet due.
    std::uint64_t leaves_ = 0;

    // Counts the leaves below root and packs them into the cover, if always
    // is true or the walks booked have cost rebuildFactor times as many
    // nodes; returns whether it did.
    bool fill(const IndexSetNode<N>& root, bool always);
};

}

#endif
