#ifndef ZEL_CONVERTERS_CONVERSION_KERNELS_H
#define ZEL_CONVERTERS_CONVERSION_KERNELS_H

// Element rules and bulk loops shared by the converter families.
//
// Every rule exists as a scalar function (`one`) and as blocks of 16
// elements in SSE2, AVX2 and AVX-512 (`block`, `blockAvx2`, `blockAvx512`;
// the widest the processor has runs, chosen once per process). All of them
// use the same instructions' semantics, so a value converts identically
// wherever it falls in a call and on whichever processor:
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
#include <immintrin.h>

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

// Where the double sum s * x + o of the scaled rules is exact, so that its
// rounding to float is the one rounding of the exact value, which a float
// fused multiply-add gives directly. The product of two floats has at most
// 48 significant bits and o at most 24, and a double holds 53: the sum is
// exact when o is 0, when x is 0, or when the exponents of the product and
// of o differ by -4 to 28, which holds for |x| from low to high (bounds
// rounded inwards).
struct ExactSum
{
    bool usable = false;  // scale finite and not 0, offset finite
    bool everyX = false;  // offset 0: every x
    float low = 0;
    float high = 0;
    float scale = 0;  // the affine's scale and offset, which hold float values
    float offset = 0;

    ExactSum() = default;
    explicit ExactSum(const Affine& a);
};

// ------------------------------------------------------------ 16-lane blocks

// A block of 16 elements is four SSE2 registers, two AVX2 registers or one
// AVX-512 register. The loops over the registers must unroll completely so
// that they stay registers.
#define ZEL_LANES _Pragma("GCC unroll 4")

namespace Sse2 {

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
        ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
    }
    return r;
}

inline Floats16 loadFloats(const float* p)
{
    Floats16 r;
    ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] = _mm_loadu_ps(p + 4 * k);
    return r;
}

inline Floats16 toFloats(const Ints16& x)
{
    Floats16 r;
    ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] = _mm_cvtepi32_ps(x.v[k]);
    return r;
}

inline Ints16 toInts(const Floats16& x)
{
    Ints16 r;
    ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] = _mm_cvtps_epi32(x.v[k]);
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
    ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] =
        affine4(_mm_cvtps_pd(x.v[k]), _mm_cvtps_pd(_mm_movehl_ps(x.v[k], x.v[k])), s, o);
    return r;
}

inline Floats16 applyAffine(const Ints16& x, const Affine& a)
{
    const __m128d s = _mm_set1_pd(a.scale), o = _mm_set1_pd(a.offset);
    Floats16 r;
    ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] = affine4(
        _mm_cvtepi32_pd(x.v[k]), _mm_cvtepi32_pd(_mm_shuffle_epi32(x.v[k], _MM_SHUFFLE(3, 2, 3, 2))), s, o);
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
        ZEL_LANES for (int k = 0; k < 4; ++k)
        {
            const __m128i nonNeg = _mm_andnot_si128(_mm_cmpgt_epi32(z, x.v[k]), x.v[k]);
            w[k] = _mm_sub_epi32(nonNeg, bias32);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(_mm_packs_epi32(w[0], w[1]), bias16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8),
                         _mm_xor_si128(_mm_packs_epi32(w[2], w[3]), bias16));
    } else {
        static_assert(std::is_same_v<D, int>);
        ZEL_LANES for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * k), x.v[k]);
    }
}

inline void storeFloats(float* p, const Floats16& x)
{
    ZEL_LANES for (int k = 0; k < 4; ++k) _mm_storeu_ps(p + 4 * k, x.v[k]);
}

template <class S>
inline auto load16(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return loadFloats(p);
    else
        return loadInts(p);
}

}

// The same blocks in AVX2, for processors that have it (see activeBlocks).
#define ZEL_AVX2 __attribute__((target("avx2")))

