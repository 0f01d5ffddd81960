/*
 * Describes a strided sub-grid of one to four axes by giving each axis its own one-dimensional
 * extent. Coordinates, bounds, ranges, composition and cropping are worked out by the extent of
 * one axis at a time and gathered into a vector, a box or a new grid, so no axis influences
 * another there. Equality, product() and isEmpty() combine the axes into one answer. Composition,
 * cropping and at() take indices into this grid, while bounds and ranges are given in coordinates.
 */
#ifndef ZEL_FOUNDATION_GEOMETRY_EXTENT_K_H
#define ZEL_FOUNDATION_GEOMETRY_EXTENT_K_H

#include "zel/foundation/geometry/extent_impl.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <type_traits>

namespace Kova::Tirsel::Zel {

template <int N, typename T>
class ExtentK;

// One strided extent per axis, axis 0 first: a sub-grid of an N-axis grid.
template <int N>
class ExtentK<N, int>
{
    static_assert(N >= 1 && N <= 4, "ExtentK has one to four axes");

public:
    using Extent = ExtentImpl<int>;
    using Vector = FixedVector<N, int>;
    using Range = OpenEndedRange<N, int>;

    // {0, 1, 0} on every axis.
    ExtentK() = default;

    // {begin[d], 1, count[d]} on every axis.
    ExtentK(const Vector& begin, const Vector& count)
    {
        // Extent takes its step last, after the count, so the 1 must stay in third place.
        for (int d = 0; d < N; ++d) e_[d] = Extent(begin[d], count[d], 1);
    }

    // M repeats N so that the condition depends on the constructor's own template parameter; for
    // other axis counts the overload then drops out instead of failing to compile.
    template <int M = N, std::enable_if_t<M == 2, int> = 0>
    ExtentK(const Extent& e0, const Extent& e1)
    {
        e_[0] = e0;
        e_[1] = e1;
    }

    // The leading axes of a four-axis extent.
    template <int M = N, std::enable_if_t<M == 2 || M == 3, int> = 0>
    explicit ExtentK(const ExtentK<4, int>& e)
    {
        for (int d = 0; d < N; ++d) e_[d] = e[d];
    }

    Extent& operator[](int axis) { return e_[axis]; }
    const Extent& operator[](int axis) const { return e_[axis]; }

    Vector getFirst() const
    {
        Vector v;
        for (int d = 0; d < N; ++d) v[d] = e_[d].first;
        return v;
    }

    Vector getStep() const
    {
        Vector v;
        for (int d = 0; d < N; ++d) v[d] = e_[d].step;
        return v;
    }

    Vector getCount() const
    {
        Vector v;
        for (int d = 0; d < N; ++d) v[d] = e_[d].count;
        return v;
    }

    Vector getMin() const
    {
        Vector v;
        for (int d = 0; d < N; ++d) v[d] = e_[d].getMin();
        return v;
    }

    Vector getMax() const
    {
        Vector v;
        for (int d = 0; d < N; ++d) v[d] = e_[d].getMax();
        return v;
    }

    friend bool operator==(const ExtentK& a, const ExtentK& b)
    {
        // The extents decide what equal means, so two equal grids may still differ in getStep(),
        // as on an axis with a single element.
        for (int d = 0; d < N; ++d)
            if (!(a.e_[d] == b.e_[d])) return false;
        return true;
    }

    friend bool operator!=(const ExtentK& a, const ExtentK& b) { return !(a == b); }

    Range toRange(bool tight) const
    {
        Range r;
        for (int d = 0; d < N; ++d) r.setAxis(d, e_[d].toRange(tight));
        return r;
    }

    // o read in this extent's index space, axis by axis.
    ExtentK compose(const ExtentK& o) const
    {
        ExtentK r;
        for (int d = 0; d < N; ++d) r.e_[d] = e_[d].compose(o.e_[d]);
        return r;
    }

    // The elements whose indices lie in the box r.
    ExtentK subExtent(const Range& r) const
    {
        ExtentK k;
        // r counts elements, not coordinates: indices [2,5) of 7, 6, ..., 0 select 5, 4, 3.
        for (int d = 0; d < N; ++d) k.e_[d] = e_[d].subExtent(r.axisRange(d));
        return k;
    }

    // The coordinates of the element with the given indices.
    Vector at(const Vector& index) const
    {
        Vector v;
        for (int d = 0; d < N; ++d) v[d] = e_[d].at(index[d]);
        return v;
    }

    // Number of elements, 32-bit.
    int product() const { return getCount().product(); }

    bool isEmpty() const
    {
        // Asked per axis rather than through product(), which wraps: counts of 65536 and 65536
        // multiply to 0 although the grid has elements.
        for (int d = 0; d < N; ++d)
            if (e_[d].isEmpty()) return true;
        return false;
    }

private:
    Extent e_[N];
};

}

#endif
