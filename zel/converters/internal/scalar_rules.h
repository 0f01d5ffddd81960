#ifndef ZEL_CONVERTERS_INTERNAL_SCALAR_RULES_H
#define ZEL_CONVERTERS_INTERNAL_SCALAR_RULES_H

// The element rules of the converter families, one element at a time.
//
// Each rule converts with `one`; the blocks of 16 elements of every
// instruction set (rule_blocks.inc) use the same instructions' semantics, so
// a value converts identically wherever it falls in a call and on whichever
// processor:
//   - float to integer rounds in the current rounding mode and gives
//     -2147483648 for NaN, infinities and values outside the int range
//     (cvtss2si / cvtps2dq), before the saturation to the target range;
//   - int to float and double to float round in the current rounding mode
//     (cvtsi2ss / cvtdq2ps, cvtsd2ss / cvtpd2ps);
//   - the scaled rules compute scale * x + offset in double, product first,
//     with scale and offset rounded to float beforehand.
// Intrinsics are used for the scalar conversions as well, because C++ leaves
// out-of-range float conversions undefined while the rules define them.

#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

#include "zel/foundation/scale_offset.h"

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels {

static_assert(std::numeric_limits<char>::is_signed, "char must be the signed 8-bit sample type");

using Index = std::ptrdiff_t;

// Elements are read and written by memcpy: callers may hand buffers at any
// address, and a typed access through a misaligned pointer is undefined.
// The compiler turns these into plain moves.
template <class T>
inline T loadElement(const T* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void storeElement(T* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

inline int roundToInt(float x)
{
    return _mm_cvtss_si32(_mm_set_ss(x));
}

inline float roundToFloat(double x)
{
    return _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_set_sd(x)));
}

template <class D>
inline D saturate(int n)
{
    if constexpr (std::is_same_v<D, int>) {
        return n;
    } else {
        constexpr int lo = std::numeric_limits<D>::lowest();
        constexpr int hi = std::numeric_limits<D>::max();
        return static_cast<D>(n < lo ? lo : (n > hi ? hi : n));
    }
}

// Scale and offset of a scaled conversion, rounded to float once per call.
struct Affine
{
    double scale;
    double offset;

    explicit Affine(const ScaleOffset& so) : scale(roundToFloat(so.getScale())), offset(roundToFloat(so.getOffset())) {}

    float apply(double x) const { return roundToFloat(scale * x + offset); }
};

// Where the double sum s * x + o of the scaled rules is exact, so that its
// rounding to float is the one rounding of the exact value, which a float
// fused multiply-add gives directly. The product of two floats has at most
// 48 significant bits and o at most 24, and a double holds 53: the sum is
// exact when o is 0, when x is 0, or when the exponents of the product and
// of o differ by -4 to 28, which holds for |x| from low to high (bounds
// rounded inwards).
struct ExactSum
{
    bool usable = false; // scale finite and not 0, offset finite
    bool everyX = false; // offset 0: every x
    float low = 0;
    float high = 0;
    float scale = 0; // the affine's scale and offset, which hold float values
    float offset = 0;

    ExactSum() = default;
    explicit ExactSum(const Affine& a);
};

// Copy: the element moves unchanged; it is never computed with, so every
// bit pattern arrives as it was, signalling NaNs and NaN payloads included.
template <class T>
struct Copy
{
    T one(T x) const { return x; }
};

// Widening: y = D(x); exact except int to float, which rounds.
template <class S, class D>
struct Widen
{
    D one(S x) const { return static_cast<D>(x); }
};

// Saturating narrowing: integers widen to int, floats round to int; then
// the int saturates to the range of D.
template <class S, class D>
struct Narrow
{
    D one(S x) const
    {
        if constexpr (std::is_same_v<S, float>)
            return saturate<D>(roundToInt(x));
        else
            return saturate<D>(static_cast<int>(x));
    }
};

// What the scaled rules share: the affine, and where its fused form is exact,
// which is worked out only before a run of blocks that can use it.
struct Scaled
{
    explicit Scaled(const Affine& a) : affine(a) {}
    Affine affine;
    ExactSum exact;
    void prepareBlocks() { exact = ExactSum(affine); }
};

// Scaled to float: y = float(scale * x + offset).
template <class S>
struct ScaleToFloat : Scaled
{
    using Scaled::Scaled;
    float one(S x) const { return affine.apply(static_cast<double>(x)); }
};

// Scaled narrowing: the float of the scaled rule, rounded to int, saturated.
template <class S, class D>
struct ScaleNarrow : Scaled
{
    using Scaled::Scaled;
    D one(S x) const { return saturate<D>(roundToInt(affine.apply(static_cast<double>(x)))); }
};

}

#endif
