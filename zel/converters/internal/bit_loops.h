#ifndef ZEL_CONVERTERS_INTERNAL_BIT_LOOPS_H
#define ZEL_CONVERTERS_INTERNAL_BIT_LOOPS_H

// The three operations of a converter for 1-bit samples (Int1), packed eight
// to a byte: bit position p is bit p % 8 of byte p / 8, bit 0 the least
// significant. Positions, strides and counts count bits; every other bit of
// a destination byte keeps its value.

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels {

// The rule of the bit copy: every bit arrives unchanged.
struct CopyBits
{};

// Bit 0 of the byte at src into bit 0 of the byte at dst.
void copyBit(const void* src, void* dst);
// Unit strides go by whole destination bytes; a source stride of 0 into
// consecutive bits reads the source bit once and fills.
void copyBits(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride, int count);

template <class S, class D>
inline void single(const CopyBits&, const void* src, void* dst)
{
    copyBit(src, dst);
}

template <class S, class D>
inline void contiguous(const CopyBits&, const void* src, int srcIndex, void* dst, int dstIndex, int count)
{
    copyBits(src, srcIndex, 1, dst, dstIndex, 1, count);
}

template <class S, class D>
inline void strided(const CopyBits&, const void* src, int srcIndex, int srcStride, void* dst, int dstIndex,
                    int dstStride, int count)
{
    copyBits(src, srcIndex, srcStride, dst, dstIndex, dstStride, count);
}

}

#endif
