/*
 * Answers point, overlap and size queries on a set of integer points, and grows the set box by
 * box. data_ holds either one box or a root node, and a query answers straight from the box when
 * there is one. On a tree, point and overlap queries reject by the root's bounds, then use the
 * node's query index if it offers one, and otherwise walk the tree and charge the visits to the
 * node. Adding keeps the box form while the union is a single box.
 */
#include "zel/foundation/indexset/index_set.h"

#include "zel/foundation/indexset/internal/index_set_iterator.h"
#include "zel/foundation/indexset/internal/index_set_node.h"

#include <ostream>
#include <sstream>

namespace Kova::Tirsel::Zel {

using Internal::IndexSetAccess;
using Internal::IndexSetIterator;
using Internal::IndexSetNode;
using Internal::LeafIndex;
using Internal::pointCount;

template <int N>
IndexSet<N, int>::IndexSet() : data_(Range())
{
}

template <int N>
IndexSet<N, int>::IndexSet(const Point& p) : data_(Range(p, p + 1))
{
}

template <int N>
IndexSet<N, int>::IndexSet(const Range& r) : data_(r)
{
}

template <int N>
IndexSet<N, int>::IndexSet(const IndexSet& other) : data_(Range())
{
    typedef IndexSetAccess<N> Access;
    if (const Range* b = Access::box(other)) {
        data_ = *b;
    } else {
        // The node is copied in full before it is moved in. If the copy throws, this object still
        // holds just the empty box it started with.
        IndexSetNode<N> copy(Access::node(other));
        Access::setNode(*this, boost::move(copy));
    }
}

template <int N>
IndexSet<N, int>::~IndexSet()
{
}

// Copy, then exchange: a failed copy leaves this set as it was, and no step
// recurses to the depth of either tree.
template <int N>
IndexSet<N, int>& IndexSet<N, int>::operator=(const IndexSet& other)
{
    if (this != &other) {
        IndexSet copy(other);
        IndexSetAccess<N>::swap(*this, copy);
    }
    return *this;
}

template <int N>
bool IndexSet<N, int>::isEmpty() const
{
    // Read from the bounds alone, without a visit to the leaves, so for a tree the answer is as
    // exact as the root's bounds.
    return bounds().isEmpty();
}

template <int N>
bool IndexSet<N, int>::isRange() const
{
    typedef IndexSetAccess<N> Access;
    if (Access::box(*this)) return true;
    const IndexSetNode<N>& n = Access::node(*this);
    return n.fills(n.bounds);
}

template <int N>
std::int64_t IndexSet<N, int>::size() const
{
    typedef IndexSetAccess<N> Access;
    if (const Range* b = Access::box(*this)) return pointCount(*b);
    return Access::node(*this).size();
}

template <int N>
const OpenEndedRange<N, int>& IndexSet<N, int>::bounds() const
{
    return IndexSetAccess<N>::boundsOf(*this);
}

// Counts the gaps too: leaves [0,8) and [20,22) have bounds [0,22), which gives 22 here but 10
// from size().
template <int N>
std::int64_t IndexSet<N, int>::boundsSize() const
{
    return pointCount(bounds());
}

template <int N>
OpenEndedRange<N, int> IndexSet<N, int>::getAnyRange() const
{
    typedef IndexSetAccess<N> Access;
    const IndexSet* s = this;
    while (!Access::box(*s)) s = &Access::node(*s).children[0];
    return *Access::box(*s);
}

template <int N>
const OpenEndedRange<N, int>* IndexSet<N, int>::findRange(const Point& p) const
{
    typedef IndexSetAccess<N> Access;
    // The pointer returned leads into this set's own storage, so it must not be used after the set
    // changes or is destroyed.
    if (const Range* b = Access::box(*this)) return b->contains(p) ? b : nullptr;
    const IndexSetNode<N>& n = Access::node(*this);
    return n.bounds.contains(p) ? n.findLeaf(p) : nullptr;
}

namespace {

// The leaf that holds p, through the query index once the set has one.
template <int N>
bool leafHolding(const IndexSet<N, int>& s, const FixedVector<N, int>& p, OpenEndedRange<N, int>& out)
{
    typedef IndexSetAccess<N> Access;
    if (const OpenEndedRange<N, int>* b = Access::box(s)) {
        if (!b->contains(p)) return false;
        out = *b;
        return true;
    }
    const IndexSetNode<N>& n = Access::node(s);
    if (!n.bounds.contains(p)) return false;
    if (const LeafIndex<N>* index = n.queryIndex()) return index->leafAt(p, out);
    std::uint32_t visits = 0;
    const OpenEndedRange<N, int>* leaf = n.findLeaf(p, &visits);
    // Charged before the miss is returned, so that searches which find no leaf count towards the
    // node's walks as well.
    n.chargeWalk(visits);
    if (!leaf) return false;
    out = *leaf;
    return true;
}

}

template <int N>
OpenEndedRange<N, int> IndexSet<N, int>::getAnyRange(const Point& p) const
{
    Range leaf;
    return leafHolding(*this, p, leaf) ? leaf : Range();
}

template <int N>
bool IndexSet<N, int>::contains(const Point& p) const
{
    Range leaf;
    return leafHolding(*this, p, leaf);
}

// The index answers for a box that is not empty; an empty box can still meet
// a leaf by the strict test, and is left to the walk.
template <int N>
bool IndexSet<N, int>::intersects(const Range& r) const
{
    typedef IndexSetAccess<N> Access;
    if (const Range* b = Access::box(*this)) return b->intersects(r);
    const IndexSetNode<N>& n = Access::node(*this);
    if (!n.bounds.intersects(r)) return false;
    if (!r.isEmpty()) {
        if (const LeafIndex<N>* index = n.queryIndex()) return index->meets(r);
    }
    std::uint32_t visits = 0;
    const bool hit = n.intersectsLeaf(r, &visits);
    n.chargeWalk(visits);
    return hit;
}

template <int N>
bool IndexSet<N, int>::operator==(const Range& r) const
{
    typedef IndexSetAccess<N> Access;
    if (const Range* b = Access::box(*this)) return *b == r;
    const IndexSetNode<N>& n = Access::node(*this);
    // Equal bounds are not enough, since the tree may have holes: [0,4) and [6,8) have the bounds
    // [0,8) but leave 4 and 5 uncovered.
    return n.bounds == r && n.fills(r);
}

template <int N>
bool IndexSet<N, int>::operator!=(const Range& r) const
{
    return !(*this == r);
}

template <int N>
void IndexSet<N, int>::add(const Range& r)
{
    typedef IndexSetAccess<N> Access;
    // r may lie in this set's own storage (its bounds, say): work on a copy.
    const Range box = r;
    if (Range* b = Access::box(*this)) {
        // [0,5) and [5,8) become [0,8) in place, and an empty r also ends here. [0,8) and [20,22)
        // do not merge, so a node is built.
        if (b->tryMerge(box)) return;
        // Built aside and put in place last, so a failed allocation leaves
        // the set unchanged.
        IndexSetNode<N> n(*b);
        n.add(box);
        Access::setNode(*this, boost::move(n));
        return;
    }
    if (box.isEmpty()) return;
    IndexSetNode<N>& root = Access::node(*this);
    // A box that covers the whole tree replaces it: [-1,100) over bounds [0,81) leaves one box. A
    // block-structured root is kept, because the assignment would destroy its cells.
    if (!root.blockStructured && box.contains(root.bounds)) {
        data_ = box;
        return;
    }
    root.addAtRoot(box);
}

namespace {

template <int N>
void writeLine(std::ostream& os, std::size_t depth, const OpenEndedRange<N, int>& b)
{
    os << " L " << depth << " ";
    for (int d = 0; d < N; ++d) os << "(" << b.begin[d] << "-" << b.end[d] << ") , ";
    os << std::endl;
}

}

template <int N>
std::string IndexSet<N, int>::toString()
{
    typedef IndexSetAccess<N> Access;
    std::ostringstream os;
    if (const Range* b = Access::box(*this)) {
        writeLine(os, 0, *b);
        return os.str();
    }
    // The depth of a box child is the number of nodes above it.
    IndexSetIterator<N> walk(*this);
    while (walk.next()) writeLine(os, walk.stack.size(), *walk.current);
    return os.str();
}

// The member bodies are in this source and not in the header, so callers can link against these
// axis counts and a new one needs its own line here.
template class IndexSet<1, int>;
template class IndexSet<2, int>;
template class IndexSet<3, int>;
template class IndexSet<4, int>;

}
