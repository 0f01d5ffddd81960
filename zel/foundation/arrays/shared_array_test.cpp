/*
 * Checks how SharedArray ties a layout to the bytes of a SharedBuffer. The constructor only picks
 * up bytes that already exist; allocate creates storage if the handle is null and otherwise works
 * with the owner it finds. Each array caches its own data pointer, so the tests look at that
 * pointer and at the buffer's owner separately. Failures must leave both as they were.
 */
#include "zel/foundation/arrays/shared_array.h"

#include "support/geometry_builders.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

using Kova::Tirsel::Zel::ArrayConstRef;
using Kova::Tirsel::Zel::SharedArray;
using Kova::Tirsel::Zel::SharedBuffer;
namespace Exceptions = Kova::Tirsel::Zel::Exceptions;
using Kova::Tirsel::Zel::Testing::vec;

namespace {

// 10 x 20 floats, rows of 10: 800 bytes.
ArrayConstRef<4> floatLayout(int bufferOffset = 0)
{
    return ArrayConstRef<4>(vec({0, 0, 0, 0}), vec({10, 20, 1, 1}), vec({1, 10, 0, 0}), nullptr, bufferOffset,
                            typeid(float), 32);
}

TEST(SharedArray, AllocateCreatesLazyStorageOfTheArraysSizeOnlyWithoutABuffer)
{
    SharedArray<4> array(floatLayout(), SharedBuffer());
    EXPECT_TRUE(array.sharedBuffer().isNull());
    EXPECT_TRUE(array.isNull());

    array.ensureAllocated(false);
    EXPECT_TRUE(array.sharedBuffer().isNull());
    EXPECT_TRUE(array.isNull());

    // The null handle lets getBuffer install a lazy owner of 200 * 4 = 800 bytes, but without
    // allocation the data pointer stays null.
    array.allocate(false);
    EXPECT_EQ(800u, array.sharedBuffer().getBufferByteSize());
    EXPECT_TRUE(array.isNull());

    // Data is still null, so this calls allocate(true), which now finds the 800-byte owner and
    // allocates its bytes instead of making a new owner.
    EXPECT_EQ(&array, &array.ensureAllocated(true));
    ASSERT_FALSE(array.isNull());
    EXPECT_EQ(array.buffer(), array.sharedBuffer().getBufferNoAlloc());
    EXPECT_EQ(800u, array.sharedBuffer().getBufferByteSize());
    EXPECT_EQ(0, array.bufferOffset());

    SharedArray<4> untyped(
        ArrayConstRef<4>(vec({0, 0, 0, 0}), vec({4, 1, 1, 1}), vec({1, 0, 0, 0}), nullptr, 0, typeid(void), 0),
        SharedBuffer());
    // Elements of 0 bits need 0 bytes. The owner still allocates one byte, so data is non-null
    // while the reported size stays 0.
    untyped.allocate(true);
    EXPECT_FALSE(untyped.isNull());
    EXPECT_EQ(0u, untyped.sharedBuffer().getBufferByteSize());
}

TEST(SharedArray, ExistingBufferIsUsedWhenBigEnoughAndNeverReplaced)
{
    std::vector<char> memory(808);
    const SharedBuffer external = SharedBuffer::createFromExternal(memory.data(), 808, true);

    // The offset counts towards the size: (2 + 200) * 4 = 808 bytes, an exact fit. An offset of 3
    // needs 812 and fails below.
    SharedArray<4> fits(floatLayout(2), external);
    EXPECT_EQ(static_cast<void*>(memory.data()), fits.buffer());

    SharedArray<4> tooSmall(floatLayout(3), external);
    EXPECT_TRUE(tooSmall.isNull());
    // The handle is not null, so allocate passes false for replaceIfTooSmall and gets null back
    // without touching the owner.
    tooSmall.allocate(true);
    EXPECT_TRUE(tooSmall.isNull());
    EXPECT_EQ(external.getOwner(), tooSmall.sharedBuffer().getOwner());
}

TEST(SharedArray, FailedAllocationLeavesTheArrayWithoutStorage)
{
    struct Case
    {
        std::string name;
        ArrayConstRef<4> layout;
    };
    // The first layout needs 2^30 * 4 = 2^32 bytes, one more than an unsigned holds. The second
    // needs only 3 * 2^30 + 1 bytes, but its last element lies at offset 3 * 2^30, beyond INT_MAX.
    const std::vector<Case> cases = {
        {"4 GiB of floats", ArrayConstRef<4>(vec({0, 0, 0, 0}), vec({65536, 16384, 1, 1}), vec({1, 65536, 0, 0}),
                                             nullptr, 0, typeid(float), 32)},
        {"element offsets beyond int", ArrayConstRef<4>(vec({0, 0, 0, 0}), vec({3, 1, 1, 1}), vec({1 << 30, 0, 0, 0}),
                                                        nullptr, 1 << 30, typeid(char), 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedArray<4> array(c.layout, SharedBuffer());
        try {
            // The size check throws before getBuffer is reached, so no owner is installed.
            array.allocate(true);
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::MemoryException& e) {
            EXPECT_STREQ("Failed to allocate memory: std::bad_alloc exception in SharedBuffer", e.what());
        }
        EXPECT_TRUE(array.isNull());
        EXPECT_TRUE(array.sharedBuffer().isNull());
    }
}

TEST(SharedArray, UnnormalisedOffsetIsRejectedAndLeavesTheArrayUnchanged)
{
    SharedArray<4> array(floatLayout(0), SharedBuffer());
    // The bad offset is set after construction because the constructor computes the required size
    // too and would already throw, as the last check here shows.
    array.setStrides(vec({1, 10, 0, 0}), -5);
    try {
        array.allocate(true);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("[ArrayConstRef::requiredBufferByteSize(false)] Buffer offset is not normalized.", e.what());
    }
    EXPECT_TRUE(array.isNull());
    EXPECT_TRUE(array.sharedBuffer().isNull());
    EXPECT_EQ(-5, array.bufferOffset());

    EXPECT_THROW(SharedArray<4>(floatLayout(-1), SharedBuffer::createFromExternal(nullptr, 0, true)),
                 std::runtime_error);
}

TEST(SharedArray, CopiesAndFourAxisViewsShareTheBytes)
{
    SharedArray<3> three(
        ArrayConstRef<3>(vec({0, 0, 0}), vec({4, 5, 6}), vec({1, 4, 20}), nullptr, 0, typeid(short), 16),
        SharedBuffer());
    // The lazy owner must exist before the copy is taken. Copying a null handle would leave the
    // two arrays to allocate separate storage.
    three.allocate(false);
    const SharedArray<3> before = three;
    three.ensureAllocated(true);
    ASSERT_FALSE(three.isNull());

    const SharedArray<4> four = three;
    EXPECT_EQ(vec({4, 5, 6, 1}), four.size());
    EXPECT_EQ(three.buffer(), four.buffer());
    EXPECT_EQ(three.sharedBuffer().getOwner(), four.sharedBuffer().getOwner());

    // A copy taken earlier sees the bytes once it asks for them itself.
    SharedArray<3> late = before;
    EXPECT_TRUE(late.isNull());
    // The shared owner already has its 120 * 2 = 240 bytes, so this only fetches the pointer.
    late.ensureAllocated(true);
    EXPECT_EQ(three.buffer(), late.buffer());

    late.reset();
    EXPECT_TRUE(late.isNull());
    EXPECT_TRUE(late.sharedBuffer().isNull());
    EXPECT_EQ(vec({4, 5, 6}), late.size());
    EXPECT_EQ(typeid(short), late.elementType());
    EXPECT_EQ(three.buffer(), four.buffer());
}

}
