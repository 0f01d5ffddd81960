#include "zel/foundation/indexset/internal/index_set_node.h"

#include <boost/move/utility_core.hpp>

#include <limits>
#include <new>
#include <utility>

namespace Kova::Tirsel::Zel::Internal {

template <int N>
std::int64_t pointCount(const OpenEndedRange<N, int>& r)
{
    // An empty axis makes the box empty whatever the other axes span, so it
    // is looked for before any product can saturate.
    for (int d = 0; d < N; ++d)
        if (r.begin[d] >= r.end[d]) return 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t count = 1;
    for (int d = 0; d < N; ++d) {
        const std::uint64_t extent =
            static_cast<std::uint64_t>(static_cast<std::int64_t>(r.end[d]) - static_cast<std::int64_t>(r.begin[d]));
        if (count > limit / extent) return std::numeric_limits<std::int64_t>::max();
        count *= extent;
    }
    return static_cast<std::int64_t>(count);
}

template <int N>
ExactCount exactPointCount(const OpenEndedRange<N, int>& r)
{
    for (int d = 0; d < N; ++d)
        if (r.begin[d] >= r.end[d]) return 0;
    ExactCount count = 1;
    for (int d = 0; d < N; ++d) count *= static_cast<std::uint64_t>(static_cast<std::int64_t>(r.end[d]) - r.begin[d]);
    return count;
}

std::int64_t addCounts(std::int64_t a, std::int64_t b)
{
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    return a > max - b ? max : a + b;
}

// ---------------------------------------------------------------------------
// IndexSetAccess

template <int N>
void IndexSetAccess<N>::throwBadGet()
{
    throw boost::bad_get();
}

template <int N>
IndexSetNode<N>& IndexSetAccess<N>::makeNode(Set& s)
{
    s.data_ = Node();
    return node(s);
}

template <int N>
void IndexSetAccess<N>::setNode(Set& s, Node&& n)
{
    if (isNode(s))
        node(s) = boost::move(n);
    else
        s.data_ = boost::move(n);
}

template <int N>
void IndexSetAccess<N>::swap(Set& a, Set& b)
{
    if (isNode(a) && isNode(b)) {
        // Moving one wrapped node onto another exchanges the two pointers.
        a.data_ = boost::move(b.data_);
        return;
    }
    if (!isNode(a) && !isNode(b)) {
        std::swap(*box(a), *box(b));
        return;
    }
    Set& holder = isNode(a) ? a : b;
    Set& boxed = isNode(a) ? b : a;
    const Range r = *box(boxed);
    makeNode(boxed);
    boxed.data_ = boost::move(holder.data_);
    setBox(holder, r);
}

// ---------------------------------------------------------------------------
// Cost metric

template <int N>
std::uint32_t childCost(const IndexSet<N, int>& child, const OpenEndedRange<N, int>& r)
{
    typedef IndexSetCost<N> C;
    const OpenEndedRange<N, int>& c = IndexSetAccess<N>::boundsOf(child);
    std::uint32_t penalty = 0;
    std::int64_t gapSum = 0;
    for (int d = 0; d < N; ++d) {
        if (c.begin[d] == r.begin[d] && c.end[d] == r.end[d]) continue;
        const std::int64_t below = static_cast<std::int64_t>(c.begin[d]) - r.end[d];
        const std::int64_t above = static_cast<std::int64_t>(r.begin[d]) - c.end[d];
        const std::int64_t gap = below > above ? below : above;
        penalty += gap > 0 ? C::A : C::B;
        gapSum += gap;
    }
    std::int64_t term = gapSum + C::H;
    if (term < 0) term = 0;
    if (term > static_cast<std::int64_t>(C::B)) term = C::B;
    return penalty + static_cast<std::uint32_t>(term);
}

template <int N>
std::uint32_t pairCost(const IndexSet<N, int>& a, const IndexSet<N, int>& b)
{
    return childCost(a, IndexSetAccess<N>::boundsOf(b));
}

// ---------------------------------------------------------------------------
// Construction, copies and destruction

template <int N>
IndexSetNode<N>::IndexSetNode()
    : childCount(0),
      blockStructured(false),
      cachedSize(0),
      index_(nullptr),
      queryWork_(0),
      indexHint_(0)
{
}

template <int N>
IndexSetNode<N>::IndexSetNode(const Range& b)
    : bounds(b),
      childCount(1),
      blockStructured(false),
      cachedSize(-1),
      index_(nullptr),
      queryWork_(0),
      indexHint_(0)
{
    Access::setBox(children[0], b);
}

template <int N>
IndexSetNode<N>::IndexSetNode(const Range& a, const Range& b)
    : bounds(Range::united(a, b)),
      childCount(2),
      blockStructured(false),
      cachedSize(-1),
      index_(nullptr),
      queryWork_(0),
      indexHint_(0)
{
    Access::setBox(children[0], a);
    Access::setBox(children[1], b);
}

template <int N>
IndexSetNode<N>::IndexSetNode(const IndexSetNode& other) : IndexSetNode()
{
    // Delegating first makes this a complete object, so that a failed
    // allocation below releases what was already copied.
    copyTree(*this, other);
}

template <int N>
IndexSetNode<N>::IndexSetNode(IndexSetNode&& other) : IndexSetNode()
{
    swapWith(other);
}

template <int N>
IndexSetNode<N>& IndexSetNode<N>::operator=(const IndexSetNode& other)
{
    if (this != &other) {
        IndexSetNode copy(other);
        swapWith(copy);
    }
    return *this;
}

template <int N>
IndexSetNode<N>& IndexSetNode<N>::operator=(IndexSetNode&& other)
{
    if (this != &other) {
        IndexSetNode taken(boost::move(other));
        swapWith(taken);
    }
    return *this;
}

template <int N>
IndexSetNode<N>::~IndexSetNode()
{
    delete index_.load(std::memory_order_relaxed);
    if (hasNodeSlot()) releaseDeepSlots();
}

template <int N>
bool IndexSetNode<N>::hasNodeSlot() const
{
    for (int i = 0; i < 4; ++i)
        if (Access::isNode(children[i])) return true;
    return false;
}

// Releases every node below this one, bottom up: a node is released only once
// none of its slots holds a node, so releasing it goes no deeper. The path
// down is kept on an explicit stack; should that stack fail to grow, the walk
// restarts from this node instead, which is slower but needs no memory.
template <int N>
void IndexSetNode<N>::releaseDeepSlots() noexcept
{
    std::vector<IndexSetNode*> path;
    bool remember = true;
    IndexSetNode* n = this;
    for (;;) {
        int slot = -1;
        for (int i = 0; i < 4 && slot < 0; ++i)
            if (Access::isNode(n->children[i])) slot = i;
        if (slot < 0) {
            if (n == this) return;
            if (path.empty()) {
                n = this;
            } else {
                n = path.back();
                path.pop_back();
            }
            continue;
        }
        IndexSetNode& child = Access::node(n->children[slot]);
        if (!child.hasNodeSlot()) {
            Access::setBox(n->children[slot], Range());
            continue;
        }
        if (remember) {
            try {
                path.push_back(n);
            } catch (...) {
                remember = false;
            }
        }
        n = &child;
    }
}

template <int N>
void IndexSetNode<N>::copyFields(const IndexSetNode& src)
{
    bounds = src.bounds;
    childCount = src.childCount;
    blockStructured = src.blockStructured;
    cellRegion = src.cellRegion;
    cachedSize = src.cachedSize;
}

// Copies src into dst, which is empty: fields and all four slots of every
// node, spare slots included, with an explicit work list.
template <int N>
void IndexSetNode<N>::copyTree(IndexSetNode& dst, const IndexSetNode& src)
{
    std::vector<std::pair<IndexSetNode*, const IndexSetNode*>> work;
    work.push_back(std::make_pair(&dst, &src));
    while (!work.empty()) {
        IndexSetNode* d = work.back().first;
        const IndexSetNode* s = work.back().second;
        work.pop_back();
        d->copyFields(*s);
        for (int i = 0; i < 4; ++i) {
            if (const Range* b = Access::box(s->children[i])) {
                Access::setBox(d->children[i], *b);
            } else {
                IndexSetNode& copy = Access::makeNode(d->children[i]);
                work.push_back(std::make_pair(&copy, &Access::node(s->children[i])));
            }
        }
    }
}

template <int N>
void IndexSetNode<N>::swapWith(IndexSetNode& other)
{
    std::swap(bounds, other.bounds);
    std::swap(childCount, other.childCount);
    std::swap(blockStructured, other.blockStructured);
    std::swap(cellRegion, other.cellRegion);
    std::swap(cachedSize, other.cachedSize);
    // The index and its bookkeeping describe the leaves, so they go with them.
    other.index_.store(index_.exchange(other.index_.load(std::memory_order_relaxed), std::memory_order_relaxed),
                       std::memory_order_relaxed);
    other.queryWork_.store(
        queryWork_.exchange(other.queryWork_.load(std::memory_order_relaxed), std::memory_order_relaxed),
        std::memory_order_relaxed);
    other.indexHint_.store(
        indexHint_.exchange(other.indexHint_.load(std::memory_order_relaxed), std::memory_order_relaxed),
        std::memory_order_relaxed);
    std::swap(upkeep_, other.upkeep_);
    for (int i = 0; i < 4; ++i) Access::swap(children[i], other.children[i]);
}

// ---------------------------------------------------------------------------
// Counts and queries

template <int N>
std::int64_t IndexSetNode<N>::size() const
{
    if (cachedSize < 0) recomputeSize();
    return cachedSize;
}

// Post-order walk: a node's sum is complete when its last child is counted.
// Children whose count is valid are not descended into.
template <int N>
void IndexSetNode<N>::recomputeSize() const
{
    struct Entry
    {
        const IndexSetNode* node;
        std::uint32_t next;
        std::int64_t sum;
    };
    WalkStack<Entry> stack;
    stack.push(Entry{this, 0, 0});
    while (!stack.empty()) {
        Entry& top = stack.top();
        if (top.next >= top.node->childCount) {
            const std::int64_t sum = top.sum;
            top.node->cachedSize = sum;
            stack.pop();
            if (!stack.empty()) stack.top().sum = addCounts(stack.top().sum, sum);
            continue;
        }
        const Set& child = top.node->children[top.next++];
        if (const Range* b = Access::box(child)) {
            top.sum = addCounts(top.sum, pointCount(*b));
        } else {
            const IndexSetNode& n = Access::node(child);
            if (n.cachedSize >= 0)
                top.sum = addCounts(top.sum, n.cachedSize);
            else
                stack.push(Entry{&n, 0, 0});
        }
    }
}

// A count below the saturation limit is exact, and then so is the test. Only
// a set of 2^63 - 1 points or more needs the exact sum over its leaves.
template <int N>
bool IndexSetNode<N>::fills(const Range& r) const
{
    const std::int64_t n = size();
    if (n < std::numeric_limits<std::int64_t>::max()) return n == pointCount(r);
    ExactCount sum = 0;
    struct SumLeaf
    {
        ExactCount* sum;
        void operator()(const Range& b) const { *sum += exactPointCount(b); }
    } visitor{&sum};
    forEachChild(visitor, *this);
    return sum == exactPointCount(r);
}

template <int N>
void IndexSetNode<N>::chargeWalk(std::uint32_t visits) const
{
    // Packing one leaf costs several times what visiting one node does, so
    // after a change the index is built again only once the walks have
    // visited rebuildFactor times as many nodes as it held leaves.
    const std::uint32_t before = queryWork_.fetch_add(visits, std::memory_order_relaxed);
    const std::uint64_t hint = rebuildFactor * std::uint64_t(indexHint_.load(std::memory_order_relaxed));
    const std::uint32_t due =
        hint > minIndexWork ? static_cast<std::uint32_t>(hint < 0x7FFFFFFFu ? hint : 0x7FFFFFFFu) : minIndexWork;
    // Only the query that crosses the mark builds, so concurrent queries do
    // not all build at once; the count wraps long after that.
    if (before >= due || before + visits < due) return;
    LeafIndex<N>* fresh = nullptr;
    try {
        fresh = new LeafIndex<N>(*this);
    } catch (const std::bad_alloc&) {
        return;
    }
    indexHint_.store(static_cast<std::uint32_t>(fresh->leafCount()), std::memory_order_relaxed);
    LeafIndex<N>* expected = nullptr;
    if (!index_.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        delete fresh;
}

template <int N>
void IndexSetNode<N>::dropIndex()
{
    queryWork_.store(0, std::memory_order_relaxed);
    if (index_.load(std::memory_order_relaxed)) delete index_.exchange(nullptr, std::memory_order_relaxed);
}

template <int N>
std::unique_ptr<LeafIndex<N>> IndexSetNode<N>::takeQueryIndex()
{
    queryWork_.store(0, std::memory_order_relaxed);
    return std::unique_ptr<LeafIndex<N>>(index_.exchange(nullptr, std::memory_order_relaxed));
}

// The leaves are disjoint, so at most one holds p (and whether any meets r
// does not depend on the order of the walk): each node's box children are
// tested before its node children are entered, and the walk moves straight
// into the last candidate node, keeping only the others on the stack.
namespace {

// The first leaf box below n that matches, or null. A node child is entered
// only when its bounds match: the tests used here (holds a point, meets a
// box) can only hold for a leaf when they hold for the bounds around it.
template <int N, class Node, class Matches>
const OpenEndedRange<N, int>* firstMatchingLeaf(const Node* n, Matches matches, std::uint32_t* visits)
{
    WalkStack<const Node*> pending;
    for (;;) {
        if (visits) ++*visits;
        const Node* next = nullptr;
        for (std::uint32_t i = 0; i < n->childCount; ++i) {
            const auto& child = n->children[i];
            if (const OpenEndedRange<N, int>* b = IndexSetAccess<N>::box(child)) {
                if (matches(*b)) return b;
            } else {
                const Node& m = IndexSetAccess<N>::node(child);
                if (!matches(m.bounds)) continue;
                if (next) pending.push(next);
                next = &m;
            }
        }
        if (!next) {
            if (pending.empty()) return nullptr;
            next = pending.top();
            pending.pop();
        }
        n = next;
    }
}

}

template <int N>
const OpenEndedRange<N, int>* IndexSetNode<N>::findLeaf(const Point& p, std::uint32_t* visits) const
{
    const auto holds = [&p](const Range& b) { return b.contains(p); };
    return firstMatchingLeaf<N>(this, holds, visits);
}

template <int N>
bool IndexSetNode<N>::intersectsLeaf(const Range& r, std::uint32_t* visits) const
{
    const auto meets = [&r](const Range& b) { return b.intersects(r); };
    return firstMatchingLeaf<N>(this, meets, visits) != nullptr;
}

namespace {

template <int N>
struct AppendLeaf
{
    RangeList<N>* out;
    void operator()(const OpenEndedRange<N, int>& box) const { out->append(box); }
};

}

template <int N>
void IndexSetNode<N>::collectLeaves(RangeList<N>& out) const
{
    AppendLeaf<N> visitor{&out};
    forEachChild(visitor, *this);
}

// Subtracting a leaf that meets no piece changes nothing, so a leaf or a
// subtree that meets no piece is passed over: the result is that of
// subtracting every leaf in turn, without the work. The box around the
// pieces at the start holds every piece to the end (subtraction only shrinks
// them), so it rejects most children with one test.
template <int N>
void IndexSetNode<N>::subtractFrom(RangeList<N>& list, std::uint32_t* visits) const
{
    if (list.empty()) return;
    Range around = list[0];
    for (std::size_t i = 1; i < list.size(); ++i) around.unite(list[i]);
    const auto meetsAPiece = [&](const IndexSetNode& n) {
        if (visits) ++*visits;
        if (!around.intersects(n.bounds)) return false;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].intersects(n.bounds)) return true;
        return false;
    };
    walkLeaves(*this, meetsAPiece, [&](const Range& b) {
        if (around.intersects(b)) list.subtract(b);
        return !list.empty();
    });
}

