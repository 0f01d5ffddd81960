#include "zel/converters/internal/bit_loops.h"

#include <cstddef>
#include <cstring>

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels {

namespace {

using Index = std::ptrdiff_t;
using Byte = unsigned char;

inline unsigned getBit(const Byte* s, Index p)
{
    return (s[p >> 3] >> (p & 7)) & 1u;
}

inline void setBit(Byte* d, Index p, unsigned bit)
{
    const unsigned shift = unsigned(p & 7);
    d[p >> 3] = Byte((d[p >> 3] & ~(1u << shift)) | (bit << shift));
}

// The eight bits from position p on. The second byte is read only when the
// bits straddle two bytes, so nothing past the last source bit is touched.
inline Byte getByte(const Byte* s, Index p)
{
    const unsigned r = unsigned(p & 7);
    const Byte* b = s + (p >> 3);
    return r == 0 ? b[0] : Byte((b[0] >> r) | (b[1] << (8 - r)));
}

// Copies n bits from source position sp to destination position dp: single
// bits up to a destination byte boundary, then whole destination bytes, then
// the remaining bits.
void copyRun(const Byte* s, Index sp, Byte* d, Index dp, Index n)
{
    for (; n > 0 && (dp & 7) != 0; --n) setBit(d, dp++, getBit(s, sp++));
    const Index bytes = n >> 3;
    Byte* out = d + (dp >> 3);
    if ((sp & 7) == 0) {
        std::memcpy(out, s + (sp >> 3), std::size_t(bytes));
    } else {
        for (Index k = 0; k < bytes; ++k) out[k] = getByte(s, sp + 8 * k);
    }
    sp += 8 * bytes;
    dp += 8 * bytes;
    n -= 8 * bytes;
    for (; n > 0; --n) setBit(d, dp++, getBit(s, sp++));
}

// Sets n bits from position dp on to bit.
void fillRun(unsigned bit, Byte* d, Index dp, Index n)
{
    for (; n > 0 && (dp & 7) != 0; --n) setBit(d, dp++, bit);
    const Index bytes = n >> 3;
    std::memset(d + (dp >> 3), bit ? 0xFF : 0x00, std::size_t(bytes));
    dp += 8 * bytes;
    n -= 8 * bytes;
    for (; n > 0; --n) setBit(d, dp++, bit);
}

}

void copyBit(const void* src, void* dst)
{
    setBit(static_cast<Byte*>(dst), 0, getBit(static_cast<const Byte*>(src), 0));
}

void copyBits(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride, int count)
{
    if (count <= 0) return;
    const Byte* s = static_cast<const Byte*>(src);
    Byte* d = static_cast<Byte*>(dst);
    if (srcStride == 1 && dstStride == 1) {
        copyRun(s, srcIndex, d, dstIndex, count);
    } else if (srcStride == 0 && dstStride == 1) {
        fillRun(getBit(s, srcIndex), d, dstIndex, count);
    } else {
        for (Index i = 0; i < count; ++i)
            setBit(d, Index(dstIndex) + i * dstStride, getBit(s, Index(srcIndex) + i * srcStride));
    }
}

}
