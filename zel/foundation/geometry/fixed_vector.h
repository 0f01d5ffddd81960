#ifndef ZEL_FOUNDATION_GEOMETRY_FIXED_VECTOR_H
#define ZEL_FOUNDATION_GEOMETRY_FIXED_VECTOR_H

#include "zel/foundation/geometry/wrapping.h"

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace Kova { namespace Tirsel { namespace Zel {

template <int N, typename T> class FixedVector;

// N signed 32-bit coordinates, axis 0 first: a point, size, stride or step.
// Sums, differences, products and dot products wrap modulo 2^32; product64 is
// the form to use for point counts.
template <int N>
class FixedVector<N, int>
{
    static_assert(N >= 1 && N <= 4, "FixedVector has one to four axes");

public:
    // Leaves the components unset (a value-initialised vector is zero).
    FixedVector() = default;

    // Every component set to value; for one axis this is the value
    // constructor and converts implicitly.
    template <int M = N, std::enable_if_t<M == 1, int> = 0>
    FixedVector(int value) { fill(value); }

    template <int M = N, std::enable_if_t<M != 1, int> = 0>
    explicit FixedVector(int value) { fill(value); }

    int& operator[](int index) { return m_v[index]; }
    const int& operator[](int index) const { return m_v[index]; }

    int& at(int index) { checkIndex(index); return m_v[index]; }
    const int& at(int index) const { checkIndex(index); return m_v[index]; }

    // Rejects indices outside [0, N); compared as unsigned, so negative ones
    // are rejected too.
    static void checkIndex(int index)
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(N))
            throw std::invalid_argument("[Zel::FixedVector] Index out of bounds.");
    }

    FixedVector& operator+=(const FixedVector& o)
    {
        for (int d = 0; d < N; ++d) m_v[d] = Detail::wrappingAdd(m_v[d], o.m_v[d]);
        return *this;
    }

    FixedVector& operator-=(const FixedVector& o)
    {
        for (int d = 0; d < N; ++d) m_v[d] = Detail::wrappingSub(m_v[d], o.m_v[d]);
        return *this;
    }

    // Truncates toward zero. Every divisor component must be non-zero and no
    // component may be the most negative int divided by -1.
    FixedVector& operator/=(const FixedVector& o)
    {
        for (int d = 0; d < N; ++d) m_v[d] /= o.m_v[d];
        return *this;
    }

    FixedVector& operator+=(int value)
    {
        for (int d = 0; d < N; ++d) m_v[d] = Detail::wrappingAdd(m_v[d], value);
        return *this;
    }

    FixedVector& operator-=(int value)
    {
        for (int d = 0; d < N; ++d) m_v[d] = Detail::wrappingSub(m_v[d], value);
        return *this;
    }

    friend FixedVector operator+(FixedVector a, const FixedVector& b) { return a += b; }
    friend FixedVector operator-(FixedVector a, const FixedVector& b) { return a -= b; }
    friend FixedVector operator/(FixedVector a, const FixedVector& b) { return a /= b; }
    friend FixedVector operator+(FixedVector a, int b) { return a += b; }
    friend FixedVector operator-(FixedVector a, int b) { return a -= b; }

    friend bool operator==(const FixedVector& a, const FixedVector& b)
    {
        for (int d = 0; d < N; ++d)
            if (a.m_v[d] != b.m_v[d]) return false;
        return true;
    }

    friend bool operator!=(const FixedVector& a, const FixedVector& b) { return !(a == b); }

    int dot(const FixedVector& o) const
    {
        int sum = 0;
        for (int d = 0; d < N; ++d)
            sum = Detail::wrappingAdd(sum, Detail::wrappingMul(m_v[d], o.m_v[d]));
        return sum;
    }

    int product() const
    {
        int p = m_v[0];
        for (int d = 1; d < N; ++d) p = Detail::wrappingMul(p, m_v[d]);
        return p;
    }

    // Each component widened to 64 bits before it is multiplied in.
    std::int64_t product64() const
    {
        std::int64_t p = m_v[0];
        for (int d = 1; d < N; ++d) p = Detail::wrappingMul64(p, m_v[d]);
        return p;
    }

    bool allPositive() const
    {
        for (int d = 0; d < N; ++d)
            if (m_v[d] <= 0) return false;
        return true;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    bool allNonNegative() const
    {
        for (int d = 0; d < N; ++d)
            if (m_v[d] < 0) return false;
        return true;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    bool allNegative() const
    {
        for (int d = 0; d < N; ++d)
            if (m_v[d] >= 0) return false;
        return true;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    bool isZero() const
    {
        for (int d = 0; d < N; ++d)
            if (m_v[d] != 0) return false;
        return true;
    }

private:
    void fill(int value)
    {
        for (int d = 0; d < N; ++d) m_v[d] = value;
    }

    int m_v[N];
};

}}}

#endif
