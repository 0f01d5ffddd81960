#ifndef ZEL_FOUNDATION_INDEXSET_INTERNAL_INDEX_SET_NODE_H
#define ZEL_FOUNDATION_INDEXSET_INTERNAL_INDEX_SET_NODE_H

#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/indexset/internal/leaf_index.h"
#include "zel/foundation/indexset/internal/range_list.h"
#include "zel/foundation/indexset/internal/walk_stack.h"

#include <boost/variant/get.hpp>
#include <boost/variant/static_visitor.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace Kova::Tirsel::Zel::Internal {

// Number of points of a box in 64 bits: 0 for a box that is empty or
// inverted on some axis, the exact product of the axis lengths otherwise (a
// one-axis box may hold up to 2^32 - 1 points), saturating at the largest
// 64-bit count.
template <int N>
std::int64_t pointCount(const OpenEndedRange<N, int>& r);

// Exact number of points of a box: every axis spans less than 2^32, so the
// product of four axes fits in 128 bits.
typedef unsigned __int128 ExactCount;
template <int N>
ExactCount exactPointCount(const OpenEndedRange<N, int>& r);

// Sum of two point counts, saturating like pointCount.
std::int64_t addCounts(std::int64_t a, std::int64_t b);

// The internal view of an index set: which alternative it holds, and the
// moves between them that never copy a tree. Moving a node between two slots
// that both hold nodes exchanges the node pointers only.
template <int N>
struct IndexSetAccess
{
    typedef IndexSet<N, int> Set;
    typedef IndexSetNode<N> Node;
    typedef OpenEndedRange<N, int> Range;

    // Every read of an alternative is one visit of the variant, which the
    // compiler inlines as a test of the discriminator; boost::get goes
    // through an out-of-line visitation instead, at every slot a walk passes.
    static bool isNode(const Set& s) { return s.data_.which() == 1; }
    static const Range* box(const Set& s) { return boost::apply_visitor(Pick<const Range, true>(), s.data_); }
    static Range* box(Set& s) { return boost::apply_visitor(Pick<Range, true>(), s.data_); }
    // The node of s, or null when s holds a box.
    static const Node* nodeOrNull(const Set& s) { return boost::apply_visitor(Pick<const Node, false>(), s.data_); }
    static Node* nodeOrNull(Set& s) { return boost::apply_visitor(Pick<Node, false>(), s.data_); }
    // Throws boost::bad_get when s holds a box. The walks ask for the node
    // of nearly every slot they pass, so the test stays inline and only the
    // throw is out of line.
    static const Node& node(const Set& s)
    {
        if (const Node* n = nodeOrNull(s)) return *n;
        throwBadGet();
    }
    static Node& node(Set& s)
    {
        if (Node* n = nodeOrNull(s)) return *n;
        throwBadGet();
    }
    [[noreturn]] static void throwBadGet();

    // The bounds of a slot: the box itself, or the node's bounds.
    static const Range& boundsOf(const Set& s) { return boost::apply_visitor(BoundsOf(), s.data_); }

    // The address of the box (wantBox) or of the node a slot holds, null
    // for the other alternative; T carries the constness.
    template <typename T, bool wantBox>
    struct Pick : boost::static_visitor<T*>
    {
        typedef std::conditional_t<std::is_const_v<T>, const Range, Range> R;
        typedef std::conditional_t<std::is_const_v<T>, const Node, Node> M;
        T* operator()(R& b) const
        {
            if constexpr (wantBox) return &b;
            (void)b;
            return nullptr;
        }
        T* operator()(M& n) const
        {
            if constexpr (wantBox) {
                (void)n;
                return nullptr;
            } else {
                return &n;
            }
        }
    };
    struct BoundsOf : boost::static_visitor<const Range&>
    {
        const Range& operator()(const Range& b) const { return b; }
        const Range& operator()(const Node& n) const { return n.bounds; }
    };

    // s becomes the box r; a tree it held is released.
    static void setBox(Set& s, const Range& r) { s.data_ = r; }
    // s becomes a fresh empty node, which is returned.
    static Node& makeNode(Set& s);
    // s takes the content of n, which is left empty.
    static void setNode(Set& s, Node&& n);
    // Exchanges the contents of a and b without copying any tree.
    static void swap(Set& a, Set& b);
};

// The children of one node that a box meets, by slot number. The slot numbers
// follow the moves that merging two children of that node makes (see
// IndexSetNode::mergeChildren): a merge updates every list of the same node
// still in use, that is the list it was given and the lists of the cut boxes
// whose pieces are being placed there, linked by outer.
struct ChildRefs
{
    std::uint32_t slot[4];
    std::uint32_t count = 0;
    ChildRefs* outer = nullptr;
};

template <int N>
class IndexSetNode;

