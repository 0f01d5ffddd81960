#ifndef ZEL_FOUNDATION_INDEXSET_INTERNAL_RANGE_LIST_H
#define ZEL_FOUNDATION_INDEXSET_INTERNAL_RANGE_LIST_H

#include "zel/foundation/geometry/open_ended_range.h"

#include <cstddef>
#include <vector>

namespace Kova::Tirsel::Zel::Internal {

// Ordered work list of boxes. The index-set operations cut, test and insert
// disjoint pieces through it; the order of the elements decides the order in
// which those pieces are handled. Elements are appended at the end and only
// ever removed from the end, so cutting runs in place without shifting.
template <int N>
class RangeList
{
public:
    typedef OpenEndedRange<N, int> Range;

    RangeList() {}

    // The list of box, or the empty list when box is empty.
    explicit RangeList(const Range& box)
    {
        if (!box.isEmpty()) items_.push_back(box);
    }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    const Range& operator[](std::size_t i) const { return items_[i]; }
    Range& operator[](std::size_t i) { return items_[i]; }

    void append(const Range& box) { items_.push_back(box); }
    void removeLast() { items_.pop_back(); }

    // Removes the points of b from every element. An element that b cuts is
    // replaced by the slabs that remain of it: the last slab found takes the
    // element's place, the others are appended in the order found (axis 0
    // before axis 1, low side before high side). An element inside b is
    // overwritten by the last element of the list.
    void subtract(const Range& b)
    {
        std::size_t n = items_.size();
        std::size_t i = 0;
        while (i < n) {
            Range e = items_[i];
            if (!b.intersects(e)) {
                ++i;
                continue;
            }
            bool pending = false;
            Range slab;
            for (int d = 0; d < N; ++d) {
                if (e.begin[d] < b.begin[d]) {
                    if (pending) items_.push_back(slab);
                    slab = e;
                    slab.end[d] = b.begin[d];
                    pending = true;
                    e.begin[d] = b.begin[d];
                }
                if (e.end[d] > b.end[d]) {
                    if (pending) items_.push_back(slab);
                    slab = e;
                    slab.begin[d] = b.end[d];
                    pending = true;
                    e.end[d] = b.end[d];
                }
            }
            if (pending) {
                items_[i] = slab;
                ++i;
                continue;
            }
            // e lies inside b: the last element takes its place. When nothing
            // has been appended yet that element still has to be examined.
            items_[i] = items_.back();
            const bool unexamined = items_.size() == n;
            items_.pop_back();
            if (unexamined)
                --n;
            else
                ++i;
        }
    }

    // Appends the pieces of a that lie outside b, which meets a: per axis in
    // order, the slab below b, then the slab above it, each cut off a before
    // the next axis is looked at. Empty pieces, which an empty or inverted b
    // gives, are not appended.
    void appendDifference(Range a, const Range& b)
    {
        for (int d = 0; d < N; ++d) {
            if (a.begin[d] < b.begin[d]) {
                Range piece = a;
                piece.end[d] = b.begin[d];
                if (!piece.isEmpty()) items_.push_back(piece);
                a.begin[d] = b.begin[d];
            }
            if (a.end[d] > b.end[d]) {
                Range piece = a;
                piece.begin[d] = b.end[d];
                if (!piece.isEmpty()) items_.push_back(piece);
                a.end[d] = b.end[d];
            }
        }
    }

private:
    std::vector<Range> items_;
};

}

#endif
