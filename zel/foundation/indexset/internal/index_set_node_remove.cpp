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

// The state of removeRange at one node of the walk.
template <int N>
struct IndexSetNode<N>::RemoveFrame
{
    explicit RemoveFrame(IndexSetNode* n = nullptr) : node(n) {}

    IndexSetNode* node;
    // Next slot to visit.
    std::uint32_t next = 0;
    // Some slot has died and compaction is due.
    bool emptied = false;
    // The frame above works on the child in slot next - 1.
    bool descended = false;
    // From the first leaf that could not be cut in place on, the leaves that
    // r meets are dissolved into pieces.
    bool dissolving = false;
    // Points below the node were removed, so its count goes stale.
    bool changed = false;
    // A slot of the node changed or a child's bounds moved, so the bounds
    // are rebuilt from the children.
    bool reshaped = false;
    // The child the frame above worked on came out with other bounds.
    bool childMoved = false;
    RangeList<N> pieces;
};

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

// The walk: each frame visits its node's slots in order, descends into the
// child nodes that r meets (removeFromChild), settles each child once it is
// done (settleChild), and rebuilds the node when its last slot is visited
// (finishRemoval).
//
// A node's bounds are always the box around its children when a removal
// starts (insertion widens them by exactly the points it places below, and
// removal rebuilds them), so a node none of whose slots changed and none of
// whose children's bounds moved keeps the bounds it has: they are rebuilt
// only where something changed. After a failed allocation, which may leave
// bounds wider, such a node keeps its wider bounds.
template <int N>
void IndexSetNode<N>::removeRange(const Range& rIn)
{
    const Range r = rIn;
    // Removal is never started below a root, so this is where a root's
    // point cover is emptied.
    if (upkeep_) upkeep_->cover.clear();
    WalkStack<RemoveFrame, 32> stack;
    stack.push(RemoveFrame(this));
    try {
        while (!stack.empty()) {
            RemoveFrame& f = stack.top();
            IndexSetNode& n = *f.node;
            if (f.descended) n.settleChild(f);
            // The slots are visited in one run until a child node is to be
            // walked; the frame is looked up again only after that walk.
            IndexSetNode* inner = nullptr;
            while (!inner && f.next < n.childCount) inner = n.removeFromChild(f, r);
            if (inner) {
                stack.push(RemoveFrame(inner));
            } else {
                const bool moved = n.finishRemoval(f);
                const bool changed = f.changed;
                stack.pop();
                if (!stack.empty()) {
                    stack.top().changed = stack.top().changed || changed;
                    stack.top().childMoved = moved;
                }
            }
        }
    } catch (...) {
        // Bring every node in progress back to a valid state, innermost
        // first: its dead slots (an emptied child node included) compacted,
        // its count stale. Bounds not yet rebuilt are the old ones, which
        // contain whatever is left.
        while (!stack.empty()) {
            RemoveFrame& f = stack.top();
            IndexSetNode& n = *f.node;
            if (!n.blockStructured) n.compactChildren();
            n.markChanged();
            f.pieces = RangeList<N>();
            stack.pop();
        }
        throw;
    }
}

// Visits slot f.next. A box that r meets is cut at once; a child node that r
// meets is returned to be walked next; any other child stays as it is.
template <int N>
IndexSetNode<N>* IndexSetNode<N>::removeFromChild(RemoveFrame& f, const Range& r)
{
    const std::uint32_t i = f.next++;
    if (!blockStructured) {
        if (const Range* b = Access::box(children[i])) {
            if (b->intersects(r)) cutLeaf(f, i, r);
            return nullptr;
        }
    }
    // A cell of a block-structured node is always a node.
    IndexSetNode& m = Access::node(children[i]);
    if (m.bounds.intersects(r)) {
        f.descended = true;
        return &m;
    }
    return nullptr;
}

// The box child in slot i, which r meets, loses the points of r: cut in
// place while it stays one box and nothing has been dissolved yet, otherwise
// dissolved into pieces that are inserted again when the node is finished.
template <int N>
void IndexSetNode<N>::cutLeaf(RemoveFrame& f, std::uint32_t i, const Range& r)
{
    Range& b = *Access::box(children[i]);
    f.changed = true;
    f.reshaped = true;
    if (!f.dissolving) {
        Range cut = b;
        if (cut.trySubtract(r)) {
            if (cut.isEmpty()) {
                killSlot(i);
                f.emptied = true;
            } else {
                b = cut;
            }
            return;
        }
        f.dissolving = true;
    }
    f.pieces.appendDifference(b, r);
    killSlot(i);
    f.emptied = true;
}

// The child node in slot f.next - 1 has had r removed: bounds that moved
// reshape this node, and a plain child left with one child is replaced by
// it, one left with none stays as a dead slot for compaction. Cells always
// stay.
template <int N>
void IndexSetNode<N>::settleChild(RemoveFrame& f)
{
    f.descended = false;
    f.reshaped = f.reshaped || f.childMoved;
    f.childMoved = false;
    const std::uint32_t i = f.next - 1;
    IndexSetNode& m = Access::node(children[i]);
    if (blockStructured) return;
    if (m.childCount == 1) {
        takeOnlyChild(i);
        f.reshaped = true;
    } else if (m.childCount == 0) {
        f.emptied = true;
        f.reshaped = true;
    }
}

// Every slot is visited: where something changed, dead slots are compacted,
// the bounds become the box around what is left, the dissolved pieces are
// inserted again (widening the bounds by each) and the count is marked
// stale. Returns whether the bounds moved.
template <int N>
bool IndexSetNode<N>::finishRemoval(RemoveFrame& f)
{
    if (!f.reshaped) {
        if (f.changed) markChanged();
        return false;
    }
    if (f.emptied) {
        compactChildren();
        f.emptied = false;
    }
    const Range old = bounds;
    Range around;
    for (std::uint32_t i = 0; i < childCount; ++i) around.unite(Access::boundsOf(children[i]));
    bounds = around;
    for (std::size_t p = 0; p < f.pieces.size(); ++p) {
        const Range piece = f.pieces[p];
        addToChildren(piece);
        bounds.unite(piece);
    }
    markChanged();
    f.pieces = RangeList<N>();
    return !(bounds == old);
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