// The pieces of one cut box that are still to be placed in one node, with the
// list of that node's children they are tested against.
template <int N>
struct IndexSetPieces
{
    IndexSetNode<N>* node;
    ChildRefs list;
    RangeList<N> pieces;
    std::size_t next;
};

// Cost constants of the placement metric (unsigned 32-bit): A is the penalty
// of an axis on which two boxes lie apart, B that of an axis on which they
// differ but touch or overlap, H = B/2 the offset of the distance term and T
// the threshold above which a box is kept apart from every child.
template <int N>
struct IndexSetCost
{
    static constexpr std::uint32_t A = static_cast<std::uint32_t>(0xFFFFFFFFull / (N + 1));
    static constexpr std::uint32_t B = static_cast<std::uint32_t>(0x7FFFFFFFull / (N * (N + 1) / 2));
    static constexpr std::uint32_t H = B / 2;
    static constexpr std::uint32_t T = 2 * A;
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
};

// How near r lies to a child (its bounds); smaller is nearer.
template <int N>
std::uint32_t childCost(const IndexSet<N, int>& child, const OpenEndedRange<N, int>& r);

// childCost of a against the bounds of b; symmetric.
template <int N>
std::uint32_t pairCost(const IndexSet<N, int>& a, const IndexSet<N, int>& b);

// A signed 64-bit count read and written with relaxed atomic operations, so
// that threads refreshing the same cache at once, which all write the same
// value, do not race.
class RelaxedCount
{
public:
    RelaxedCount(std::int64_t v = 0) : v_(v) {}
    RelaxedCount(const RelaxedCount& o) : v_(o.load()) {}
    RelaxedCount& operator=(const RelaxedCount& o)
    {
        v_.store(o.load(), std::memory_order_relaxed);
        return *this;
    }
    RelaxedCount& operator=(std::int64_t v)
    {
        v_.store(v, std::memory_order_relaxed);
        return *this;
    }
    operator std::int64_t() const { return load(); }
    std::int64_t load() const { return v_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::int64_t> v_;
};

// A heap node of an index set tree. Slots 0 to childCount - 1 are the
// children (boxes or nodes); the spare slots behind them keep whatever they
// last held and are never read as part of the set.
//
// Trees are not rebalanced, so sorted input builds very deep ones. Copying,
// destroying, refreshing counts, the queries and insertion walk the tree with
// explicit stacks or work lists and never recurse to its depth.
template <int N>
class IndexSetNode
{
public:
    typedef IndexSet<N, int> Set;
    typedef OpenEndedRange<N, int> Range;
    typedef FixedVector<N, int> Point;
    typedef IndexSetAccess<N> Access;

    Range bounds;
    Set children[4];
    std::uint32_t childCount;
    bool blockStructured;
    Range cellRegion;
    // Points below the node, or negative when stale.
    mutable RelaxedCount cachedSize;

    // The empty node: no children, bounds [0,0), a valid count of 0.
    IndexSetNode();
    // A node holding the one box b (count stale).
    explicit IndexSetNode(const Range& b);
    // A node holding the boxes a and b, in this order (count stale).
    IndexSetNode(const Range& a, const Range& b);
    IndexSetNode(const IndexSetNode& other);
    // Takes other's tree; other is left with empty slots.
    IndexSetNode(IndexSetNode&& other);
    IndexSetNode& operator=(const IndexSetNode& other);
    IndexSetNode& operator=(IndexSetNode&& other);
    ~IndexSetNode();

    // cachedSize, refreshed first when stale.
    std::int64_t size() const;
    void recomputeSize() const;
    // Whether the leaves below this node hold exactly as many points as r,
    // decided exactly also where the cached count saturates.
    bool fills(const Range& r) const;

    // The leaf box below this node that holds p, or null. The caller has
    // tested this node's bounds. visits, when given, counts the nodes the
    // walk enters.
    const Range* findLeaf(const Point& p, std::uint32_t* visits = nullptr) const;
    // Whether some leaf box below this node meets r.
    bool intersectsLeaf(const Range& r, std::uint32_t* visits = nullptr) const;

    // The query index over the leaves below this node. queryIndex is the
    // index if one is built, else null. chargeWalk books the nodes a query
    // walked without an index; once the walks since the last change have
    // cost about as much as building the index (at least minIndexWork, and
    // at least rebuildFactor times the number of leaves the previous index
    // held), it is built and published, so that later queries use it. Threads may call both at once
    // on an unchanging tree: each may build an index, the first to publish
    // wins and the others discard theirs. A failed allocation leaves the
    // queries walking. markChanged marks the count stale and drops the index:
    // every change made through a node calls it.
    const LeafIndex<N>* queryIndex() const { return index_.load(std::memory_order_acquire); }
    void chargeWalk(std::uint32_t visits) const;
    void markChanged()
    {
        cachedSize = -1;
        queryWork_.store(0, std::memory_order_relaxed);
        if (index_.load(std::memory_order_relaxed)) dropIndex();
    }
    // Takes the query index out of this node (null when there is none); the
    // next change would drop it.
    std::unique_ptr<LeafIndex<N>> takeQueryIndex();
    static constexpr std::uint32_t minIndexWork = 256;
    static constexpr std::uint32_t rebuildFactor = 8;
    // Appends every leaf box below this node, depth first in slot order.
    void collectLeaves(RangeList<N>& out) const;
    // Subtracts every leaf box below this node from list; visits, when
    // given, counts the nodes the walk enters.
    void subtractFrom(RangeList<N>& list, std::uint32_t* visits = nullptr) const;