namespace Avx2 {

struct Ints16
{
    __m256i v[2];
};
struct Floats16
{
    __m256 v[2];
};

template <class S>
ZEL_AVX2 inline Ints16 loadInts(const S* p)
{
    Ints16 r;
    if constexpr (std::is_same_v<S, unsigned char> || std::is_same_v<S, char>) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8));
        if constexpr (std::is_same_v<S, char>) {
            r.v[0] = _mm256_cvtepi8_epi32(a);
            r.v[1] = _mm256_cvtepi8_epi32(b);
        } else {
            r.v[0] = _mm256_cvtepu8_epi32(a);
            r.v[1] = _mm256_cvtepu8_epi32(b);
        }
    } else if constexpr (std::is_same_v<S, unsigned short> || std::is_same_v<S, short>) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        if constexpr (std::is_same_v<S, short>) {
            r.v[0] = _mm256_cvtepi16_epi32(a);
            r.v[1] = _mm256_cvtepi16_epi32(b);
        } else {
            r.v[0] = _mm256_cvtepu16_epi32(a);
            r.v[1] = _mm256_cvtepu16_epi32(b);
        }
    } else {
        static_assert(std::is_same_v<S, int>);
        r.v[0] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        r.v[1] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8));
    }
    return r;
}

ZEL_AVX2 inline Floats16 loadFloats(const float* p)
{
    return {{_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8)}};
}

ZEL_AVX2 inline Floats16 toFloats(const Ints16& x)
{
    return {{_mm256_cvtepi32_ps(x.v[0]), _mm256_cvtepi32_ps(x.v[1])}};
}

ZEL_AVX2 inline Ints16 toInts(const Floats16& x)
{
    return {{_mm256_cvtps_epi32(x.v[0]), _mm256_cvtps_epi32(x.v[1])}};
}

ZEL_AVX2 inline __m256 affine8(__m256d lo, __m256d hi, __m256d s, __m256d o)
{
    lo = _mm256_add_pd(_mm256_mul_pd(lo, s), o);
    hi = _mm256_add_pd(_mm256_mul_pd(hi, s), o);
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi), 1);
}

ZEL_AVX2 inline Floats16 applyAffine(const Floats16& x, const Affine& a)
{
    const __m256d s = _mm256_set1_pd(a.scale), o = _mm256_set1_pd(a.offset);
    Floats16 r;
    ZEL_LANES for (int k = 0; k < 2; ++k) r.v[k] =
        affine8(_mm256_cvtps_pd(_mm256_castps256_ps128(x.v[k])),
                _mm256_cvtps_pd(_mm256_extractf128_ps(x.v[k], 1)), s, o);
    return r;
}

ZEL_AVX2 inline Floats16 applyAffine(const Ints16& x, const Affine& a)
{
    const __m256d s = _mm256_set1_pd(a.scale), o = _mm256_set1_pd(a.offset);
    Floats16 r;
    ZEL_LANES for (int k = 0; k < 2; ++k) r.v[k] =
        affine8(_mm256_cvtepi32_pd(_mm256_castsi256_si128(x.v[k])),
                _mm256_cvtepi32_pd(_mm256_extracti128_si256(x.v[k], 1)), s, o);
    return r;
}

// Stores 16 int lanes saturated to the range of D. The 256-bit packs work
// within 128-bit halves; a permutation puts the halves back in order.
template <class D>
ZEL_AVX2 inline void storeInts(D* p, const Ints16& x)
{
    if constexpr (std::is_same_v<D, int>) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x.v[0]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 8), x.v[1]);
    } else {
        // Signed pack for the signed targets and the 8-bit ones (nested
        // ranges), unsigned pack (which clamps to 0 to 65535) for unsigned short.
        const __m256i packed = std::is_same_v<D, unsigned short> ? _mm256_packus_epi32(x.v[0], x.v[1])
                                                                 : _mm256_packs_epi32(x.v[0], x.v[1]);
        const __m256i w = _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
        if constexpr (std::is_same_v<D, short> || std::is_same_v<D, unsigned short>) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), w);
        } else {
            const __m128i lo = _mm256_castsi256_si128(w), hi = _mm256_extracti128_si256(w, 1);
            const __m128i r = std::is_same_v<D, char> ? _mm_packs_epi16(lo, hi) : _mm_packus_epi16(lo, hi);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r);
        }
    }
}

ZEL_AVX2 inline void storeFloats(float* p, const Floats16& x)
{
    _mm256_storeu_ps(p, x.v[0]);
    _mm256_storeu_ps(p + 8, x.v[1]);
}

