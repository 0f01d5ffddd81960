/*
 * Checks the offset arithmetic of ArrayConstRef and ArrayRef on layouts whose results can be
 * worked out by hand. An element's offset is the buffer offset of the begin corner plus, per axis,
 * the steps from begin times the stride; the origin offset is that sum carried back to index zero.
 * The tests derive ranges and byte sizes from this, then move the index box, buffer and strides.
 * No element is read, so null or one-byte buffers are enough.
 */
#include "zel/foundation/arrays/array_const_ref.h"
#include "zel/foundation/arrays/array_ref.h"

#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

using Kova::Tirsel::Zel::ArrayConstRef;
using Kova::Tirsel::Zel::ArrayRef;
using Kova::Tirsel::Zel::Testing::vec;

namespace {

using V4 = Kova::Tirsel::Zel::FixedVector<4, int>;

// Marks cases where requiredBufferByteSize(false) must throw. It is one below the maximum because
// the maximum itself is an expected result, the saturated span in "beyond 64 bits".
constexpr std::uint64_t throws = std::numeric_limits<std::uint64_t>::max() - 1;

struct RangeCase
{
    std::string name;
    V4 begin, end, strides;
    int bufferOffset;
    int bits;
    // Half-open range of element offsets: in "plain" the highest element is 9 * 1 + 19 * 10 = 199,
    // so high is 200.
    std::int64_t low, high;
    std::uint64_t bytes;     // requiredBufferByteSize(false), or throws
    std::uint64_t spanBytes; // requiredBufferByteSize(true)
};

TEST(ArrayConstRef, BufferRangeAndRequiredBytes)
{
    const std::int64_t big = std::int64_t(1) << 32;
    // A negative stride reaches down from the buffer offset: "reversed axis" spans 9 - 9 = 0 to 9
    // + 190 = 199. Ten 1-bit elements round up to 2 bytes. In "beyond 64 bits" the low end clamps
    // to the int64 minimum, while the begin corner at offset 0 is the highest element, so high is
    // 1.
    const std::vector<RangeCase> cases = {
        {"plain", vec({0, 0, 0, 0}), vec({10, 20, 1, 1}), vec({1, 10, 0, 0}), 0, 32, 0, 200, 800, 800},
        {"reversed axis", vec({0, 0, 0, 0}), vec({10, 20, 1, 1}), vec({-1, 10, 0, 0}), 9, 32, 0, 200, 800, 800},
        {"bits round up", vec({0, 0, 0, 0}), vec({10, 1, 1, 1}), vec({1, 0, 0, 0}), 0, 1, 0, 10, 2, 2},
        {"no element bits", vec({0, 0, 0, 0}), vec({10, 1, 1, 1}), vec({1, 0, 0, 0}), 0, 0, 0, 10, 0, 0},
        {"offset into buffer", vec({2, 0, 0, 0}), vec({5, 1, 1, 1}), vec({1, 0, 0, 0}), 6, 8, 6, 9, 9, 3},
        {"not normalised", vec({0, 0, 0, 0}), vec({10, 1, 1, 1}), vec({1, 0, 0, 0}), -5, 16, -5, 5, throws, 20},
        {"empty axis keeps its begin", vec({0, 3, 0, 0}), vec({4, 3, 1, 1}), vec({1, 100, 0, 0}), 300, 8, 300, 304, 304,
         4},
        {"beyond 4 GiB", vec({0, 0, 0, 0}), vec({65536, 65536, 1, 1}), vec({1, 65536, 0, 0}), 0, 32, 0, big,
         std::uint64_t(big) * 4, std::uint64_t(big) * 4},
        {"offsets beyond 32 bits", vec({0, 0, 0, 0}), vec({2, 1, 1, 1}), vec({INT_MAX, 0, 0, 0}), INT_MAX, 8, INT_MAX,
         std::int64_t(INT_MAX) * 2 + 1, std::uint64_t(INT_MAX) * 2 + 1, std::uint64_t(INT_MAX) + 1},
        {"beyond 64 bits", vec({INT_MIN, INT_MIN, INT_MIN, INT_MIN}), vec({INT_MAX, INT_MAX, INT_MAX, INT_MAX}),
         vec({INT_MIN, INT_MIN, INT_MIN, INT_MIN}), 0, 32, std::numeric_limits<std::int64_t>::min(), 1, throws,
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrayConstRef<4> a(c.begin, c.end, c.strides, nullptr, c.bufferOffset, typeid(char), c.bits);
        const auto range = a.bufferRange();
        EXPECT_EQ(c.low, range.first);
        EXPECT_EQ(c.high, range.second);
        // The span counts from the lowest element, so a negative low is no obstacle: -5 to 5 at 16
        // bits is 20 bytes.
        EXPECT_EQ(c.spanBytes, a.requiredBufferByteSize(true));
        if (c.bytes == throws) {
            try {
                a.requiredBufferByteSize(false);
                // Non-fatal, so the remaining cases still run.
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ("[ArrayConstRef::requiredBufferByteSize(false)] Buffer offset is not "
                             "normalized.",
                             e.what());
            }
        } else {
            EXPECT_EQ(c.bytes, a.requiredBufferByteSize(false));
        }
    }
}

TEST(ArrayConstRef, DefaultIsEmptyAndUntyped)
{
    const ArrayConstRef<3> a;
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(vec({0, 0, 0}), a.begin());
    EXPECT_EQ(vec({0, 0, 0}), a.end());
    EXPECT_EQ(vec({0, 0, 0}), a.strides());
    EXPECT_EQ(0, a.bufferOffset());
    EXPECT_EQ(0, a.originOffset());
    EXPECT_EQ(typeid(void), a.elementType());
    EXPECT_EQ(0, a.elementBits());
}

TEST(ArrayConstRef, OffsetsFollowRebaseSetBufferAndSetStrides)
{
    char memory[1];
    ArrayConstRef<2> a(vec({5, 5}), vec({9, 8}), vec({1, 10}), memory, 40, typeid(short), 16);
    // Index (0, 0) lies outside this box, yet its offset is defined: 40 - 5 * 1 - 5 * 10 = -15.
    EXPECT_EQ(40 - 5 - 50, a.originOffset());
    EXPECT_EQ(40, a.offset(vec({5, 5})));
    EXPECT_EQ(40 + 3 + 20, a.offset(vec({8, 7})));
    EXPECT_EQ(vec({4, 3}), a.size());

    // Rebasing renumbers the indices but keeps size and memory, so the new begin corner still lies
    // at offset 40.
    a.rebase(vec({0, 0}));
    EXPECT_EQ(vec({0, 0}), a.begin());
    EXPECT_EQ(vec({4, 3}), a.end());
    EXPECT_EQ(40, a.offset(vec({0, 0})));
    EXPECT_EQ(40 + 3 + 20, a.offset(vec({3, 2})));
    EXPECT_EQ(a.bufferOffset(), a.originOffset());

    a.rebase(vec({-2, 1}));
    EXPECT_EQ(vec({2, 4}), a.end());
    EXPECT_EQ(40, a.offset(vec({-2, 1})));

    const int origin = a.originOffset();
    const char other[1] = {};
    a.setBuffer(other, 100);
    // The buffer offset grows by 100 - 40 = 60, which takes the origin from 32 to 92.
    EXPECT_EQ(origin + 60, a.originOffset());
    EXPECT_EQ(100, a.offset(vec({-2, 1})));
    int bufferOffset = 0;
    EXPECT_EQ(other, a.buffer(&bufferOffset));
    EXPECT_EQ(100, bufferOffset);

    a.setStrides(vec({-3, 7}), 20);
    EXPECT_EQ(20, a.offset(vec({-2, 1})));
    EXPECT_EQ(20 - 3 + 7, a.offset(vec({-1, 2})));
    // The return value is begin times strides, 6 + 7 = 13, and not the origin offset, which is 20
    // - 13 = 7.
    EXPECT_EQ(-3 * -2 + 7 * 1, a.updateOriginOffset());
}

TEST(ArrayConstRef, FourAxisViewKeepsEveryElement)
{
    char memory[1];
    const ArrayConstRef<3> three(vec({1, 2, 3}), vec({4, 6, 9}), vec({1, 3, 12}), memory, 7, typeid(float), 32);
    // The added axis runs from 0 to 1 with stride 0, so it contributes nothing to an offset: both
    // views give 7 + 2 + 9 + 60 = 78 below.
    const ArrayConstRef<4> four = three;
    EXPECT_EQ(vec({1, 2, 3, 0}), four.begin());
    EXPECT_EQ(vec({4, 6, 9, 1}), four.end());
    EXPECT_EQ(vec({1, 3, 12, 0}), four.strides());
    EXPECT_EQ(memory, four.buffer());
    EXPECT_EQ(7, four.bufferOffset());
    EXPECT_EQ(three.originOffset(), four.originOffset());
    EXPECT_EQ(typeid(float), four.elementType());
    EXPECT_EQ(32, four.elementBits());
    EXPECT_EQ(three.offset(vec({3, 5, 8})), four.offset(vec({3, 5, 8, 0})));

    ArrayRef<2> two(vec({0, 0}), vec({3, 2}), vec({2, -1}), memory, 5, typeid(int), 32);
    const ArrayRef<4> writable = two;
    EXPECT_EQ(static_cast<void*>(memory), writable.buffer());
    EXPECT_EQ(vec({3, 2, 1, 1}), writable.size());
    EXPECT_EQ(two.offset(vec({2, 1})), writable.offset(vec({2, 1, 0, 0})));
}

}