    // Adds r below this node.
    void add(const Range& r);
    // Adds r below this node, the root of its set: the plain add, which also
    // keeps the root's point cover (see PointCover) and lays the tree out
    // afresh from time to time (see layOutAfresh).
    void addAtRoot(const Range& r);
    // The root's point cover, or null.
    const PointCover<N>* pointCover() const
    {
        return upkeep_ && PointCover<N>::worthKeeping ? &upkeep_->cover : nullptr;
    }

    // Copies every node below this one into fresh storage, in the order of
    // a walk, and releases the old nodes. Nothing of the set changes: every
    // slot, spare ones included, every bounds and count stay as they were.
    // Trees are not rebalanced, so a descent follows long chains of nodes,
    // one load after another; nodes made as the tree grew lie scattered
    // over the heap, where each of those loads misses the caches, while a
    // copy puts each chain in consecutive storage. A failed allocation
    // leaves the tree where it was.
    void layOutAfresh();
    // Number of nodes of this subtree, this node included.
    std::uint64_t nodeCount() const;
    // addAtRoot lays a tree out afresh once the steps of the adds since it
    // last did (or counted the nodes) reach layoutFactor times the nodes it
    // had then, and at least that many times minLayoutNodes; a tree of fewer
    // nodes than minLayoutNodes is counted but not copied, as it fits the
    // caches where it is.
    static constexpr std::uint64_t minLayoutNodes = 16384;
    static constexpr std::uint64_t layoutFactor = 256;
    // The plain-node add: cuts r by the children it meets and places the
    // pieces; widens bounds and marks the count stale.
    void addToChildren(const Range& r);

    // The children whose bounds meet r: of the list in (count entries, in
    // order) or of all children, written to out (which may be in).
    std::uint32_t collectIntersecting(const ChildRefs& in, std::uint32_t count, const Range& r, ChildRefs& out) const;
    // The all-children form is the first step of every level of a descent,
    // so it stays inline and reads the slots without a list of them.
    std::uint32_t collectIntersecting(const Range& r, ChildRefs& out) const
    {
        std::uint32_t k = 0;
        for (std::uint32_t i = 0; i < childCount; ++i) {
            out.slot[k] = i;
            k += Access::boundsOf(children[i]).intersects(r) ? 1 : 0;
        }
        out.count = k;
        return k;
    }

    // Merges the nearest pair of children if they are nearer than threshold.
    bool mergeCheapestPair(std::uint32_t threshold, ChildRefs* refs = nullptr);
    // Merges child j into child i (or i into j) and frees one slot.
    void mergeChildren(std::uint32_t i, std::uint32_t j, ChildRefs* refs = nullptr);

    // Applies visitor to every leaf box below node, depth first in slot order.
    template <typename Visitor>
    static void forEachChild(Visitor& visitor, const IndexSetNode& node);
    // Hands the leaf boxes below node to visit, depth first in slot order,
    // entering only the child nodes whose bounds meet region (read afresh at
    // each child, so visit may shrink it), until visit returns false.
    // Returns whether every leaf was handed over.
    template <typename Visit>
    static bool everyLeafIn(const IndexSetNode& node, const Range& region, Visit visit);
    // The walk of both: the leaf boxes below node go to visit, depth first in
    // slot order, until it returns false; a child node is entered when enter
    // says so. Returns whether every leaf was handed over.
    template <typename Enter, typename Visit>
    static bool walkLeaves(const IndexSetNode& node, Enter enter, Visit visit);

    // Block partition. buildBlocks makes this empty node the cell of region
    // and builds the cells below it, halving the longer axes at block
    // borders until every leaf cell is one block. splitPoint is where a cell
    // [lo, hi) is cut on one axis. moveEdge moves a cell border on axis d
    // from one coordinate to another, down through the cells that share it.
    // addRecursive adds r, which lies inside this block-structured cell, to
    // every cell it meets, each cell receiving its own part.
    void buildBlocks(const Point& blockSize, const Range& region);
    static int splitPoint(int lo, int hi, int step);
    void moveEdge(int d, int from, int to);
    void addRecursive(const Range& r);
    // Number of leaf cells a partition of the aligned region into blocks
    // has, saturating at the largest 64-bit count.
    static std::uint64_t blockCount(const Point& blockSize, const Range& aligned);