template <class S>
ZEL_AVX2 inline auto load16(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return loadFloats(p);
    else
        return loadInts(p);
}

}

// The same blocks in AVX-512 (foundation instructions only): one register
// holds a block.
#define ZEL_AVX512 __attribute__((target("avx512f")))

namespace Avx512 {

// All lanes (16 ints or floats, 8 doubles); the masked forms of the moves and
// conversions state every lane, where the plain forms leave the compiler guessing.
constexpr __mmask16 all = 0xFFFF;
constexpr __mmask8 all8 = 0xFF;

struct Ints16
{
    __m512i v;
};
struct Floats16
{
    __m512 v;
};

template <class S>
ZEL_AVX512 inline Ints16 loadInts(const S* p)
{
    if constexpr (std::is_same_v<S, unsigned char>)
        return {_mm512_maskz_cvtepu8_epi32(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
    else if constexpr (std::is_same_v<S, char>)
        return {_mm512_maskz_cvtepi8_epi32(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
    else if constexpr (std::is_same_v<S, unsigned short>)
        return {_mm512_maskz_cvtepu16_epi32(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)))};
    else if constexpr (std::is_same_v<S, short>)
        return {_mm512_maskz_cvtepi16_epi32(all, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)))};
    else {
        static_assert(std::is_same_v<S, int>);
        return {_mm512_loadu_si512(p)};
    }
}

ZEL_AVX512 inline Floats16 loadFloats(const float* p)
{
    return {_mm512_loadu_ps(p)};
}

ZEL_AVX512 inline Floats16 toFloats(const Ints16& x)
{
    return {_mm512_maskz_cvtepi32_ps(all, x.v)};
}

ZEL_AVX512 inline Ints16 toInts(const Floats16& x)
{
    return {_mm512_maskz_cvtps_epi32(all, x.v)};
}

ZEL_AVX512 inline Floats16 affine16(__m512d lo, __m512d hi, const Affine& a)
{
    const __m512d s = _mm512_set1_pd(a.scale), o = _mm512_set1_pd(a.offset);
    lo = _mm512_add_pd(_mm512_mul_pd(lo, s), o);
    hi = _mm512_add_pd(_mm512_mul_pd(hi, s), o);
    const __m512d both = _mm512_maskz_insertf64x4(
        all8, _mm512_castpd256_pd512(_mm256_castps_pd(_mm512_maskz_cvtpd_ps(all8, lo))),
        _mm256_castps_pd(_mm512_maskz_cvtpd_ps(all8, hi)), 1);
    return {_mm512_castpd_ps(both)};
}

ZEL_AVX512 inline Floats16 applyAffine(const Floats16& x, const Affine& a)
{
    const __m256 lo = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(all8, _mm512_castps_pd(x.v), 0));
    const __m256 hi = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(all8, _mm512_castps_pd(x.v), 1));
    return affine16(_mm512_maskz_cvtps_pd(all8, lo), _mm512_maskz_cvtps_pd(all8, hi), a);
}

ZEL_AVX512 inline Floats16 applyAffine(const Ints16& x, const Affine& a)
{
    return affine16(_mm512_maskz_cvtepi32_pd(all8, _mm512_maskz_extracti64x4_epi64(all8, x.v, 0)),
                    _mm512_maskz_cvtepi32_pd(all8, _mm512_maskz_extracti64x4_epi64(all8, x.v, 1)), a);
}

// The scaled rule by fused multiply-add, when every lane's sum is exact (see
// ExactSum); false when some lane needs the double arithmetic.
ZEL_AVX512 inline bool tryFused(const Floats16& x, const ExactSum& e, Floats16& out)
{
    if (!e.usable)
        return false;
    if (!e.everyX) {
        const __m512 ax = _mm512_abs_ps(x.v);
        const __mmask16 inRange = _mm512_cmp_ps_mask(ax, _mm512_set1_ps(e.low), _CMP_GE_OQ) &
                                  _mm512_cmp_ps_mask(ax, _mm512_set1_ps(e.high), _CMP_LE_OQ);
        const __mmask16 zero = _mm512_cmp_ps_mask(ax, _mm512_setzero_ps(), _CMP_EQ_OQ);
        if (!_mm512_kortestc(inRange, zero))  // not all lanes in range or 0
            return false;
    }
    out.v = _mm512_fmadd_ps(x.v, _mm512_set1_ps(e.scale), _mm512_set1_ps(e.offset));
    return true;
}