// ---------------------------------------------------------------------------
// Insertion

// Insertion runs as a loop over an explicit work list rather than by
// recursion, so that neither a box handed down a deep tree nor the pieces of
// a box cut on every level of it use the call stack. A box handed on whole to
// a child node continues the loop at that child; a cut box leaves its pieces
// on the work list, and the pieces of the innermost cut are placed first, in
// order, each with everything it leads to before the next.
template <int N>
void IndexSetNode<N>::add(const Range& r)
{
    if (blockStructured) {
        const Range box = r;
        addToCells(box);
        return;
    }
    place(this, r);
}

template <int N>
void IndexSetNode<N>::addToChildren(const Range& r)
{
    place(this, r);
}

// The root's cover is filled once due and records r after r is placed: while
// r is being placed its pieces never meet the parts of it placed before
// them, so the cover need only hold the points the set had before. Should
// the insertion or the recording fail, the cover no longer holds every point
// and is emptied.
template <int N>
void IndexSetNode<N>::addAtRoot(const Range& r)
{
    if (blockStructured) {
        if (upkeep_) upkeep_->cover.clear();
        add(r);
        return;
    }
    if (!upkeep_) {
        try {
            upkeep_.reset(new Upkeep());
        } catch (const std::bad_alloc&) {
            place(this, r);
            return;
        }
    }
    PointCover<N>* cover = PointCover<N>::worthKeeping ? &upkeep_->cover : nullptr;
    try {
        upkeep_->steps += place(this, r, cover);
    } catch (...) {
        upkeep_->cover.clear();
        throw;
    }
    if (cover) {
        try {
            if (cover->active())
                cover->record(r, *this);
            else
                cover->fillWhenDue(*this);
        } catch (const std::bad_alloc&) {
            cover->clear();
        }
    }
    const std::uint64_t base = upkeep_->nodes > minLayoutNodes ? upkeep_->nodes : minLayoutNodes;
    if (upkeep_->steps >= layoutFactor * base) {
        upkeep_->steps = 0;
        upkeep_->nodes = nodeCount();
        if (upkeep_->nodes >= minLayoutNodes) layOutAfresh();
    }
}

