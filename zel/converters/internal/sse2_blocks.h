#ifndef ZEL_CONVERTERS_INTERNAL_SSE2_BLOCKS_H
#define ZEL_CONVERTERS_INTERNAL_SSE2_BLOCKS_H

// Blocks of 16 elements in SSE2, which every x86-64 processor has: four
// registers a block. The rules' blocks and the run loop over them come from
// rule_blocks.inc, included at the end.

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

#include "zel/converters/internal/scalar_rules.h"

// The loops over the registers of a block must unroll completely so that
// they stay registers.
#define ZEL_LANES _Pragma("GCC unroll 4")

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels::Sse2 {

struct Ints16
{
    __m128i v[4];
};
struct Floats16
{
    __m128 v[4];
};

// The eight 16-bit lanes of x as two registers of 32-bit lanes, sign- or
// zero-extended.
template <bool Signed>
inline void widen16(__m128i x, __m128i* out)
{
    if constexpr (Signed) {
        out[0] = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
        out[1] = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
    } else {
        out[0] = _mm_unpacklo_epi16(x, _mm_setzero_si128());
        out[1] = _mm_unpackhi_epi16(x, _mm_setzero_si128());
    }
}

template <class S>
inline Ints16 loadInts(const S* p)
{
    constexpr bool isSigned = std::is_signed_v<S>;
    Ints16 r;
    if constexpr (sizeof(S) == 1) {
        // Bytes to 16 bits first: signed ones shifted down from the high half.
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if constexpr (isSigned) {
            widen16<true>(_mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8), r.v);
            widen16<true>(_mm_srai_epi16(_mm_unpackhi_epi8(b, b), 8), r.v + 2);
        } else {
            widen16<false>(_mm_unpacklo_epi8(b, _mm_setzero_si128()), r.v);
            widen16<false>(_mm_unpackhi_epi8(b, _mm_setzero_si128()), r.v + 2);
        }
    } else if constexpr (sizeof(S) == 2) {
        widen16<isSigned>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), r.v);
        widen16<isSigned>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), r.v + 2);
    } else {
        static_assert(std::is_same_v<S, int>);
        ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * k));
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
    ZEL_LANES for (int k = 0; k < 4; ++k) r.v[k] =
        affine4(_mm_cvtepi32_pd(x.v[k]), _mm_cvtepi32_pd(_mm_shuffle_epi32(x.v[k], _MM_SHUFFLE(3, 2, 3, 2))), s, o);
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 8), _mm_xor_si128(_mm_packs_epi32(w[2], w[3]), bias16));
    } else {
        static_assert(std::is_same_v<D, int>);
        ZEL_LANES for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * k), x.v[k]);
    }
}

inline void storeFloats(float* p, const Floats16& x)
{
    ZEL_LANES for (int k = 0; k < 4; ++k) _mm_storeu_ps(p + 4 * k, x.v[k]);
}

// The scaled rules compute in double only: SSE2 has no fused multiply-add.
constexpr bool fusedBlocks = false;

#define ZEL_BLOCKS
#include "zel/converters/internal/rule_blocks.inc"
#undef ZEL_BLOCKS

}

#undef ZEL_LANES

#endif
