#ifndef ZEL_FOUNDATION_GEOMETRY_EXTENT_IMPL_H
#define ZEL_FOUNDATION_GEOMETRY_EXTENT_IMPL_H

#include "zel/foundation/geometry/closed_range.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <climits>
#include <cstdint>
#include <stdexcept>

namespace Kova::Tirsel::Zel {

template <typename T>
class ExtentImpl;

// Strided extent of one axis: count elements, element i at first + i*step.
// The step is signed (a negative step lists the points from the highest to the
// lowest) and must not be 0; count is >= 0. An extent with count 0 is empty
// whatever its first and step, and {0, 1, 0} is the canonical empty extent
// that every operation returns when it finds nothing.
//
// Values are 32-bit, but the operations that combine two extents (intersect,
// contains, inverseMap, clipTo, nearestIndex) form their differences, products
// and budgets in 64 bits, so that extents anywhere in the 32-bit range combine
// correctly.
template <>
class ExtentImpl<int>
{
public:
    int first;
    int step;
    int count;

    ExtentImpl() : first(0), step(1), count(0) {}

    // Note the order: first, count, step.
    ExtentImpl(int f, int c, int s) : first(f), step(s), count(c) {}

    bool isEmpty() const { return count == 0; }

    int at(int i) const { return wrapAdd(first, wrapMul(i, step)); }

    int last() const { return at(wrapSub(count, 1)); }

    int getMin() const { return step > 0 ? first : last(); }
    int getMax() const { return step >= 1 ? last() : first; }

    ClosedRange<1, int> bounds() const { return ClosedRange<1, int>(getMin(), getMax()); }

    // The same points with a positive step.
    ExtentImpl ascending() const { return step < 0 ? reversed() : *this; }

    // The same points in the opposite order.
    ExtentImpl reversed() const { return ExtentImpl(count == 0 ? first : last(), count, wrapSub(0, step)); }

    // The element indices {0, 1, count}.
    ExtentImpl indexExtent() const { return ExtentImpl(0, count, 1); }

    // o read in this extent's index space, expressed in its coordinates.
    ExtentImpl compose(const ExtentImpl& o) const
    {
        return ExtentImpl(wrapAdd(wrapMul(o.first, step), first), o.count, wrapMul(o.step, step));
    }

    // The elements whose indices lie in r.
    ExtentImpl subExtent(const OpenEndedRange<1, int>& r) const
    {
        return ExtentImpl(at(r.begin[0]), wrapSub(r.end[0], r.begin[0]), step);
    }

    // The half-open box [min, max + abs(step)); tight: [min, max + 1). Empty
    // for an empty extent.
    OpenEndedRange<1, int> toRange(bool tight) const
    {
        const int lo = getMin();
        int hi;
        if (tight && count > 0)
            hi = wrapAdd(getMax(), 1);
        else
            hi = wrapAdd(getMax(), step < 0 ? wrapSub(0, step) : step);
        return OpenEndedRange<1, int>(lo, hi);
    }

    // Equal counts and, unless both are empty, equal firsts and, unless both
    // hold one element, equal steps. So {0, 1, 2} != {1, -1, 2} although both
    // hold the points 0 and 1.
    friend bool operator==(const ExtentImpl& a, const ExtentImpl& b)
    {
        if (a.count != b.count) return false;
        if (a.count == 0) return true;
        if (a.first != b.first) return false;
        return a.count == 1 || a.step == b.step;
    }

    friend bool operator!=(const ExtentImpl& a, const ExtentImpl& b) { return !(a == b); }

    // Index of the element nearest to x, halves rounded up, clamped to the
    // extent; -1 for an empty extent.
    int nearestIndex(int x) const
    {
        if (count == 0) return -1;
        const double q = static_cast<double>(std::int64_t(x) - first) / step;
        const double k = q + 0.5;
        // Truncation toward zero followed by the clamp to [0, count - 1],
        // done before converting so that the conversion never overflows.
        if (k < 1.0) return 0;
        if (k >= static_cast<double>(count)) return count - 1;
        return static_cast<int>(k);
    }