template <int N>
std::uint64_t IndexSetNode<N>::nodeCount() const
{
    std::uint64_t count = 1;
    walkLeaves(
        *this,
        [&count](const IndexSetNode&) {
            ++count;
            return true;
        },
        [](const Range&) { return true; });
    return count;
}

// The copy is made whole before the old nodes go, so that the heap hands out
// fresh storage in the order of the copy rather than the old nodes' places.
template <int N>
void IndexSetNode<N>::layOutAfresh()
{
    dropIndex();
    try {
        IndexSetNode copy(*this);
        for (int i = 0; i < 4; ++i) Access::swap(children[i], copy.children[i]);
    } catch (const std::bad_alloc&) {
    }
}

template <int N>
std::uint64_t IndexSetNode<N>::place(IndexSetNode* node, const Range& r, PointCover<N>* cover)
{
    PieceWork work{{}, cover, 0};
    Range box = r;
    for (;;) {
        for (; node; ++work.steps) node = node->addStep(box, work);
        while (!work.pending.empty() && work.pending.back()->next >= work.pending.back()->pieces.size())
            work.pending.pop_back();
        if (work.pending.empty()) return work.steps;
        IndexSetPieces<N>& cut = *work.pending.back();
        box = cut.pieces[cut.next++];
        // Only the children of the cut box's list are tested, where they
        // stand now; met is linked to that list so that both follow merges.
        ChildRefs met;
        met.outer = &cut.list;
        cut.node->collectIntersecting(cut.list, cut.list.count, box, met);
        node = cut.node->insertInto(met, box, work);
    }
}

