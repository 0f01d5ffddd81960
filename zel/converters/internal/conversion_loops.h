#ifndef ZEL_CONVERTERS_INTERNAL_CONVERSION_LOOPS_H
#define ZEL_CONVERTERS_INTERNAL_CONVERSION_LOOPS_H

// The three operations of a converter over one element rule (scalar_rules.h):
// a single value, a strided run and a contiguous run. Contiguous runs go in
// blocks of 16 elements in the widest instruction set the processor has,
// chosen once per process; copies move as one block of bytes.
//
// Buffers may lie at any address: blocks load and store unaligned, single
// elements by memcpy.

#include <cstring>

#include "zel/converters/internal/avx2_blocks.h"
#include "zel/converters/internal/avx512_blocks.h"
#include "zel/converters/internal/scalar_rules.h"
#include "zel/converters/internal/sse2_blocks.h"

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels {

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

// n elements from s to d; the kind of blocks is chosen once per call.
template <class S, class D, class Rule>
inline void convertRun(const Rule& rule, const S* s, D* d, Index n)
{
    switch (activeBlocks()) {
    case Blocks::Avx512: Avx512::convertRun(rule, s, d, n); break;
    case Blocks::Avx2: Avx2::convertRun(rule, s, d, n); break;
    default: Sse2::convertRun(rule, s, d, n);
    }
}

template <class T>
inline void convertRun(const Copy<T>&, const T* s, T* d, Index n)
{
    std::memcpy(d, s, std::size_t(n) * sizeof(T));
}

template <class S, class D, class Rule>
inline void single(const Rule& rule, const void* src, void* dst)
{
    storeElement(static_cast<D*>(dst), rule.one(loadElement(static_cast<const S*>(src))));
}

template <class S, class D, class Rule>
inline void contiguous(const Rule& rule, const void* src, int srcIndex, void* dst, int dstIndex, int count)
{
    if (count <= 0) return;
    convertRun(rule, static_cast<const S*>(src) + srcIndex, static_cast<D*>(dst) + dstIndex, count);
}

// Unit strides run as a contiguous run; a source stride of 0 into
// consecutive elements converts the one source element once and fills.
template <class S, class D, class Rule>
inline void strided(const Rule& rule, const void* src, int srcIndex, int srcStride, void* dst, int dstIndex,
                    int dstStride, int count)
{
    if (count <= 0) return;
    const S* s = static_cast<const S*>(src) + srcIndex;
    D* d = static_cast<D*>(dst) + dstIndex;
    if (srcStride == 1 && dstStride == 1) {
        convertRun(rule, s, d, count);
        return;
    }
    if (srcStride == 0 && dstStride == 1) {
        const D v = rule.one(loadElement(s));
        for (Index i = 0; i < count; ++i) storeElement(d + i, v);
        return;
    }
    const Index ss = srcStride, ds = dstStride;
    for (Index i = 0; i < count; ++i) storeElement(d + i * ds, rule.one(loadElement(s + i * ss)));
}

}

#endif
