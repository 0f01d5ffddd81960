#ifndef ZEL_FOUNDATION_GEOMETRY_OPEN_ENDED_RANGE_H
#define ZEL_FOUNDATION_GEOMETRY_OPEN_ENDED_RANGE_H

#include "zel/foundation/geometry/fixed_vector.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace Kova::Tirsel::Zel {

template <int N, typename T>
class OpenEndedRange;

// Half-open box of integer points: p lies inside when begin[d] <= p[d] < end[d]
// on every axis d. The box is empty when some axis has begin[d] >= end[d]; an
// empty box keeps whatever begin and end it was given. Axis arguments d must
// lie in [0, N).
template <int N>
class OpenEndedRange<N, int>
{
public:
    using Vector = FixedVector<N, int>;
    using AxisRange = OpenEndedRange<1, int>;

    Vector begin;
    Vector end;

    // The empty box [0,0) on every axis.
    OpenEndedRange() : begin(0), end(0) {}
    OpenEndedRange(const Vector& b, const Vector& e) : begin(b), end(e) {}

    bool isEmpty() const
    {
        for (int d = 0; d < N; ++d)
            if (begin[d] >= end[d]) return true;
        return false;
    }

    // Every box contains an empty box; an empty box contains no non-empty one.
    bool contains(const OpenEndedRange& o) const
    {
        if (o.isEmpty()) return true;
        for (int d = 0; d < N; ++d)
            if (o.begin[d] < begin[d] || end[d] < o.end[d]) return false;
        return true;
    }

    bool contains(const Vector& p) const { return pointInRange(p); }

    // Tested without branches: walks over many boxes (the index sets') test
    // every box they pass, and which axis rejects a box changes from one test
    // to the next, so a branch per axis would be mispredicted on most of
    // them. o.begin < end holds exactly when the 64-bit difference
    // o.begin - end is negative, so the boxes meet exactly when the sign bit
    // survives the and of all 2N differences.
    bool intersects(const OpenEndedRange& o) const { return intersectsOnAxes(o, std::make_index_sequence<N>()); }

    // Clips this box to o. An axis on which the two do not even touch becomes
    // [0,0); one on which they just touch keeps the empty [b,b).
    OpenEndedRange& intersect(const OpenEndedRange& o)
    {
        for (int d = 0; d < N; ++d) {
            const int b = begin[d] > o.begin[d] ? begin[d] : o.begin[d];
            const int e = end[d] < o.end[d] ? end[d] : o.end[d];
            if (b > e) {
                begin[d] = 0;
                end[d] = 0;
            } else {
                begin[d] = b;
                end[d] = e;
            }
        }
        return *this;
    }

    OpenEndedRange intersection(const OpenEndedRange& o) const
    {
        OpenEndedRange r(o);
        r.intersect(*this);
        return r;
    }

    // Per axis: an empty axis of this takes o's axis as it is; otherwise a
    // non-empty axis of o widens it and an empty one leaves it alone.
    // Written as selects, without branches, for the same walks.
    OpenEndedRange& unite(const OpenEndedRange& o)
    {
        uniteOnAxes(o, std::make_index_sequence<N>());
        return *this;
    }

    static OpenEndedRange united(const OpenEndedRange& a, const OpenEndedRange& b)
    {
        OpenEndedRange r(a);
        r.unite(b);
        return r;
    }

    // Number of points. Each axis length is taken in 32 bits (wrapping) and then
    // widened; inverted axes are not clamped.
    std::int64_t volume() const { return (end - begin).product64(); }

    int extent(int d) const { return (end - begin)[d]; }

    void setAxis(int d, const AxisRange& r) { setAxis(d, r.begin[0], r.end[0]); }

    void setAxis(int d, int b, int e)
    {
        begin[d] = b;
        end[d] = e;
    }

    AxisRange axisRange(int d) const { return AxisRange(begin[d], end[d]); }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    OpenEndedRange& operator+=(const Vector& v)
    {
        begin += v;
        end += v;
        return *this;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    OpenEndedRange operator+(const Vector& v) const
    {
        OpenEndedRange r(*this);
        r += v;
        return r;
    }

    friend bool operator==(const OpenEndedRange& a, const OpenEndedRange& b)
    {
        return a.begin == b.begin && a.end == b.end;
    }

    friend bool operator!=(const OpenEndedRange& a, const OpenEndedRange& b) { return !(a == b); }

    // Absorbs o when the union of the two boxes is itself a box (one contains
    // the other, or they agree on all axes but one, where they overlap or
    // touch). Returns whether it did; this is unchanged otherwise.
    bool tryMerge(const OpenEndedRange& o)
    {
        if (contains(o)) return true;
        if (o.contains(*this)) {
            *this = o;
            return true;
        }
        int axis = -1;
        for (int d = 0; d < N; ++d) {
            if (begin[d] == o.begin[d] && end[d] == o.end[d]) continue;
            if (axis >= 0) return false;
            axis = d;
        }
        if (begin[axis] > o.end[axis] || o.begin[axis] > end[axis]) return false;
        if (o.begin[axis] < begin[axis]) begin[axis] = o.begin[axis];
        if (o.end[axis] > end[axis]) end[axis] = o.end[axis];
        return true;
    }

    // Removes o from this box when what is left is one box or nothing. Returns
    // whether it could; this is unchanged otherwise.
    bool trySubtract(const OpenEndedRange& o)
    {
        if (!intersects(o)) return true;
        if (o.contains(*this)) {
            *this = OpenEndedRange();
            return true;
        }
        int axis = -1;
        for (int d = 0; d < N; ++d) {
            if (!(begin[d] < o.begin[d] || o.end[d] < end[d])) continue;
            if (axis >= 0) return false;
            axis = d;
        }
        if (begin[axis] >= o.begin[axis]) {
            begin[axis] = o.end[axis];
            return true;
        }
        if (o.end[axis] < end[axis]) return false;
        end[axis] = o.begin[axis];
        return true;
    }

private:
    static bool valueInRange(int value, int b, int e) { return b <= value && value < e; }

    // The axes are spelt out, so that the compiler keeps no loop.
    template <std::size_t... D>
    bool intersectsOnAxes(const OpenEndedRange& o, std::index_sequence<D...>) const
    {
        typedef std::int64_t W;
        const W all = (W(-1) & ... & ((W(o.begin[D]) - end[D]) & (W(begin[D]) - o.end[D])));
        return all < 0;
    }

    static void uniteAxis(int& b, int& e, int ob, int oe)
    {
        const bool empty = b >= e;
        const bool oEmpty = ob >= oe;
        const int lo = ob < b ? ob : b;
        const int hi = oe > e ? oe : e;
        const int nb = empty ? ob : (oEmpty ? b : lo);
        const int ne = empty ? oe : (oEmpty ? e : hi);
        b = nb;
        e = ne;
    }

    template <std::size_t... D>
    void uniteOnAxes(const OpenEndedRange& o, std::index_sequence<D...>)
    {
        (uniteAxis(begin[D], end[D], o.begin[D], o.end[D]), ...);
    }

    bool pointInRange(const Vector& p) const
    {
        for (int d = 0; d < N; ++d)
            if (!valueInRange(p[d], begin[d], end[d])) return false;
        return true;
    }
};

}

#endif