ZEL_AVX512 inline bool fused(const Floats16& x, const ExactSum& e, Floats16& out)
{
    return tryFused(x, e, out);
}

// For 8- and 16-bit integers, which are exact as floats.
ZEL_AVX512 inline bool fused(const Ints16& x, const ExactSum& e, Floats16& out)
{
    return e.usable && tryFused(toFloats(x), e, out);
}

// Stores 16 int lanes saturated to the range of D; the unsigned narrowings
// treat their input as unsigned, so negative lanes are set to 0 first.
template <class D>
ZEL_AVX512 inline void storeInts(D* p, const Ints16& x)
{
    const __m512i nonNeg = _mm512_maskz_max_epi32(all, x.v, _mm512_setzero_si512());
    if constexpr (std::is_same_v<D, int>)
        _mm512_storeu_si512(p, x.v);
    else if constexpr (std::is_same_v<D, short>)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_maskz_cvtsepi32_epi16(all, x.v));
    else if constexpr (std::is_same_v<D, unsigned short>)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_maskz_cvtusepi32_epi16(all, nonNeg));
    else if constexpr (std::is_same_v<D, char>)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_maskz_cvtsepi32_epi8(all, x.v));
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm512_maskz_cvtusepi32_epi8(all, nonNeg));
}

ZEL_AVX512 inline void storeFloats(float* p, const Floats16& x)
{
    _mm512_storeu_ps(p, x.v);
}

template <class S>
ZEL_AVX512 inline auto load16(const S* p)
{
    if constexpr (std::is_same_v<S, float>)
        return loadFloats(p);
    else
        return loadInts(p);
}

}

// The widest blocks the processor (and operating system) supports are chosen
// once; tests switch to the narrower ones to run every kind.
enum class Blocks
{
    Sse2,
    Avx2,
    Avx512
};

Blocks bestBlocks();
Blocks& activeBlocks();

// ------------------------------------------------------------------ the rules

