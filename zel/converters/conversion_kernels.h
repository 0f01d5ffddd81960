#ifndef ZEL_CONVERTERS_CONVERSION_KERNELS_H
#define ZEL_CONVERTERS_CONVERSION_KERNELS_H

// Element rules and bulk loops shared by the converter families.
//
// Every rule exists twice: as a scalar function (`one`) and as an SSE2 block
// of 16 elements (`block`). Both use the same instructions' semantics, so a
// value converts identically wherever it falls in a call:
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
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "zel/foundation/scale_offset.h"

namespace Kova::Tirsel::Zel::Converters::Kernels {

static_assert(std::numeric_limits<char>::is_signed, "char must be the signed 8-bit sample type");

using Index = std::ptrdiff_t;

// ---------------------------------------------------------------- scalar rules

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

    explicit Affine(const ScaleOffset& so)
        : scale(roundToFloat(so.getScale())), offset(roundToFloat(so.getOffset()))
    {
    }

    float apply(double x) const { return roundToFloat(scale * x + offset); }
};

// ------------------------------------------------------------ 16-lane blocks

struct Ints16
{
    __m128i v[4];
};
struct Floats16
{
    __m128 v[4];
};

template <class S>
inline Ints16 loadInts(const S* p)
{
    Ints16 r;
    const __m128i z = _mm_setzero_si128();
    if constexpr (std::is_same_v<S, unsigned char>) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = _mm_unpacklo_epi8(b, z), hi = _mm_unpackhi_epi8(b, z);
        r.v[0] = _mm_unpacklo_epi16(lo, z);
        r.v[1] = _mm_unpackhi_epi16(lo, z);
        r.v[2] = _mm_unpacklo_epi16(hi, z);
        r.v[3] = _mm_unpackhi_epi16(hi, z);
    } else if constexpr (std::is_same_v<S, char>) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8);
        const __m128i hi = _mm_srai_epi16(_mm_unpackhi_epi8(b, b), 8);
        r.v[0] = _mm_srai_epi32(_mm_unpacklo_epi16(lo, lo), 16);
        r.v[1] = _mm_srai_epi32(_mm_unpackhi_epi16(lo, lo), 16);
        r.v[2] = _mm_srai_epi32(_mm_unpacklo_epi16(hi, hi), 16);
        r.v[3] = _mm_srai_epi32(_mm_unpackhi_epi16(hi, hi), 16);
    } else if constexpr (std::is_same_v<S, unsigned short>) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        r.v[0] = _mm_unpacklo_epi16(a, z);
        r.v[1] = _mm_unpackhi_epi16(a, z);
        r.v[2] = _mm_unpacklo_epi16(b, z);
        r.v[3] = _mm_unpackhi_epi16(b, z);
    } else if constexpr (std::is_same_v<S, short>) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        r.v[0] = _mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16);
        r.v[1] = _mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16);
        r.v[2] = _mm_srai_epi32(_mm_unpacklo_epi16(b, b), 16);
        r.v[3] = _mm_srai_epi32(_mm_unpackhi_epi16(b, b), 16);
    } else {
        static_assert(std::is_same_v<S, int>);
        for (int k = 0; k < 4; ++k)
            r.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
    }
    return r;
}

inline Floats16 loadFloats(const float* p)
{
    Floats16 r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = _mm_loadu_ps(p + 4 * k);
    return r;
}

inline Floats16 toFloats(const Ints16& x)
{
    Floats16 r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = _mm_cvtepi32_ps(x.v[k]);
    return r;
}

inline Ints16 toInts(const Floats16& x)
{
    Ints16 r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = _mm_cvtps_epi32(x.v[k]);
    return r;
}

inline __m128 affine4(__m128d lo, __m128d hi, __m128d s, __m128d o)
{
    lo = _mm_add_pd(_mm_mul_pd(lo, s), o);
    hi = _mm_add_pd(_mm_mul_pd(hi, s), o);
    return _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
}

inline Floats16 applyAffine(const Floats16& x, const Affine& a)
{
    const __m128d s = _mm_set1_pd(a.scale), o = _mm_set1_pd(a.offset);
    Floats16 r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = affine4(_mm_cvtps_pd(x.v[k]), _mm_cvtps_pd(_mm_movehl_ps(x.v[k], x.v[k])), s, o);
    return r;
}

inline Floats16 applyAffine(const Ints16& x, const Affine& a)
{
    const __m128d s = _mm_set1_pd(a.scale), o = _mm_set1_pd(a.offset);
    Floats16 r;
    for (int k = 0; k < 4; ++k)
        r.v[k] = affine4(_mm_cvtepi32_pd(x.v[k]),
                         _mm_cvtepi32_pd(_mm_shuffle_epi32(x.v[k], _MM_SHUFFLE(3, 2, 3, 2))), s, o);
    return r;
}