// One level of addToChildren. Widening the bounds and marking the count stale
// come first rather than last: nothing below reads this node's own bounds or
// count, and the widened bounds still contain every leaf should an allocation
// fail. Returns the child node that is to take the whole box, if any.
//
// Most steps of a descent find exactly one child node that r meets and hand r
// on to it, so that case is decided here without building more than the list.
template <int N>
IndexSetNode<N>* IndexSetNode<N>::addStep(const Range& r, PieceWork& work)
{
    ChildRefs list;
    const std::uint32_t k = collectIntersecting(r, list);
    bounds.unite(r);
    markChanged();
    if (k == 1)
        if (IndexSetNode* only = Access::nodeOrNull(children[list.slot[0]])) return only;
    return insertInto(list, r, work);
}

template <int N>
std::uint32_t IndexSetNode<N>::collectIntersecting(const ChildRefs& in, std::uint32_t count, const Range& r,
                                                   ChildRefs& out) const
{
    // Every entry is written and only the ones that meet are counted, so the
    // loop has no branch on the outcome; out may be in, since entry e is read
    // before slot k <= e is written.
    std::uint32_t k = 0;
    for (std::uint32_t e = 0; e < count; ++e) {
        const std::uint32_t slot = in.slot[e];
        out.slot[k] = slot;
        k += Access::boundsOf(children[slot]).intersects(r) ? 1 : 0;
    }
    out.count = k;
    return k;
}

