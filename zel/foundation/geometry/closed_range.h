#ifndef ZEL_FOUNDATION_GEOMETRY_CLOSED_RANGE_H
#define ZEL_FOUNDATION_GEOMETRY_CLOSED_RANGE_H

#include <type_traits>

namespace Kova::Tirsel::Zel {

template <int N, typename T>
class ClosedRange;

// Closed interval [low, high] of values (T = int, float or double), both ends
// included; empty when low > high.
template <typename T>
class ClosedRange<1, T>
{
public:
    T low;
    T high;

    // Leaves both ends unset (a value-initialised range is [0, 0]).
    ClosedRange() = default;
    ClosedRange(T lo, T hi) : low(lo), high(hi) {}

    // Every range contains an empty one.
    template <typename U = T, std::enable_if_t<std::is_same<U, int>::value, int> = 0>
    bool contains(const ClosedRange& o) const
    {
        if (o.low > o.high) return true;
        return low <= o.low && o.high <= high;
    }

    template <typename U = T, std::enable_if_t<std::is_same<U, double>::value, int> = 0>
    double width() const
    {
        return high - low;
    }
};

}

#endif