// Stores 16 int lanes saturated to the range of D.
template <class D>
inline void storeInts(D* p, const Ints16& x)
{
    if constexpr (std::is_same_v<D, unsigned char> || std::is_same_v<D, char>) {
        // Saturating to 16 bits first and then to 8 bits equals saturating to
        // 8 bits directly, since the ranges are nested.
        const __m128i a = _mm_packs_epi32(x.v[0], x.v[1]);
        const __m128i b = _mm_packs_epi32(x.v[2], x.v[3]);
        const __m128i r = std::is_same_v<D, char> ? _mm_packs_epi16(a, b) : _mm_packus_epi16(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r);
    } else if constexpr (std::is_same_v<D, short>) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(x.v[0], x.v[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_packs_epi32(x.v[2], x.v[3]));
    } else if constexpr (std::is_same_v<D, unsigned short>) {
        // SSE2 has no unsigned 32-to-16 pack: clamp below at 0, move the range
        // down by 32768 for the signed pack (which clamps above), move it back.
        const __m128i z = _mm_setzero_si128();
        const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
        __m128i w[4];
        for (int k = 0; k < 4; ++k) {
            const __m128i nonNeg = _mm_andnot_si128(_mm_cmpgt_epi32(z, x.v[k]), x.v[k]);
            w[k] = _mm_sub_epi32(nonNeg, bias32);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(_mm_packs_epi32(w[0], w[1]), bias16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8),
                         _mm_xor_si128(_mm_packs_epi32(w[2], w[3]), bias16));
    } else {
        static_assert(std::is_same_v<D, int>);
        for (int k = 0; k < 4; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * k), x.v[k]);
    }
}

inline void storeFloats(float* p, const Floats16& x)
{
    for (int k = 0; k < 4; ++k)
        _mm_storeu_ps(p + 4 * k, x.v[k]);
}

template <class S>
inline auto load16(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return loadFloats(p);
    else
        return loadInts(p);
}

// ------------------------------------------------------------------ the rules

// Widening: y = D(x); exact except int to float, which rounds.
template <class S, class D>
struct Widen
{
    D one(S x) const { return static_cast<D>(x); }
    void block(const S* s, D* d) const
    {
        if constexpr (std::is_same_v<D, float>)
            storeFloats(d, toFloats(loadInts(s)));
        else
            storeInts(d, loadInts(s));
    }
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
    void block(const S* s, D* d) const
    {
        if constexpr (std::is_same_v<S, float>)
            storeInts(d, toInts(loadFloats(s)));
        else
            storeInts(d, loadInts(s));
    }
};

// Scaled to float: y = float(scale * x + offset).
template <class S>
struct ScaleToFloat
{
    Affine a;
    float one(S x) const { return a.apply(static_cast<double>(x)); }
    void block(const S* s, float* d) const { storeFloats(d, applyAffine(load16(s), a)); }
};

// Scaled narrowing: the float of the scaled rule, rounded to int, saturated.
template <class S, class D>
struct ScaleNarrow
{
    Affine a;
    D one(S x) const { return saturate<D>(roundToInt(a.apply(static_cast<double>(x)))); }
    void block(const S* s, D* d) const { storeInts(d, toInts(applyAffine(load16(s), a))); }
};

// ------------------------------------------------------------------ the loops

template <class S, class D, class Rule>
inline void convertRun(const Rule& rule, const S* s, D* d, Index n)
{
    Index i = 0;
    for (; n - i >= 16; i += 16)
        rule.block(s + i, d + i);
    for (; i < n; ++i)
        d[i] = rule.one(s[i]);
}

template <class S, class D, class Rule>
inline void contiguous(const Rule& rule, const void* src, int srcIndex, void* dst, int dstIndex, int count)
{
    if (count <= 0)
        return;
    convertRun(rule, static_cast<const S*>(src) + srcIndex, static_cast<D*>(dst) + dstIndex, count);
}

template <class S, class D, class Rule>
inline void strided(const Rule& rule, const void* src, int srcIndex, int srcStride, void* dst, int dstIndex,
                    int dstStride, int count)
{
    if (count <= 0)
        return;
    const S* s = static_cast<const S*>(src) + srcIndex;
    D* d = static_cast<D*>(dst) + dstIndex;
    if (srcStride == 1 && dstStride == 1) {
        convertRun(rule, s, d, count);
        return;
    }
    const Index ss = srcStride, ds = dstStride;
    for (Index i = 0; i < count; ++i)
        d[i * ds] = rule.one(s[i * ss]);
}

template <class S, class D, class Rule>
inline void single(const Rule& rule, const void* src, void* dst)
{
    *static_cast<D*>(dst) = rule.one(*static_cast<const S*>(src));
}

}  // namespace Kova::Tirsel::Zel::Converters::Kernels

#endif
