/*
 * Stream operators for extents, where the ExtentK form prints each axis through the ExtentImpl
 * form.
 */
#ifndef ZEL_TESTS_SUPPORT_EXTENT_PRINT_H
#define ZEL_TESTS_SUPPORT_EXTENT_PRINT_H

#include "zel/foundation/geometry/extent_impl.h"
#include "zel/foundation/geometry/extent_k.h"

#include <ostream>

namespace Kova::Tirsel::Zel {

// Readable failure output: {first, step, count}, axes joined by " x ".
inline std::ostream& operator<<(std::ostream& os, const ExtentImpl<int>& e)
{
    return os << '{' << e.first << ", " << e.step << ", " << e.count << '}';
}

template <int N>
std::ostream& operator<<(std::ostream& os, const ExtentK<N, int>& e)
{
    // The separator precedes every axis but the first, so one axis prints bare.
    for (int d = 0; d < N; ++d) os << (d ? " x " : "") << e[d];
    return os;
}

}

#endif