// Returns the child node that is to take r whole, if any.
template <int N>
IndexSetNode<N>* IndexSetNode<N>::insertInto(ChildRefs& list, const Range& r, PieceWork& work)
{
    if (list.count == 0) return addSeparate(r, &list);
    if (list.count == 1) {
        Set& child = children[list.slot[0]];
        if (Range* b = Access::box(child)) {
            if (!b->tryMerge(r)) insertUncovered(list, r, work);
            return nullptr;
        }
        return &Access::node(child);
    }
    insertUncovered(list, r, work);
    return nullptr;
}

// Cuts r by the box children of list and leaves the pieces on the work list.
template <int N>
void IndexSetNode<N>::insertUncovered(const ChildRefs& list, const Range& r, PieceWork& work)
{
    std::unique_ptr<IndexSetPieces<N>> cut(new IndexSetPieces<N>{this, list, RangeList<N>(r), 0});
    RangeList<N>& pieces = cut->pieces;
    for (std::uint32_t e = 0; e < list.count; ++e)
        if (const Range* b = Access::box(children[list.slot[e]])) pieces.subtract(*b);
    if (pieces.size() == 1 && pieces[0] == r) {
        // No child met was a box: the last of them gives up its leaves here
        // and takes no further part. When the set's cover shows that r meets
        // no leaf at all, there is nothing to give up.
        if (!work.cover || work.cover->mayMeet(r)) {
            std::uint32_t visits = 0;
            Access::node(children[list.slot[list.count - 1]]).subtractFrom(pieces, &visits);
            if (work.cover) work.cover->charge(visits);
            work.steps += visits;
        }
        --cut->list.count;
    }
    if (!pieces.empty()) work.pending.push_back(std::move(cut));
}

