#include "zel/foundation/indexset/index_set.h"

#include "zel/foundation/indexset/internal/index_set_node.h"

#include <vector>

namespace Kova::Tirsel::Zel {

using Internal::IndexSetAccess;
using Internal::IndexSetNode;
using Internal::LeafIndex;
using Internal::RangeList;
using Internal::WalkStack;

// The set tests and intersections. All of them only read the sets they are
// given; intersections build temporary sets of their own.

namespace {

// Subtracts the leaf boxes below root from pieces, skipping subtrees whose
// bounds miss region and stopping as soon as nothing is left.
template <int N>
void coverLeaves(const IndexSetNode<N>& root, const OpenEndedRange<N, int>& region, RangeList<N>& pieces,
                 std::uint32_t& visits)
{
    if (pieces.empty() || !root.bounds.intersects(region)) return;
    IndexSetNode<N>::everyLeafIn(root, region, [&](const OpenEndedRange<N, int>& b) {
        ++visits;
        pieces.subtract(b);
        return !pieces.empty();
    });
}

// The same through the query index: the leaves that meet region, in the
// order of the walk. A leaf that meets no piece changes nothing, so the
// pieces left are those of the walk.
template <int N>
void coverLeaves(const LeafIndex<N>& index, const OpenEndedRange<N, int>& region, RangeList<N>& pieces)
{
    if (pieces.empty()) return;
    std::vector<typename LeafIndex<N>::Leaf> met;
    index.meeting(region, met);
    for (const typename LeafIndex<N>::Leaf& leaf : met) {
        pieces.subtract(leaf.box);
        if (pieces.empty()) return;
    }
}

// Whether every leaf below o lies in the leaves of index: each one on its
// own, which gives the answer of subtracting the set's leaves from all of
// them at once (whether points are left does not depend on the order).
template <int N>
bool coveredLeaves(const LeafIndex<N>& index, const IndexSetNode<N>& o)
{
    std::vector<typename LeafIndex<N>::Leaf> met;
    return IndexSetNode<N>::everyLeafIn(o, o.bounds, [&](const OpenEndedRange<N, int>& b) {
        RangeList<N> piece(b);
        met.clear();
        index.meeting(b, met);
        for (std::size_t i = 0; i < met.size() && !piece.empty(); ++i) piece.subtract(met[i].box);
        return piece.empty();
    });
}

// Whether some leaf below x that lies in region meets a leaf of index.
template <int N>
bool anyLeafMeets(const IndexSetNode<N>& x, const OpenEndedRange<N, int>& region, const LeafIndex<N>& index)
{
    return !IndexSetNode<N>::everyLeafIn(
        x, region, [&](const OpenEndedRange<N, int>& b) { return !(b.intersects(region) && index.meets(b)); });
}

// Whether some leaf below x meets some leaf below y. A pair of nodes is
// looked at only when their bounds meet; a box against a subtree is the
// overlap walk of the box query.
template <int N>
bool leavesMeet(const IndexSetNode<N>& x, const IndexSetNode<N>& y, std::uint32_t& visits)
{
    typedef IndexSetAccess<N> Access;
    typedef IndexSetNode<N> Node;
    struct Pair
    {
        const Node* a;
        const Node* b;
    };
    WalkStack<Pair> work;
    work.push(Pair{&x, &y});
    while (!work.empty()) {
        const Pair p = work.top();
        work.pop();
        ++visits;
        if (!p.a->bounds.intersects(p.b->bounds)) continue;
        for (std::uint32_t i = 0; i < p.a->childCount; ++i) {
            const IndexSet<N, int>& c = p.a->children[i];
            if (const OpenEndedRange<N, int>* cb = Access::box(c)) {
                if (p.b->bounds.intersects(*cb) && p.b->intersectsLeaf(*cb)) return true;
                continue;
            }
            const Node& cn = Access::node(c);
            if (!p.b->bounds.intersects(cn.bounds)) continue;
            for (std::uint32_t j = 0; j < p.b->childCount; ++j) {
                const IndexSet<N, int>& d = p.b->children[j];
                if (const OpenEndedRange<N, int>* db = Access::box(d)) {
                    if (cn.bounds.intersects(*db) && cn.intersectsLeaf(*db)) return true;
                } else {
                    work.push(Pair{&cn, &Access::node(d)});
                }
            }
        }
    }
    return false;
}

}

template <int N>
bool IndexSet<N, int>::isSubset(const Range& r) const
{
    typedef IndexSetAccess<N> Access;
    if (const Range* b = Access::box(*this)) return b->contains(r);
    const IndexSetNode<N>& n = Access::node(*this);
    if (!n.bounds.contains(r)) return false;
    const Range region = r;
    RangeList<N> pieces(region);
    if (pieces.empty()) return true;
    if (const LeafIndex<N>* index = n.queryIndex()) {
        coverLeaves(*index, region, pieces);
        return pieces.empty();
    }
    std::uint32_t visits = 0;
    coverLeaves(n, region, pieces, visits);
    n.chargeWalk(visits);
    return pieces.empty();
}

template <int N>
bool IndexSet<N, int>::isSubset(const IndexSet& o) const
{
    typedef IndexSetAccess<N> Access;
    if (&o == this) return true;
    if (const Range* ob = Access::box(o)) return isSubset(*ob);
    const IndexSetNode<N>& other = Access::node(o);
    if (const Range* b = Access::box(*this)) return b->contains(other.bounds);
    const IndexSetNode<N>& n = Access::node(*this);
    if (!n.bounds.contains(other.bounds)) return false;
    if (const LeafIndex<N>* index = n.queryIndex()) return coveredLeaves(*index, other);
    RangeList<N> pieces;
    other.collectLeaves(pieces);
    std::uint32_t visits = 0;
    coverLeaves(n, other.bounds, pieces, visits);
    n.chargeWalk(visits);
    return pieces.empty();
}

template <int N>
bool IndexSet<N, int>::operator==(const IndexSet& o) const
{
    return bounds() == o.bounds() && isSubset(o) && o.isSubset(*this);
}

template <int N>
bool IndexSet<N, int>::operator!=(const IndexSet& o) const
{
    return !(*this == o);
}

template <int N>
bool IndexSet<N, int>::intersects(const IndexSet& o) const
{
    typedef IndexSetAccess<N> Access;
    if (const Range* ob = Access::box(o)) return intersects(*ob);
    if (const Range* b = Access::box(*this)) return o.intersects(*b);
    const IndexSetNode<N>& x = Access::node(*this);
    const IndexSetNode<N>& y = Access::node(o);
    if (!x.bounds.intersects(y.bounds)) return false;
    if (const LeafIndex<N>* index = y.queryIndex()) return anyLeafMeets(x, y.bounds, *index);
    if (const LeafIndex<N>* index = x.queryIndex()) return anyLeafMeets(y, x.bounds, *index);
    std::uint32_t visits = 0;
    const bool meet = leavesMeet(x, y, visits);
    x.chargeWalk(visits);
    y.chargeWalk(visits);
    return meet;
}

// A box that lies inside the set is the answer itself; otherwise the result
// is c minus (c minus this set).
template <int N>
IndexSet<N, int> IndexSet<N, int>::intersection(const Range& r) const
{
    typedef IndexSetAccess<N> Access;
    Range c = r;
    if (const Range* b = Access::box(*this)) return IndexSet(c.intersect(*b));
    c.intersect(Access::node(*this).bounds);
    if (isSubset(c)) return IndexSet(c);
    IndexSet outside(c);
    outside.remove(*this);
    IndexSet result(c);
    result.remove(outside);
    return result;
}

// o minus (o minus this set): the result grows out of o's tree and keeps o's
// partition. Both steps work on copies, so this set may be o itself.
template <int N>
IndexSet<N, int> IndexSet<N, int>::intersection(const IndexSet& o) const
{
    typedef IndexSetAccess<N> Access;
    if (const Range* ob = Access::box(o)) return intersection(*ob);
    IndexSet outside(o);
    outside.remove(*this);
    IndexSet result(o);
    result.remove(outside);
    return result;
}

#define ZEL_INDEX_SET_OPERATIONS(N)                                                                                    \
    template bool IndexSet<N, int>::isSubset(const OpenEndedRange<N, int>&) const;                                     \
    template bool IndexSet<N, int>::isSubset(const IndexSet<N, int>&) const;                                           \
    template bool IndexSet<N, int>::operator==(const IndexSet<N, int>&) const;                                         \
    template bool IndexSet<N, int>::operator!=(const IndexSet<N, int>&) const;                                         \
    template bool IndexSet<N, int>::intersects(const IndexSet<N, int>&) const;                                         \
    template IndexSet<N, int> IndexSet<N, int>::intersection(const OpenEndedRange<N, int>&) const;                     \
    template IndexSet<N, int> IndexSet<N, int>::intersection(const IndexSet<N, int>&) const;

ZEL_INDEX_SET_OPERATIONS(1)
ZEL_INDEX_SET_OPERATIONS(2)
ZEL_INDEX_SET_OPERATIONS(3)
ZEL_INDEX_SET_OPERATIONS(4)

#undef ZEL_INDEX_SET_OPERATIONS

}