    // The points both extents hold, ordered like this one.
    //
    // The lowest common point is found in O(log) steps with the extended
    // Euclidean algorithm (the Chinese remainder theorem for the two steps);
    // the common points then follow at the least common multiple of the
    // steps, formed in 64 bits. When two or more common points are more than
    // INT_MAX apart no extent of 32-bit fields can hold them, and
    // std::overflow_error is thrown; a single common point comes back with a
    // unit step.
    ExtentImpl intersect(const ExtentImpl& o) const
    {
        if (isEmpty() || o.isEmpty()) return ExtentImpl();

        const ExtentImpl ea = ascending();
        const ExtentImpl oa = o.ascending();
        const bool eFirst = ea.first <= oa.first;
        const ExtentImpl& p = eFirst ? ea : oa;
        const ExtentImpl& q = eFirst ? oa : ea;

        // Ascending steps are positive; only INT_MIN stays negative when
        // negated, so take magnitudes in 64 bits.
        const std::int64_t pStep = magnitude(p.step);
        const std::int64_t qStep = magnitude(q.step);

        // The lowest common point c at or above q.first (none lies below it)
        // is q.first + t * qStep with the least t >= 0 such that
        // t * qStep = p.first - q.first (mod pStep). With g = gcd(qStep,
        // pStep) and qStep * x = g (mod pStep), a solution exists when g
        // divides the difference, and t = (difference / g) * x mod (pStep / g).
        std::int64_t x;
        const std::int64_t g = extendedGcd(qStep, pStep, x);
        const std::int64_t difference = std::int64_t(p.first) - q.first;
        if (difference % g != 0) return ExtentImpl();
        const std::int64_t m = pStep / g;
        // Both factors lie in [0, m) with m <= 2^31: the product fits.
        const std::int64_t t = floorMod(difference / g, m) * floorMod(x, m) % m;
        const std::int64_t l = m * qStep;
        const std::int64_t c = q.first + t * qStep;

        const std::int64_t pLast = p.first + (std::int64_t(p.count) - 1) * pStep;
        const std::int64_t qLast = q.first + (std::int64_t(q.count) - 1) * qStep;
        const std::int64_t top = pLast < qLast ? pLast : qLast;
        if (c > top) return ExtentImpl();
        const std::int64_t n = (top - c) / l + 1;

        int resultStep;
        if (l <= INT_MAX) {
            resultStep = static_cast<int>(l);
        } else if (n == 1) {
            resultStep = 1;
        } else {
            throw std::overflow_error("[ExtentImpl::intersect] The common points lie too far apart for a 32-bit step.");
        }
        const ExtentImpl up(static_cast<int>(c), static_cast<int>(n), resultStep);
        return step < 0 ? up.reversed() : up;
    }

    // Whether every element of o is an element of this extent.
    bool contains(const ExtentImpl& o) const
    {
        if (o.isEmpty()) return true;
        if (isEmpty()) return false;
        const std::int64_t s = step;
        if (o.count != 1 && std::int64_t(o.step) % s != 0) return false;
        if (!bounds().contains(o.bounds())) return false;
        return (std::int64_t(o.getMin()) - getMin()) % s == 0;
    }

    // The target extent t as indices of this extent: {0, 1, 0} unless this
    // extent contains t.
    ExtentImpl inverseMap(const ExtentImpl& t) const
    {
        if (t.isEmpty() || !contains(t)) return ExtentImpl();
        const std::int64_t s = step;
        return ExtentImpl(static_cast<int>((std::int64_t(t.first) - first) / s), t.count,
                          static_cast<int>(std::int64_t(t.step) / s));
    }

    // The elements inside r = [lo, hi), ordered like this extent.
    ExtentImpl clipTo(const OpenEndedRange<1, int>& r) const
    {
        const std::int64_t lo = r.begin[0];
        const std::int64_t hi = r.end[0];
        const std::int64_t s = magnitude(step);
        const std::int64_t a = step > 0 ? first : first + (std::int64_t(count) - 1) * step;

        // Index of the first element at or above lo (a ceiling division).
        const std::int64_t below = lo - a;
        const std::int64_t k = below > 0 ? (below + s - 1) / s : 0;
        const std::int64_t start = a + k * s;
        const std::int64_t highest = a + (std::int64_t(count) - 1) * s;
        const std::int64_t top = hi - 1 < highest ? hi - 1 : highest;
        if (top < start) return ExtentImpl();

        const std::int64_t n = (top - start) / s;
        if (step < 0) return ExtentImpl(static_cast<int>(start + n * s), static_cast<int>(n + 1), step);
        return ExtentImpl(static_cast<int>(start), static_cast<int>(n + 1), step);
    }

private:
    // The single-extent operations wrap modulo 2^32 as the vectors do; signed
    // overflow is undefined, so they run on the unsigned type.
    static int wrapAdd(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b)); }
    static int wrapSub(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)); }
    static int wrapMul(int a, int b) { return static_cast<int>(static_cast<unsigned>(a) * static_cast<unsigned>(b)); }

    static std::int64_t magnitude(int v) { return v < 0 ? -std::int64_t(v) : std::int64_t(v); }

    // v mod m in [0, m), for m > 0.
    static std::int64_t floorMod(std::int64_t v, std::int64_t m)
    {
        const std::int64_t r = v % m;
        return r < 0 ? r + m : r;
    }

    // gcd(a, b) for a, b > 0 by Euclid's remainder loop, with x such that
    // a * x + b * y = gcd(a, b) for some y. |x| stays at most b, so every
    // value fits in 64 bits for 32-bit magnitudes.
    static std::int64_t extendedGcd(std::int64_t a, std::int64_t b, std::int64_t& x)
    {
        std::int64_t r0 = a, r1 = b, s0 = 1, s1 = 0;
        while (r1 != 0) {
            const std::int64_t quotient = r0 / r1;
            const std::int64_t r = r0 - quotient * r1;
            r0 = r1;
            r1 = r;
            const std::int64_t s = s0 - quotient * s1;
            s0 = s1;
            s1 = s;
        }
        x = s0;
        return r0;
    }
};

}

#endif
