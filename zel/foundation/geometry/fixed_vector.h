#ifndef ZEL_FOUNDATION_GEOMETRY_FIXED_VECTOR_H
#define ZEL_FOUNDATION_GEOMETRY_FIXED_VECTOR_H

#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace Kova::Tirsel::Zel {

template <int N, typename T>
class FixedVector;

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
    FixedVector(int value)
    {
        fill(value);
    }

    template <int M = N, std::enable_if_t<M != 1, int> = 0>
    explicit FixedVector(int value)
    {
        fill(value);
    }

    int& operator[](int index) { return v_[index]; }
    const int& operator[](int index) const { return v_[index]; }

    int& at(int index)
    {
        checkIndex(index);
        return v_[index];
    }
    const int& at(int index) const
    {
        checkIndex(index);
        return v_[index];
    }

    // Rejects indices outside [0, N); compared as unsigned, so negative ones
    // are rejected too.
    static void checkIndex(int index)
    {
        if (static_cast<unsigned>(index) >= static_cast<unsigned>(N))
            throw std::invalid_argument("[Zel::FixedVector] Index out of bounds.");
    }

    FixedVector& operator+=(const FixedVector& o)
    {
        for (int d = 0; d < N; ++d) v_[d] = wrapAdd(v_[d], o.v_[d]);
        return *this;
    }

    FixedVector& operator-=(const FixedVector& o)
    {
        for (int d = 0; d < N; ++d) v_[d] = wrapSub(v_[d], o.v_[d]);
        return *this;
    }

    // Truncates toward zero. Every divisor component must be non-zero and no
    // component may be the most negative int divided by -1.
    FixedVector& operator/=(const FixedVector& o)
    {
        for (int d = 0; d < N; ++d) v_[d] /= o.v_[d];
        return *this;
    }

    FixedVector& operator+=(int value)
    {
        for (int d = 0; d < N; ++d) v_[d] = wrapAdd(v_[d], value);
        return *this;
    }

    FixedVector& operator-=(int value)
    {
        for (int d = 0; d < N; ++d) v_[d] = wrapSub(v_[d], value);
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
            if (a.v_[d] != b.v_[d]) return false;
        return true;
    }

    friend bool operator!=(const FixedVector& a, const FixedVector& b) { return !(a == b); }

    int dot(const FixedVector& o) const
    {
        int sum = 0;
        for (int d = 0; d < N; ++d) sum = wrapAdd(sum, wrapMul(v_[d], o.v_[d]));
        return sum;
    }

    int product() const
    {
        int p = v_[0];
        for (int d = 1; d < N; ++d) p = wrapMul(p, v_[d]);
        return p;
    }

    // Each component widened to 64 bits before it is multiplied in.
    std::int64_t product64() const
    {
        std::int64_t p = v_[0];
        for (int d = 1; d < N; ++d) p = wrapMul64(p, v_[d]);
        return p;
    }

    bool allPositive() const
    {
        for (int d = 0; d < N; ++d)
            if (v_[d] <= 0) return false;
        return true;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    bool allNonNegative() const
    {
        for (int d = 0; d < N; ++d)
            if (v_[d] < 0) return false;
        return true;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    bool allNegative() const
    {
        for (int d = 0; d < N; ++d)
            if (v_[d] >= 0) return false;
        return true;
    }

    template <int M = N, std::enable_if_t<M == 4, int> = 0>
    bool isZero() const
    {
        for (int d = 0; d < N; ++d)
            if (v_[d] != 0) return false;
        return true;
    }

private:
    // Coordinate arithmetic wraps modulo 2^32 (2^64 for product64). Signed
    // overflow is undefined in C++, so it runs on the unsigned types and the
    // result is converted back (two's complement, as the compiler defines it).
    static int wrapAdd(int a, int b)
    {
        return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static int wrapSub(int a, int b)
    {
        return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    }
    static int wrapMul(int a, int b)
    {
        return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
    }
    static std::int64_t wrapMul64(std::int64_t a, std::int64_t b)
    {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
    }

    void fill(int value)
    {
        for (int d = 0; d < N; ++d) v_[d] = value;
    }

    int v_[N];
};

}

#endif
