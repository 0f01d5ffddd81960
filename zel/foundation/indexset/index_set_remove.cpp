#include "zel/foundation/indexset/index_set.h"

#include "zel/foundation/indexset/internal/index_set_node.h"

#include <boost/move/utility_core.hpp>

#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace Kova::Tirsel::Zel {

using Internal::IndexSetAccess;
using Internal::IndexSetNode;
using Internal::LeafIndex;
using Internal::WalkStack;
namespace {

// A plain root left without children becomes the empty box.
template <int N>
void collapseEmptyRoot(IndexSet<N, int>& s)
{
    typedef IndexSetAccess<N> Access;
    if (!Access::isNode(s)) return;
    const IndexSetNode<N>& root = Access::node(s);
    if (!root.blockStructured && root.childCount == 0) Access::setBox(s, OpenEndedRange<N, int>());
}

template <int N>
void removeFromRoot(IndexSet<N, int>& s, const OpenEndedRange<N, int>& r)
{
    try {
        IndexSetAccess<N>::node(s).removeRange(r);
    } catch (...) {
        collapseEmptyRoot(s);
        throw;
    }
    collapseEmptyRoot(s);
}

// Number of leaves below n, counted up to limit.
template <int N>
std::size_t leavesUpTo(const IndexSetNode<N>& n, std::size_t limit)
{
    std::size_t count = 0;
    IndexSetNode<N>::walkLeaves(
        n, [](const IndexSetNode<N>&) { return true; },
        [&count, limit](const OpenEndedRange<N, int>&) { return ++count < limit; });
    return count;
}

// While the leaves of o are removed from the tree of root, its points only
// shrink, so a leaf of o that meets none of the leaves the tree holds at the
// start meets none of them later either. Removing such a leaf would walk the
// nodes whose bounds it meets and change nothing but their count caches: no
// leaf is cut, and every bounds rebuilt on the way comes out as it was, since
// the operations keep each node's bounds the box around its children. Such
// leaves are passed over, found through an index of the tree's leaves at the
// start: the root's query index if it has one, otherwise one built here when
// o has leaves enough to repay packing it (null otherwise).
template <int N>
std::unique_ptr<LeafIndex<N>> leavesAtStart(IndexSetNode<N>& root, const IndexSetNode<N>& o)
{
    // Packing a leaf costs about as much as one removal visiting a few dozen
    // nodes, and a removal walks at least the depth of the tree.
    const std::size_t minLeaves = 64, leavesPerRemoval = 8;
    if (std::unique_ptr<LeafIndex<N>> own = root.takeQueryIndex()) return own;
    const std::size_t removals = leavesUpTo(o, std::numeric_limits<std::size_t>::max());
    if (removals < minLeaves) return nullptr;
    const std::size_t limit = removals * leavesPerRemoval;
    if (leavesUpTo(root, limit + 1) > limit) return nullptr;
    try {
        return std::unique_ptr<LeafIndex<N>>(new LeafIndex<N>(root));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}

template <int N>
void IndexSet<N, int>::remove(const Range& r)
{
    typedef IndexSetAccess<N> Access;
    // r may lie in this set's own storage (its bounds, say): it is removed
    // as it was given.
    const Range box = r;
    if (Range* b = Access::box(*this)) {
        if (b->trySubtract(box)) return;
        const Range whole = *b;
        Access::setNode(*this, IndexSetNode<N>(whole));
    } else if (!Access::node(*this).bounds.intersects(box)) {
        return;
    }
    removeFromRoot(*this, box);
}

template <int N>
void IndexSet<N, int>::remove(const Point& p)
{
    remove(Range(p, p + 1));
}

template <int N>
void IndexSet<N, int>::clear()
{
    typedef IndexSetAccess<N> Access;
    if (Access::isNode(*this)) {
        IndexSetNode<N>& root = Access::node(*this);
        if (root.blockStructured) {
            const Range all = root.bounds;
            root.removeRange(all);
            return;
        }
    }
    Access::setBox(*this, Range());
}

template <int N>
void IndexSet<N, int>::add(const Point& p)
{
    typedef IndexSetAccess<N> Access;
    const Range unit(p, p + 1);
    if (unit.isEmpty()) return;
    if (Range* b = Access::box(*this)) {
        if (b->tryMerge(unit)) return;
        // Built aside and put in place last, as in the box form.
        IndexSetNode<N> n(*b);
        n.add(unit);
        Access::setNode(*this, boost::move(n));
        return;
    }
    Access::node(*this).addAtRoot(unit);
}

template <int N>
void IndexSet<N, int>::add(const IndexSet& o)
{
    typedef IndexSetAccess<N> Access;
    // A set added to itself already holds every point it brings.
    if (&o == this) return;
    if (const Range* ob = Access::box(o)) {
        add(*ob);
        return;
    }
    if (Range* b = Access::box(*this)) {
        if (b->isEmpty()) {
            *this = o;
            return;
        }
        const Range whole = *b;
        Access::setNode(*this, IndexSetNode<N>(whole));
    }
    IndexSetNode<N>& root = Access::node(*this);
    const auto addLeaf = [&root](const Range& leaf) { root.addAtRoot(leaf); };
    IndexSetNode<N>::forEachChild(addLeaf, Access::node(o));
}

template <int N>
void IndexSet<N, int>::remove(const IndexSet& o)
{
    typedef IndexSetAccess<N> Access;
    typedef IndexSetNode<N> Node;
    // A set removed from itself loses every point; its cells stay.
    if (&o == this) {
        clear();
        return;
    }
    if (const Range* ob = Access::box(o)) {
        remove(*ob);
        return;
    }
    const Node& other = Access::node(o);
    if (!bounds().intersects(other.bounds)) return;
    if (Range* b = Access::box(*this)) {
        if (b->isEmpty()) return;
        const Range whole = *b;
        Access::setNode(*this, Node(whole));
    }

    Node& root = Access::node(*this);
    try {
        const std::unique_ptr<LeafIndex<N>> start = leavesAtStart(root, other);
        // A leaf of o is removed when it meets the root's bounds as they
        // stand at its turn, and, when the target's leaves at the start are
        // indexed, one of those leaves.
        const auto removeLeaf = [&root, &start](const Range& leaf) {
            if (root.bounds.intersects(leaf) && (!start || start->meets(leaf))) root.removeRange(leaf);
        };
        // The root's bounds only shrink while leaves are removed, so the
        // leaves of o that meet them at the start, in walk order and tested
        // again each at its turn, are the leaves the walk removes.
        const LeafIndex<N>* index = other.queryIndex();
        if (index && !root.bounds.isEmpty()) {
            std::vector<typename LeafIndex<N>::Leaf> met;
            if (root.bounds.intersects(other.bounds)) index->meeting(root.bounds, met);
            for (const typename LeafIndex<N>::Leaf& leaf : met) removeLeaf(leaf.box);
            collapseEmptyRoot(*this);
            return;
        }
        if (root.bounds.intersects(other.bounds)) {
            // The walk prunes by the root's bounds as they stand at each child.
            Node::everyLeafIn(other, root.bounds, [&removeLeaf](const Range& leaf) {
                removeLeaf(leaf);
                return true;
            });
        }
    } catch (...) {
        collapseEmptyRoot(*this);
        throw;
    }
    collapseEmptyRoot(*this);
}

#define ZEL_INDEX_SET_REMOVE(N)                                                                                        \
    template void IndexSet<N, int>::remove(const OpenEndedRange<N, int>&);                                             \
    template void IndexSet<N, int>::remove(const FixedVector<N, int>&);                                                \
    template void IndexSet<N, int>::remove(const IndexSet<N, int>&);                                                   \
    template void IndexSet<N, int>::clear();                                                                           \
    template void IndexSet<N, int>::add(const FixedVector<N, int>&);                                                   \
    template void IndexSet<N, int>::add(const IndexSet<N, int>&);

ZEL_INDEX_SET_REMOVE(1)
ZEL_INDEX_SET_REMOVE(2)
ZEL_INDEX_SET_REMOVE(3)
ZEL_INDEX_SET_REMOVE(4)

#undef ZEL_INDEX_SET_REMOVE

}
