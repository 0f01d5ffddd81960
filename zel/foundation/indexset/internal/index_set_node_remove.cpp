#include "zel/foundation/indexset/internal/index_set_node.h"

namespace Kova::Tirsel::Zel::Internal {

// Removal walks the tree with an explicit stack, since sorted input builds
// trees far deeper than the call stack could follow.
//
// Every step that allocates comes before the change it prepares, and a slot
// that dies is left as something compaction can fill without allocating: a
// dead slot that a later node child may move into holds an empty node (two
// nodes exchange their heap pointers), any other one the empty box [0,0).
// So when an allocation fails the tree can always be brought back to a valid
// state: dead slots compacted, bounds still containing every leaf, counts
// stale. The pieces of leaves dissolved at the levels in progress are lost.

namespace {

template <int N>
struct RemoveFrame
{
    IndexSetNode<N>* node = nullptr;
    // Next slot to visit.
    std::uint32_t next = 0;
    // Some slot has died and compaction is due.
    bool emptied = false;
    // The frame above works on the child in slot next - 1.
    bool descended = false;
    // From the first leaf that could not be cut in place on, the leaves that
    // r meets are dissolved into pieces.
    bool dissolving = false;
    // The node's bounds have been replaced by the rebuilt ones.
    bool rebuilt = false;
    OpenEndedRange<N, int> newBounds;
    RangeList<N> pieces;
};

}

template <int N>
bool IndexSetNode<N>::isDeadSlot(std::uint32_t i) const
{
    if (const Range* b = Access::box(children[i])) return b->isEmpty();
    const IndexSetNode& n = Access::node(children[i]);
    return !n.blockStructured && n.childCount == 0;
}

template <int N>
void IndexSetNode<N>::killSlot(std::uint32_t i)
{
    for (std::uint32_t j = i + 1; j < childCount; ++j) {
        if (Access::isNode(children[j])) {
            if (!Access::isNode(children[i])) Access::makeNode(children[i]);
            return;
        }
    }
    Access::setBox(children[i], Range());
}

// Slot i holds a node with exactly one child, which takes the node's place.
// A node child is moved out by exchanging heap pointers; the one allocation
// (the empty node left behind in its old slot) comes before any change.
template <int N>
void IndexSetNode<N>::takeOnlyChild(std::uint32_t i)
{
    Set& slot = children[i];
    IndexSetNode& m = Access::node(slot);
    if (const Range* b = Access::box(m.children[0])) {
        const Range only = *b;
        Access::setBox(slot, only);
        return;
    }
    Set holder;
    Access::makeNode(holder);
    Access::swap(holder, m.children[0]);
    Access::swap(slot, holder);
    // holder now owns the emptied node and releases it.
}

template <int N>
void IndexSetNode<N>::compactChildren()
{
    std::int64_t f = 0;
    std::int64_t l = static_cast<std::int64_t>(childCount) - 1;
    while (f <= l) {
        while (f <= l && !isDeadSlot(static_cast<std::uint32_t>(f))) ++f;
        if (f >= l) break;
        bool stop = false;
        while (isDeadSlot(static_cast<std::uint32_t>(l))) {
            --l;
            if (f >= l) {
                stop = true;
                break;
            }
        }
        if (stop) break;
        Set& to = children[f];
        Set& from = children[l];
        if (const Range* b = Access::box(from)) {
            const Range moved = *b;
            Access::setBox(to, moved);
        } else {
            // Both hold nodes (see killSlot): the pointers are exchanged.
            Access::swap(to, from);
        }
        ++f;
        --l;
    }
    childCount = static_cast<std::uint32_t>(f);
}

template <int N>
void IndexSetNode<N>::removeRange(const Range& rIn)
{
    typedef RemoveFrame<N> Frame;
    const Range r = rIn;
    WalkStack<Frame, 32> stack;
    {
        Frame root;
        root.node = this;
        stack.push(root);
    }
    try {
        while (!stack.empty()) {
            Frame& f = stack.top();
            IndexSetNode& n = *f.node;

            if (f.descended) {
                f.descended = false;
                const std::uint32_t i = f.next - 1;
                IndexSetNode& m = Access::node(n.children[i]);
                f.newBounds.unite(m.bounds);
                if (n.blockStructured) continue;
                if (m.childCount == 1) {
                    n.takeOnlyChild(i);
                } else if (m.childCount == 0) {
                    // The emptied node stays in its slot as a dead one.
                    f.emptied = true;
                }
                continue;
            }

            if (f.next < n.childCount) {
                const std::uint32_t i = f.next++;
                Set& slot = n.children[i];
                if (n.blockStructured) {
                    IndexSetNode& cell = Access::node(slot);
                    if (cell.bounds.intersects(r)) {
                        f.descended = true;
                        Frame inner;
                        inner.node = &cell;
                        stack.push(inner);
                    } else {
                        f.newBounds.unite(cell.bounds);
                    }
                    continue;
                }
                if (Range* b = Access::box(slot)) {
                    if (!b->intersects(r)) {
                        f.newBounds.unite(*b);
                        continue;
                    }
                    if (!f.dissolving) {
                        Range cut = *b;
                        if (cut.trySubtract(r)) {
                            if (cut.isEmpty()) {
                                n.killSlot(i);
                                f.emptied = true;
                            } else {
                                *b = cut;
                                f.newBounds.unite(cut);
                            }
                            continue;
                        }
                        f.dissolving = true;
                    }
                    f.pieces.appendDifference(*b, r);
                    n.killSlot(i);
                    f.emptied = true;
                    continue;
                }
                IndexSetNode& m = Access::node(slot);
                if (m.bounds.intersects(r)) {
                    f.descended = true;
                    Frame inner;
                    inner.node = &m;
                    stack.push(inner);
                } else {
                    f.newBounds.unite(m.bounds);
                }
                continue;
            }

            if (f.emptied) {
                n.compactChildren();
                f.emptied = false;
            }
            n.bounds = f.newBounds;
            f.rebuilt = true;
            for (std::size_t p = 0; p < f.pieces.size(); ++p) {
                const Range piece = f.pieces[p];
                n.addToChildren(piece);
                n.bounds.unite(piece);
            }
            n.cachedSize = -1;
            f.pieces = RangeList<N>();
            stack.pop();
        }
    } catch (...) {
        // Bring every node in progress back to a valid state, innermost
        // first: its dead slots (an emptied child node included) compacted,
        // its count stale. Bounds not yet rebuilt are the old ones, which
        // contain whatever is left.
        while (!stack.empty()) {
            Frame& f = stack.top();
            IndexSetNode& n = *f.node;
            if (!n.blockStructured) n.compactChildren();
            n.cachedSize = -1;
            f.pieces = RangeList<N>();
            stack.pop();
        }
        throw;
    }
}

#define ZEL_INDEX_SET_NODE_REMOVE(N)                                                                                   \
    template bool IndexSetNode<N>::isDeadSlot(std::uint32_t) const;                                                    \
    template void IndexSetNode<N>::killSlot(std::uint32_t);                                                            \
    template void IndexSetNode<N>::takeOnlyChild(std::uint32_t);                                                       \
    template void IndexSetNode<N>::compactChildren();                                                                  \
    template void IndexSetNode<N>::removeRange(const OpenEndedRange<N, int>&);

ZEL_INDEX_SET_NODE_REMOVE(1)
ZEL_INDEX_SET_NODE_REMOVE(2)
ZEL_INDEX_SET_NODE_REMOVE(3)
ZEL_INDEX_SET_NODE_REMOVE(4)

#undef ZEL_INDEX_SET_NODE_REMOVE

}
