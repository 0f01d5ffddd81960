#include "zel/converters/internal/converter_families.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "zel/foundation/geometry/int1.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

using Bytes = std::vector<unsigned char>;

bool bitAt(const Bytes& b, long p)
{
    return (b[p / 8] >> (p % 8)) & 1;
}
void setBitAt(Bytes& b, long p, bool v)
{
    b[p / 8] = static_cast<unsigned char>(v ? b[p / 8] | (1 << (p % 8)) : b[p / 8] & ~(1 << (p % 8)));
}

TEST(Int1CopyConverter, ChangesOnlyTheNamedBits)
{
    const Int1CopyConverter conv;
    EXPECT_EQ(conv.sourceType(), typeid(Int1));
    EXPECT_EQ(conv.targetType(), typeid(Int1));
    // Source bits 3 to 6 of 0b10110101 are 0, 1, 1, 0; they land in bits 2 to 5
    // of the second destination byte.
    const Bytes src = {0xB5};
    Bytes ones = {0xFF, 0xFF, 0xFF}, zeros = {0x00, 0x00, 0x00};
    conv.convertContiguous(src.data(), 3, ones.data(), 10, 4);
    conv.convertContiguous(src.data(), 3, zeros.data(), 10, 4);
    EXPECT_EQ(ones, (Bytes{0xFF, 0xDB, 0xFF}));
    EXPECT_EQ(zeros, (Bytes{0x00, 0x18, 0x00}));

    // convertValue copies bit 0 of one byte into bit 0 of the other.
    Bytes from = {0xFE}, to = {0x01};
    conv.convertValue(from.data(), to.data());
    EXPECT_EQ(to[0], 0x00);
    from[0] = 0x01;
    to[0] = 0xF0;
    conv.convertValue(from.data(), to.data());
    EXPECT_EQ(to[0], 0xF1);
}

TEST(Int1CopyConverter, CopiesAcrossByteBoundaries)
{
    struct Case
    {
        int srcIndex, srcStride, dstIndex, dstStride, count;
    };
    const std::vector<Case> cases = {
        {0, 1, 0, 1, 64},     // both aligned: whole bytes
        {5, 1, 13, 1, 100},   // same offset within the byte
        {5, 1, 8, 1, 77},     // source shifted against aligned destination bytes
        {1, 1, 7, 1, 200},    // both unaligned, long
        {12, 1, 3, 1, 1},     // a single bit
        {9, 0, 3, 1, 70},     // fill with a set bit
        {10, 0, 0, 1, 17},    // fill with a clear bit
        {250, -1, 6, 1, 150}, // source walked backwards
        {2, 3, 300, -2, 40},  // odd strides
        {7, 1, 1, 3, 60},     // contiguous source, strided destination
        {0, 1, 0, 1, 0},      // nothing
        {0, 1, 0, 1, -3},     // nothing
    };
    std::mt19937 random(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcIndex << "," << c.srcStride << " -> " << c.dstIndex << ","
                                        << c.dstStride << " x" << c.count);
        Bytes src(48), dst(48);
        for (auto& b : src) b = static_cast<unsigned char>(random());
        for (auto& b : dst) b = static_cast<unsigned char>(random());
        setBitAt(src, 9, true);
        setBitAt(src, 10, false);
        Bytes want = dst;
        for (long i = 0; i < c.count; ++i)
            setBitAt(want, c.dstIndex + i * c.dstStride, bitAt(src, c.srcIndex + i * c.srcStride));
        const Bytes before = src;
        const Int1CopyConverter conv;
        if (c.srcStride == 1 && c.dstStride == 1) {
            Bytes other = dst;
            conv.convertContiguous(src.data(), c.srcIndex, other.data(), c.dstIndex, c.count);
            EXPECT_EQ(other, want) << "convertContiguous";
        }
        conv.convertStrided(src.data(), c.srcIndex, c.srcStride, dst.data(), c.dstIndex, c.dstStride, c.count);
        EXPECT_EQ(dst, want) << "convertStrided";
        EXPECT_EQ(src, before);
    }
}

}
}