    // Removal. removeRange takes the points of r out of this subtree: leaves
    // are cut in place while each stays one box; from the first leaf that
    // would fall apart on, the leaves r meets are dissolved and their pieces
    // inserted again. Emptied nodes go, nodes left with one child are
    // replaced by it, bounds are rebuilt; cells of a partition stay.
    // compactChildren drops the dead slots and recounts the children.
    void removeRange(const Range& r);
    void compactChildren();

private:
    mutable std::atomic<LeafIndex<N>*> index_;
    // Nodes walked by queries since the last change.
    mutable std::atomic<std::uint32_t> queryWork_;
    // Leaves of the last index built.
    mutable std::atomic<std::uint32_t> indexHint_;
    // What a root that boxes are added to keeps: its point cover (used
    // where PointCover<N>::worthKeeping) and the work of the adds since its
    // tree was laid out afresh; null elsewhere.
    struct Upkeep
    {
        PointCover<N> cover;
        std::uint64_t steps = 0;
        std::uint64_t nodes = 0;
    };
    std::unique_ptr<Upkeep> upkeep_;

    void dropIndex();
    void addToCells(const Range& r);
    void vacate(std::uint32_t i);
    bool isDeadSlot(std::uint32_t i) const;
    void killSlot(std::uint32_t i);
    void takeOnlyChild(std::uint32_t i);

    // The steps of removeRange, each on the frame of this node's walk.
    struct RemoveFrame;
    IndexSetNode* removeFromChild(RemoveFrame& f, const Range& r);
    void cutLeaf(RemoveFrame& f, std::uint32_t i, const Range& r);
    void settleChild(RemoveFrame& f);
    bool finishRemoval(RemoveFrame& f);

    // The pieces still to be placed by one insertion, the cover of the
    // set's points when the insertion was started at a root that keeps one,
    // and the nodes the insertion has stepped through or walked.
    struct PieceWork
    {
        std::vector<std::unique_ptr<IndexSetPieces<N>>> pending;
        PointCover<N>* cover;
        std::uint64_t steps;
    };

    // Returns the steps it took.
    static std::uint64_t place(IndexSetNode* node, const Range& r, PointCover<N>* cover = nullptr);
    IndexSetNode* addStep(const Range& r, PieceWork& work);
    IndexSetNode* insertInto(ChildRefs& list, const Range& r, PieceWork& work);
    void insertUncovered(const ChildRefs& list, const Range& r, PieceWork& work);
    IndexSetNode* addSeparate(const Range& r, ChildRefs* refs);
    bool hasNodeSlot() const;
    void releaseDeepSlots() noexcept;
    static void copyTree(IndexSetNode& dst, const IndexSetNode& src);
    void copyFields(const IndexSetNode& src);
    void swapWith(IndexSetNode& other);
};

// Hands every box it is given to the target node's add.
template <int N>
struct AddToNodeVisitor
{
    IndexSetNode<N>* target;
    void operator()(const OpenEndedRange<N, int>& box) const { target->add(box); }
};

template <int N>
template <typename Enter, typename Visit>
bool IndexSetNode<N>::walkLeaves(const IndexSetNode& node, Enter enter, Visit visit)
{
    struct Entry
    {
        const IndexSetNode* node;
        std::uint32_t next;
    };
    WalkStack<Entry> stack;
    stack.push(Entry{&node, 0});
    while (!stack.empty()) {
        Entry& top = stack.top();
        if (top.next >= top.node->childCount) {
            stack.pop();
            continue;
        }
        const Set& child = top.node->children[top.next++];
        if (const Range* b = Access::box(child)) {
            if (!visit(*b)) return false;
        } else {
            const IndexSetNode& m = Access::node(child);
            if (!enter(m)) continue;
            // A node entered from the last slot takes its parent's entry,
            // which has nothing left to visit: chains of nodes, which the
            // placement rules build, then keep the stack shallow.
            if (top.next >= top.node->childCount)
                top = Entry{&m, 0};
            else
                stack.push(Entry{&m, 0});
        }
    }
    return true;
}

template <int N>
template <typename Visitor>
void IndexSetNode<N>::forEachChild(Visitor& visitor, const IndexSetNode& node)
{
    walkLeaves(
        node, [](const IndexSetNode&) { return true; },
        [&visitor](const Range& b) {
            visitor(b);
            return true;
        });
}

template <int N>
template <typename Visit>
bool IndexSetNode<N>::everyLeafIn(const IndexSetNode& node, const Range& region, Visit visit)
{
    return walkLeaves(
        node, [&region](const IndexSetNode& m) { return m.bounds.intersects(region); }, visit);
}

}

#endif
