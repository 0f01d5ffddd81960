#ifndef ZEL_EXAMPLES_EXAMPLE_VECTORS_H
#define ZEL_EXAMPLES_EXAMPLE_VECTORS_H

// The examples' one way to write points and boxes: point({1, 2}) and
// box({0, 0}, {5, 3}) = [0,5) x [0,3), with a readable print of a box.

#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <sstream>
#include <string>

namespace Example {

template <int N>
Kova::Tirsel::Zel::FixedVector<N, int> point(const int (&c)[N])
{
    Kova::Tirsel::Zel::FixedVector<N, int> v;
    for (int d = 0; d < N; ++d) v[d] = c[d];
    return v;
}

template <int N>
Kova::Tirsel::Zel::OpenEndedRange<N, int> box(const int (&b)[N], const int (&e)[N])
{
    return Kova::Tirsel::Zel::OpenEndedRange<N, int>(point(b), point(e));
}

template <int N>
std::string str(const Kova::Tirsel::Zel::OpenEndedRange<N, int>& b)
{
    std::ostringstream os;
    for (int d = 0; d < N; ++d) os << (d ? " x [" : "[") << b.begin[d] << "," << b.end[d] << ")";
    return os.str();
}

}

#endif
