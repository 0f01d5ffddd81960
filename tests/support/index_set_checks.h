#ifndef ZEL_TESTS_SUPPORT_INDEX_SET_CHECKS_H
#define ZEL_TESTS_SUPPORT_INDEX_SET_CHECKS_H

#include "support/geometry_builders.h"
#include "zel/foundation/indexset/index_set.h"
#include "zel/foundation/indexset/internal/index_set_iterator.h"
#include "zel/foundation/indexset/internal/index_set_node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

namespace Zel = Kova::Tirsel::Zel;

// One-axis box [b,e).
inline Zel::OpenEndedRange<1, int> span(int b, int e)
{
    return Zel::OpenEndedRange<1, int>(b, e);
}

// A plain node set built by hand: bounds and box children in slot order.
template <int N>
Zel::IndexSet<N, int> nodeSet(const Zel::OpenEndedRange<N, int>& bounds,
                              std::initializer_list<Zel::OpenEndedRange<N, int>> boxes)
{
    typedef Zel::Internal::IndexSetAccess<N> Access;
    Zel::IndexSet<N, int> set;
    Zel::Internal::IndexSetNode<N>& n = Access::makeNode(set);
    n.bounds = bounds;
    for (const Zel::OpenEndedRange<N, int>& b : boxes) Access::setBox(n.children[n.childCount++], b);
    n.cachedSize = -1;
    return set;
}

template <int N>
std::vector<Zel::OpenEndedRange<N, int>> leavesOf(const Zel::IndexSet<N, int>& set)
{
    std::vector<Zel::OpenEndedRange<N, int>> out;
    Zel::Internal::IndexSetIterator<N> walk(set);
    while (walk.next()) out.push_back(*walk.current);
    return out;
}

// Lines of toString without the fixed decoration: "depth:[b,e) x [b,e)" per leaf.
template <int N>
std::string shape(const Zel::IndexSet<N, int>& set)
{
    std::ostringstream os;
    Zel::Internal::IndexSetIterator<N> walk(set);
    while (walk.next()) {
        os << (os.tellp() > 0 ? " " : "") << walk.stack.size() << ":" << *walk.current;
    }
    return os.str();
}

// Checks the structural invariants of a tree: at most four children, live
// box children non-empty, child bounds inside the parent's bounds, plain
// nodes below the root not empty.
template <int N>
::testing::AssertionResult treeIsSound(const Zel::IndexSet<N, int>& set)
{
    typedef Zel::Internal::IndexSetAccess<N> Access;
    typedef Zel::Internal::IndexSetNode<N> Node;
    if (!Access::isNode(set)) return ::testing::AssertionSuccess();
    struct Item
    {
        const Node* node;
        bool root;
    };
    std::vector<Item> work{{&Access::node(set), true}};
    while (!work.empty()) {
        const Item item = work.back();
        work.pop_back();
        const Node& n = *item.node;
        if (n.childCount > 4) return ::testing::AssertionFailure() << "child count " << n.childCount;
        if (!item.root && n.childCount == 0) return ::testing::AssertionFailure() << "empty inner node";
        for (std::uint32_t i = 0; i < n.childCount; ++i) {
            const Zel::OpenEndedRange<N, int>& cb = Access::boundsOf(n.children[i]);
            if (!n.bounds.contains(cb))
                return ::testing::AssertionFailure() << "child " << cb << " outside bounds " << n.bounds;
            if (const Zel::OpenEndedRange<N, int>* b = Access::box(n.children[i])) {
                if (b->isEmpty()) return ::testing::AssertionFailure() << "empty box child " << *b;
            } else {
                work.push_back(Item{&Access::node(n.children[i]), false});
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Everything a tree holds, spare slots included: per node its fields and
// then its four slots, in slot order; nodes in the order of a walk.
template <int N>
std::string treeImage(const Zel::IndexSet<N, int>& set)
{
    typedef Zel::Internal::IndexSetAccess<N> Access;
    typedef Zel::Internal::IndexSetNode<N> Node;
    std::ostringstream os;
    if (!Access::isNode(set)) {
        os << *Access::box(set);
        return os.str();
    }
    std::vector<const Node*> work{&Access::node(set)};
    while (!work.empty()) {
        const Node& n = *work.back();
        work.pop_back();
        os << "{" << n.bounds << " " << n.childCount << " " << n.blockStructured << " " << n.cellRegion << " "
           << n.cachedSize.load();
        for (int i = 3; i >= 0; --i)
            if (Access::isNode(n.children[i])) work.push_back(&Access::node(n.children[i]));
        for (int i = 0; i < 4; ++i) {
            if (const Zel::OpenEndedRange<N, int>* b = Access::box(n.children[i]))
                os << " " << *b;
            else
                os << " node";
        }
        os << "}";
    }
    return os.str();
}

}

#endif