// Widening: y = D(x); exact except int to float, which rounds.
template <class S, class D>
struct Widen
{
    void prepareBlocks() {}
    D one(S x) const { return static_cast<D>(x); }
    void block(const S* s, D* d) const
    {
        using namespace Sse2;
        if constexpr (std::is_same_v<D, float>)
            storeFloats(d, toFloats(loadInts(s)));
        else
            storeInts(d, loadInts(s));
    }
    ZEL_AVX2 void blockAvx2(const S* s, D* d) const
    {
        using namespace Avx2;
        if constexpr (std::is_same_v<D, float>)
            storeFloats(d, toFloats(loadInts(s)));
        else
            storeInts(d, loadInts(s));
    }
    ZEL_AVX512 void blockAvx512(const S* s, D* d) const
    {
        using namespace Avx512;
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
    void prepareBlocks() {}
    D one(S x) const
    {
        if constexpr (std::is_same_v<S, float>)
            return saturate<D>(roundToInt(x));
        else
            return saturate<D>(static_cast<int>(x));
    }
    void block(const S* s, D* d) const
    {
        using namespace Sse2;
        if constexpr (std::is_same_v<S, float>)
            storeInts(d, toInts(loadFloats(s)));
        else
            storeInts(d, loadInts(s));
    }
    ZEL_AVX2 void blockAvx2(const S* s, D* d) const
    {
        using namespace Avx2;
        if constexpr (std::is_same_v<S, float>)
            storeInts(d, toInts(loadFloats(s)));
        else
            storeInts(d, loadInts(s));
    }
    ZEL_AVX512 void blockAvx512(const S* s, D* d) const
    {
        using namespace Avx512;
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
    explicit ScaleToFloat(const Affine& affine) : a(affine) {}
    Affine a;
    ExactSum exact;  // set by prepareBlocks
    void prepareBlocks() { exact = ExactSum(a); }
    float one(S x) const { return a.apply(static_cast<double>(x)); }
    void block(const S* s, float* d) const { Sse2::storeFloats(d, Sse2::applyAffine(Sse2::load16(s), a)); }
    ZEL_AVX2 void blockAvx2(const S* s, float* d) const
    {
        Avx2::storeFloats(d, Avx2::applyAffine(Avx2::load16(s), a));
    }
    ZEL_AVX512 void blockAvx512(const S* s, float* d) const
    {
        using namespace Avx512;
        const auto x = load16(s);
        Floats16 y;
        bool done = false;
        if constexpr (!std::is_same_v<S, int>)  // int is not exact as a float
            done = fused(x, exact, y);
        if (!done)
            y = applyAffine(x, a);
        storeFloats(d, y);
    }
};

// Scaled narrowing: the float of the scaled rule, rounded to int, saturated.
template <class S, class D>
struct ScaleNarrow
{
    explicit ScaleNarrow(const Affine& affine) : a(affine) {}
    Affine a;
    ExactSum exact;  // set by prepareBlocks
    void prepareBlocks() { exact = ExactSum(a); }
    D one(S x) const { return saturate<D>(roundToInt(a.apply(static_cast<double>(x)))); }
    void block(const S* s, D* d) const
    {
        Sse2::storeInts(d, Sse2::toInts(Sse2::applyAffine(Sse2::load16(s), a)));
    }
    ZEL_AVX2 void blockAvx2(const S* s, D* d) const
    {
        Avx2::storeInts(d, Avx2::toInts(Avx2::applyAffine(Avx2::load16(s), a)));
    }
    ZEL_AVX512 void blockAvx512(const S* s, D* d) const
    {
        using namespace Avx512;
        const auto x = load16(s);
        Floats16 y;
        bool done = false;
        if constexpr (!std::is_same_v<S, int>)  // int is not exact as a float
            done = fused(x, exact, y);
        if (!done)
            y = applyAffine(x, a);
        storeInts(d, toInts(y));
    }
};

// ------------------------------------------------------------------ the loops

// Long conversions are bound by memory; asking for the source 1 KiB ahead
// keeps the loads flowing while the blocks compute. A prefetch never
// faults, also past the end of the source.
template <class S>
inline void prefetchAhead(const S* s)
{
    _mm_prefetch(reinterpret_cast<const char*>(s) + 1024, _MM_HINT_T0);
}

template <class S, class D, class Rule>
void convertRunSse2(const Rule& shared, const S* s, D* d, Index n)
{
    // A local copy, which the stores through d cannot alias, keeps the
    // parameters in registers.
    const Rule rule = shared;
    Index i = 0;
    for (; n - i >= 16; i += 16) {
        prefetchAhead(s + i);
        rule.block(s + i, d + i);
    }
    for (; i < n; ++i)
        d[i] = rule.one(s[i]);
}

template <class S, class D, class Rule>
ZEL_AVX2 void convertRunAvx2(const Rule& shared, const S* s, D* d, Index n)
{
    const Rule rule = shared;
    Index i = 0;
    for (; n - i >= 16; i += 16) {
        prefetchAhead(s + i);
        rule.blockAvx2(s + i, d + i);
    }
    for (; i < n; ++i)
        d[i] = rule.one(s[i]);
}

template <class S, class D, class Rule>
ZEL_AVX512 void convertRunAvx512(const Rule& shared, const S* s, D* d, Index n)
{
    Rule rule = shared;
    if (n >= 16)
        rule.prepareBlocks();
    Index i = 0;
    for (; n - i >= 16; i += 16) {
        prefetchAhead(s + i);
        rule.blockAvx512(s + i, d + i);
    }
    for (; i < n; ++i)
        d[i] = rule.one(s[i]);
}

// Blocks of 16, then the remaining elements one by one; the kind of blocks
// is chosen once per call.
template <class S, class D, class Rule>
inline void convertRun(const Rule& rule, const S* s, D* d, Index n)
{
    switch (activeBlocks()) {
    case Blocks::Avx512:
        convertRunAvx512(rule, s, d, n);
        break;
    case Blocks::Avx2:
        convertRunAvx2(rule, s, d, n);
        break;
    default:
        convertRunSse2(rule, s, d, n);
    }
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

}

#undef ZEL_LANES
#undef ZEL_AVX2
#undef ZEL_AVX512

#endif
