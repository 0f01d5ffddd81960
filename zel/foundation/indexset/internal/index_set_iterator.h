#ifndef ZEL_FOUNDATION_INDEXSET_INTERNAL_INDEX_SET_ITERATOR_H
#define ZEL_FOUNDATION_INDEXSET_INTERNAL_INDEX_SET_ITERATOR_H

#include "zel/foundation/indexset/internal/index_set_node.h"

#include <cstdint>
#include <deque>
#include <utility>

namespace Kova::Tirsel::Zel::Internal {

// Walk over the leaf boxes of a set, depth first in child-slot order. Call
// next() and read *current after each call that returned true. Any change to
// the set ends the walk's validity.
template <int N>
class IndexSetIterator
{
public:
    typedef OpenEndedRange<N, int> Range;

    const Range* current;
    // (node, next child to visit); a null node stands for the box of a box set.
    std::deque<std::pair<const IndexSetNode<N>*, std::int32_t>> stack;

    explicit IndexSetIterator(const IndexSet<N, int>& set);
    bool next();

    bool operator==(const IndexSetIterator& o) const { return current == o.current && stack == o.stack; }
    bool operator!=(const IndexSetIterator& o) const { return !(*this == o); }
};

// Walk over every point of a set: box by box in the order of IndexSetIterator,
// and inside a box in lexicographic order, axis 0 slowest.
template <int N>
class IndexSetPointIterator
{
public:
    FixedVector<N, int> point;
    const OpenEndedRange<N, int>* box;
    IndexSetIterator<N> leaves;

    explicit IndexSetPointIterator(const IndexSet<N, int>& set);
    bool next();

    bool operator==(const IndexSetPointIterator& o) const { return point == o.point && leaves == o.leaves; }
    bool operator!=(const IndexSetPointIterator& o) const { return !(*this == o); }
};

}

#endif
