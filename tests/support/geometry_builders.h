#ifndef ZEL_TESTS_SUPPORT_GEOMETRY_BUILDERS_H
#define ZEL_TESTS_SUPPORT_GEOMETRY_BUILDERS_H

#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <ostream>

// The tests' one way to write points and boxes: vec({1, 2, 3}), vec<4>({1, 2})
// (missing trailing components are 0), v4(i, j) for the four-axis indices of
// accessors, and box({0, 0}, {5, 3}) = [0,5) x [0,3).
namespace Kova::Tirsel::Zel::Testing {

template <int N>
FixedVector<N, int> vec(const int (&c)[N])
{
    FixedVector<N, int> v;
    for (int d = 0; d < N; ++d) v[d] = c[d];
    return v;
}

inline FixedVector<4, int> v4(int i, int j, int k = 0, int l = 0)
{
    return vec<4>({i, j, k, l});
}

template <int N>
OpenEndedRange<N, int> box(const int (&b)[N], const int (&e)[N])
{
    return OpenEndedRange<N, int>(vec(b), vec(e));
}

}

namespace Kova::Tirsel::Zel {

// Readable failure output: (1, 2, 3) and [0,5) x [0,3).
template <int N>
std::ostream& operator<<(std::ostream& os, const FixedVector<N, int>& v)
{
    os << '(';
    for (int d = 0; d < N; ++d) os << (d ? ", " : "") << v[d];
    return os << ')';
}

template <int N>
std::ostream& operator<<(std::ostream& os, const OpenEndedRange<N, int>& r)
{
    for (int d = 0; d < N; ++d) os << (d ? " x [" : "[") << r.begin[d] << ',' << r.end[d] << ')';
    return os;
}

}

#endif
