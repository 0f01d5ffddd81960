#ifndef ZEL_CONVERTERS_INTERNAL_AVX2_BLOCKS_H
#define ZEL_CONVERTERS_INTERNAL_AVX2_BLOCKS_H

// Blocks of 16 elements in AVX2, for processors that have it: two registers
// a block. The rules' blocks and the run loop over them come from
// rule_blocks.inc, included at the end.

#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "zel/converters/internal/scalar_rules.h"

#define ZEL_AVX2 __attribute__((target("avx2")))
#define ZEL_LANES _Pragma("GCC unroll 2")

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels::Avx2 {

struct Ints16
{
    __m256i v[2];
};
struct Floats16
{
    __m256 v[2];
};

// Eight samples of S at the low end of x as 32-bit lanes, sign- or
// zero-extended.
template <class S>
ZEL_AVX2 inline __m256i widen8(__m128i x)
{
    if constexpr (std::is_same_v<S, unsigned char>)
        return _mm256_cvtepu8_epi32(x);
    else if constexpr (std::is_same_v<S, char>)
        return _mm256_cvtepi8_epi32(x);
    else if constexpr (std::is_same_v<S, unsigned short>)
        return _mm256_cvtepu16_epi32(x);
    else
        return _mm256_cvtepi16_epi32(x);
}

template <class S>
ZEL_AVX2 inline Ints16 loadInts(const S* p)
{
    if constexpr (sizeof(S) == 1) {
        return {{widen8<S>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))),
                 widen8<S>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8)))}};
    } else if constexpr (sizeof(S) == 2) {
        return {{widen8<S>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                 widen8<S>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)))}};
    } else {
        static_assert(std::is_same_v<S, int>);
        return {{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8))}};
    }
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
    ZEL_LANES for (int k = 0; k < 2; ++k) r.v[k] = affine8(_mm256_cvtps_pd(_mm256_castps256_ps128(x.v[k])),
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

// The scaled rules compute in double only: fused multiply-add is a separate
// extension, not part of AVX2.
constexpr bool fusedBlocks = false;

#define ZEL_BLOCKS ZEL_AVX2
#include "zel/converters/internal/rule_blocks.inc"
#undef ZEL_BLOCKS

}

#undef ZEL_LANES
#undef ZEL_AVX2

#endif