// Returns the child node that is to take r whole, if any.
template <int N>
IndexSetNode<N>* IndexSetNode<N>::addSeparate(const Range& r, ChildRefs* refs)
{
    typedef IndexSetCost<N> C;
    std::uint32_t best = C::none;
    std::uint32_t bestSlot = 0;
    for (std::uint32_t i = 0; i < childCount; ++i) {
        const std::uint32_t c = childCost(children[i], r);
        if (c < best) {
            best = c;
            bestSlot = i;
        }
    }
    if ((childCount == 0 || best >= C::T) && childCount < 4) {
        Access::setBox(children[childCount++], r);
        return nullptr;
    }
    Set& nearest = children[bestSlot];
    if (!Access::box(nearest)) return &Access::node(nearest);
    Range& x = *Access::box(nearest);
    if (x.tryMerge(r)) return nullptr;
    if (childCount < 4) {
        Access::setBox(children[childCount++], r);
        return nullptr;
    }
    if (mergeCheapestPair(best, refs)) {
        Access::setBox(children[childCount++], r);
        return nullptr;
    }
    const Range old = x;
    Access::setNode(children[bestSlot], IndexSetNode(old, r));
    return nullptr;
}

template <int N>
bool IndexSetNode<N>::mergeCheapestPair(std::uint32_t threshold, ChildRefs* refs)
{
    std::uint32_t best = IndexSetCost<N>::none;
    std::uint32_t bi = 0, bj = 0;
    for (std::uint32_t i = 0; i < childCount; ++i) {
        for (std::uint32_t j = i + 1; j < childCount; ++j) {
            const std::uint32_t c = pairCost(children[i], children[j]);
            if (c < best) {
                best = c;
                bi = i;
                bj = j;
            }
        }
    }
    if (!(best < threshold)) return false;
    mergeChildren(bi, bj, refs);
    return true;
}

