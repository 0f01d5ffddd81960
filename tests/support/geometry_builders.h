#ifndef ZEL_TESTS_SUPPORT_GEOMETRY_BUILDERS_H
#define ZEL_TESTS_SUPPORT_GEOMETRY_BUILDERS_H

#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <ostream>

// Short forms for tests: vec({1, 2, 3}) and box({0, 0}, {5, 3}) = [0,5) x [0,3).
namespace ZelTest {

template <int N>
Kova::Tirsel::Zel::FixedVector<N, int> vec(const int (&c)[N])
{
    Kova::Tirsel::Zel::FixedVector<N, int> v;
    for (int d = 0; d < N; ++d) v[d] = c[d];
    return v;
}

template <int N>
Kova::Tirsel::Zel::OpenEndedRange<N, int> box(const int (&b)[N], const int (&e)[N])
{
    return Kova::Tirsel::Zel::OpenEndedRange<N, int>(vec(b), vec(e));
}

} // namespace ZelTest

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
