/*
 * Steps through the leaf boxes of a set with an explicit stack instead of recursion, and through
 * its points on top of that. The point walk counts through one box and asks the leaf walk for
 * another when that box is used up.
 */
#include "zel/foundation/indexset/internal/index_set_iterator.h"

#include <limits>

namespace Kova::Tirsel::Zel::Internal {

template <int N>
IndexSetIterator<N>::IndexSetIterator(const IndexSet<N, int>& set) : current(nullptr)
{
    typedef IndexSetAccess<N> Access;
    if (const Range* b = Access::box(set)) {
        current = b;
        // An empty box pushes nothing, so the first next() ends the walk.
        if (!b->isEmpty()) stack.push_back(std::make_pair(nullptr, 0));
    } else {
        stack.push_back(std::make_pair(&Access::node(set), 0));
    }
}

template <int N>
bool IndexSetIterator<N>::next()
{
    typedef IndexSetAccess<N> Access;
    for (;;) {
        if (stack.empty()) {
            current = nullptr;
            return false;
        }
        std::pair<const IndexSetNode<N>*, std::int32_t>& top = stack.back();
        if (!top.first) {
            // The box of a box set; current already points at it.
            stack.pop_back();
            return true;
        }
        // Slots from childCount on are spare and must not be visited.
        if (top.second >= static_cast<std::int32_t>(top.first->childCount)) {
            stack.pop_back();
            continue;
        }
        // The slot number advances before the child is entered, so the walk resumes behind it.
        const IndexSet<N, int>& child = top.first->children[top.second++];
        if (const Range* b = Access::box(child)) {
            current = b;
            return true;
        }
        stack.push_back(std::make_pair(&Access::node(child), 0));
    }
}

template <int N>
IndexSetPointIterator<N>::IndexSetPointIterator(const IndexSet<N, int>& set)
    : point(std::numeric_limits<int>::max()),
      box(nullptr),
      leaves(set)
{
}

template <int N>
bool IndexSetPointIterator<N>::next()
{
    if (box) {
        // Works like a carry: in the box (0,0)-(2,3), the point (0,2) overflows axis 1, which
        // resets to 0, and axis 0 becomes 1.
        for (int d = N - 1; d >= 0; --d) {
            ++point[d];
            if (point[d] < box->end[d]) return true;
            point[d] = box->begin[d];
        }
    }
    if (!leaves.next()) {
        box = nullptr;
        return false;
    }
    box = leaves.current;
    point = box->begin;
    return true;
}

template class IndexSetIterator<1>;
template class IndexSetIterator<2>;
template class IndexSetIterator<3>;
template class IndexSetIterator<4>;
template class IndexSetPointIterator<1>;
template class IndexSetPointIterator<2>;
template class IndexSetPointIterator<3>;
template class IndexSetPointIterator<4>;

}
