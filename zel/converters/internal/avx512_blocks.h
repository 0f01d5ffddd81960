#ifndef ZEL_CONVERTERS_INTERNAL_AVX512_BLOCKS_H
#define ZEL_CONVERTERS_INTERNAL_AVX512_BLOCKS_H

// Blocks of 16 elements in AVX-512 (foundation instructions only): one
// register a block. The rules' blocks and the run loop over them come from
// rule_blocks.inc, included at the end.

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "zel/converters/internal/scalar_rules.h"

#define ZEL_AVX512 __attribute__((target("avx512f")))

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels::Avx512 {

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
    const __m512d both =
        _mm512_maskz_insertf64x4(all8, _mm512_castpd256_pd512(_mm256_castps_pd(_mm512_maskz_cvtpd_ps(all8, lo))),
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

// The scaled rule by fused multiply-add, when every lane's sum is exact (see
// ExactSum); false when some lane needs the double arithmetic.
constexpr bool fusedBlocks = true;

ZEL_AVX512 inline bool fused(const Floats16& x, const ExactSum& e, Floats16& out)
{
    if (!e.usable) return false;
    if (!e.everyX) {
        const __m512 ax = _mm512_abs_ps(x.v);
        const __mmask16 inRange = _mm512_cmp_ps_mask(ax, _mm512_set1_ps(e.low), _CMP_GE_OQ) &
                                  _mm512_cmp_ps_mask(ax, _mm512_set1_ps(e.high), _CMP_LE_OQ);
        const __mmask16 zero = _mm512_cmp_ps_mask(ax, _mm512_setzero_ps(), _CMP_EQ_OQ);
        if (!_mm512_kortestc(inRange, zero)) // not all lanes in range or 0
            return false;
    }
    out.v = _mm512_fmadd_ps(x.v, _mm512_set1_ps(e.scale), _mm512_set1_ps(e.offset));
    return true;
}

// For 8- and 16-bit integers, which are exact as floats.
ZEL_AVX512 inline bool fused(const Ints16& x, const ExactSum& e, Floats16& out)
{
    return e.usable && fused(toFloats(x), e, out);
}

#define ZEL_BLOCKS ZEL_AVX512
#include "zel/converters/internal/rule_blocks.inc"
#undef ZEL_BLOCKS

}

#undef ZEL_AVX512

#endif