// Merging may fail part way through an allocation, when the kept child
// already holds some of the freed child's leaves. The freed child is then
// dropped, so that the leaves stay disjoint (its other points are lost), and
// the set stays valid. Moving the last child into the freed slot must not
// allocate either: a box slot cannot take a node without one, so a freed box
// slot that a node is to move into is turned into an empty node up front.
template <int N>
void IndexSetNode<N>::vacate(std::uint32_t i)
{
    const std::uint32_t last = childCount - 1;
    if (i < last) {
        if (const Range* b = Access::box(children[last])) {
            const Range moved = *b;
            Access::setBox(children[i], moved);
        } else {
            Access::swap(children[i], children[last]);
        }
    }
    Access::setBox(children[last], Range());
    --childCount;
}

template <int N>
void IndexSetNode<N>::mergeChildren(std::uint32_t i, std::uint32_t j, ChildRefs* refs)
{
    // The slot to free is j, unless a box i goes into a node j.
    const bool intoJ = !Access::isNode(children[i]) && Access::isNode(children[j]);
    const std::uint32_t freed = intoJ ? i : j;
    const std::uint32_t kept = intoJ ? j : i;
    const std::uint32_t last = childCount - 1;
    const bool freedBox = !Access::isNode(children[freed]);
    const Range source = freedBox ? *Access::box(children[freed]) : Range();
    if (freedBox && freed < last && Access::isNode(children[last])) Access::makeNode(children[freed]);

    try {
        if (Access::isNode(children[kept])) {
            IndexSetNode& target = Access::node(children[kept]);
            if (freedBox) {
                target.add(source);
            } else {
                AddToNodeVisitor<N> visitor{&target};
                forEachChild(visitor, Access::node(children[freed]));
            }
        } else {
            Range merged = *Access::box(children[kept]);
            if (merged.tryMerge(source)) {
                Access::setBox(children[kept], merged);
            } else {
                const Range a = *Access::box(children[kept]);
                Access::setNode(children[kept], IndexSetNode(a, source));
            }
        }
    } catch (...) {
        if (Access::isNode(children[kept])) {
            vacate(freed);
            markChanged();
        } else if (freedBox) {
            // Two boxes that could not become a node: nothing was merged.
            Access::setBox(children[freed], source);
        }
        throw;
    }
    vacate(freed);

    // Every list of children met in this node follows the moves: the freed
    // child's leaves now live in the kept one, and the last child lives in
    // the freed slot.
    for (ChildRefs* list = refs; list; list = list->outer) {
        std::uint32_t k = 0;
        for (std::uint32_t e = 0; e < list->count; ++e) {
            std::uint32_t s = list->slot[e];
            if (s == freed) s = kept;
            if (s == last && freed < last) s = freed;
            bool seen = false;
            for (std::uint32_t f = 0; f < k; ++f) seen = seen || list->slot[f] == s;
            if (!seen) list->slot[k++] = s;
        }
        list->count = k;
    }
}

#define ZEL_INDEX_SET_NODE(N)                                                                                          \
    template std::int64_t pointCount<N>(const OpenEndedRange<N, int>&);                                                \
    template ExactCount exactPointCount<N>(const OpenEndedRange<N, int>&);                                             \
    template struct IndexSetAccess<N>;                                                                                 \
    template std::uint32_t childCost<N>(const IndexSet<N, int>&, const OpenEndedRange<N, int>&);                       \
    template std::uint32_t pairCost<N>(const IndexSet<N, int>&, const IndexSet<N, int>&);                              \
    template class IndexSetNode<N>;

ZEL_INDEX_SET_NODE(1)
ZEL_INDEX_SET_NODE(2)
ZEL_INDEX_SET_NODE(3)
ZEL_INDEX_SET_NODE(4)

#undef ZEL_INDEX_SET_NODE

}
