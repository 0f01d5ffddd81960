/*
 * Drives the accessor through its public calls, from construction over read and write requests to
 * disposal. A read must not allocate and gives a null handle while there is no storage; other
 * requests allocate what is missing, or throw when the buffer is read-only or too small. Several
 * tests reuse one handle across calls, so they also show what a later or failed request leaves in
 * it. Expected byte sizes follow from the extents, for example 4 * 5 floats need 80 bytes.
 */
#include "zel/bulkview/accessors/memory_accessor.h"

#include "support/arrays.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkView::Accessors {
namespace {

using Testing::v4;

// Compares the text as well as the type, so that some other runtime_error does not pass for the
// missing-data one.
void expectNoData(const MemoryAccessor& a)
{
    try {
        a.getSize();
        FAIL() << "getSize without data returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("[MemoryAccessor] Accessor does not have any data.", e.what());
    }
}

TEST(MemoryAccessorTest, WithoutDataReadsANullBufferAndHasNoSize)
{
    MemoryAccessor a;
    expectNoData(a);
    BufferHandle h;
    a.getBuffer(v4(3, 1), ZelEnums::ACCESS_READ, h);
    EXPECT_TRUE(h.isNull());
    EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());
    EXPECT_EQ((OpenEndedRange<4, int>()), h.range4());
}

TEST(MemoryAccessorTest, HandsOutTheWholeArrayForEveryIndex)
{
    // A dense 4 x 5 x 6 layout of floats: strides 1, 4 and 4 * 5 = 20, over a buffer of 480 bytes.
    // The accessor widens it to four axes, the added one with extent 1.
    SharedArray<3> a3(ArrayConstRef<3>(FixedVector<3, int>(0), Testing::vec<3>({4, 5, 6}), Testing::vec<3>({1, 4, 20}),
                                       nullptr, 0, typeid(float), 32),
                      SharedBuffer(new SharedBuffer::BasicArrayOwner(4 * 5 * 6 * 4)));
    MemoryAccessor a(a3);
    EXPECT_EQ(v4(4, 5, 6, 1), a.getSize());

    const OpenEndedRange<4, int> whole(v4(0, 0, 0, 0), v4(4, 5, 6, 1));
    // The index has no influence: a handle covers the whole box whether a corner or an inner
    // element is asked for.
    for (const FixedVector<4, int>& index : {v4(0, 0, 0), v4(3, 4, 5), v4(2, 0, 1)}) {
        BufferHandle h;
        a.getBuffer(index, ZelEnums::ACCESS_READ_WRITE, h);
        EXPECT_EQ(whole, h.range4());
        EXPECT_EQ(20, h.info().strides[2]);
        EXPECT_FALSE(h.owner());
    }
}

// Layouts whose size the views could not trust, or whose offsets a buffer
// handle cannot hold, are refused when they are given.
TEST(MemoryAccessorTest, RejectsLayoutsItCannotServe)
{
    // Storage that is claimed but never touched: the layouts reach far.
    static char storage[16];
    const SharedBuffer external = SharedBuffer::createFromExternal(storage, 2147483649u, false);
    // Three elements on axis 0 put the last one at offset 2 * stride. With a stride of 2^30 that
    // is 2147483648, one more than an int holds.
    const auto farArray = [&](const std::type_info& type, int bits, int stride) {
        return SharedArray<4>(
            ArrayConstRef<4>(FixedVector<4, int>(0), v4(3, 1, 1, 1), v4(stride, 0, 0, 0), nullptr, 0, type, bits),
            external);
    };
    SharedArray<4> shifted = Testing::allocatedArray<float>(v4(4, 5, 1, 1));
    shifted.rebase(v4(1, 0, 0, 0));
    const SharedArray<4> negativeEnd(
        ArrayConstRef<4>(FixedVector<4, int>(0), v4(-5, 4, 1, 1), v4(1, 4, 16, 16), nullptr, 0, typeid(float), 32),
        SharedBuffer(new SharedBuffer::BasicArrayOwner(64)));
    // 32768 * 32768 doubles keep their element offsets below 2^30, so the offset check passes;
    // their 2^30 * 8 bytes are what exceeds the 32-bit size.
    const SharedArray<4> hugeDoubles(ArrayConstRef<4>(FixedVector<4, int>(0), v4(32768, 32768, 1, 1),
                                                      v4(1, 32768, 0, 0), nullptr, 0, typeid(double), 64),
                                     SharedBuffer());

    struct Case
    {
        const char* name;
        SharedArray<4> array;
        const char* message;
    };
    // Each layout passes the checks that come before the one it is meant for, and the message
    // tells which check refused it. The one-bit case shows that the limit applies to element
    // offsets: its bytes alone would fit.
    const Case cases[] = {
        {"begin 1", shifted, "[MemoryAccessor] Array does not begin at 0 on every axis."},
        {"end -5", negativeEnd, "[MemoryAccessor] Array ends below its begin on some axis."},
        {"bytes past 2^31", farArray(typeid(unsigned char), 8, 1 << 30),
         "[MemoryAccessor] Array reaches beyond the 32-bit element offsets of a buffer handle."},
        {"bits past 2^31", farArray(typeid(void), 1, 1 << 30),
         "[MemoryAccessor] Array reaches beyond the 32-bit element offsets of a buffer handle."},
        {"8 GiB", hugeDoubles, "[MemoryAccessor] Array needs more bytes than a 32-bit buffer size holds."},
    };
    for (const Case& c : cases) {
        try {
            MemoryAccessor accessor(c.array);
            // A non-fatal failure, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.name;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(c.message, e.what()) << c.name;
        }
    }
    // The last offset that a handle holds is accepted.
    EXPECT_NO_THROW(MemoryAccessor(farArray(typeid(unsigned char), 8, 1073741823)));
}

TEST(MemoryAccessorTest, AWriteRequestOverReadOnlyMemoryFailsAndReadsStayServed)
{
    float samples[20] = {};
    samples[7] = 3.0f;
    MemoryAccessor a(Testing::denseArray<float>(v4(4, 5, 1, 1), SharedBuffer::createFromExternal(samples, 80, false)));
    BufferHandle h;
    a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    // The handle points at the caller's own memory, not at a copy.
    ASSERT_EQ(samples, h.buffer());
    EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());
    for (ZelEnums::Access access : {ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_WRITE, ZelEnums::ACCESS_POPULATE}) {
        try {
            a.getBuffer(v4(0, 0), access, h);
            ADD_FAILURE() << "handed out read-only memory for access " << access;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("[MemoryAccessor] Buffer is read-only: it cannot be handed out for writing.", e.what());
        }
    }
    // The refusal comes before the handle is updated, so it still holds the result of the earlier
    // read.
    EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());
}

TEST(MemoryAccessorTest, WriteRequestsAllocateTheStorageAndGetReadWrite)
{
    for (ZelEnums::Access access : {ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_WRITE, ZelEnums::ACCESS_POPULATE}) {
        MemoryAccessor a(Testing::lazyArray<float>(v4(4, 5, 1, 1)));
        BufferHandle h;
        a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
        EXPECT_TRUE(h.isNull());

        a.getBuffer(v4(0, 0), access, h);
        ASSERT_FALSE(h.isNull()) << access;
        // Write and populate requests are widened too: whatever was asked for, the handle reports
        // read-write.
        EXPECT_EQ(ZelEnums::ACCESS_READ_WRITE, h.access());
        EXPECT_EQ(80u, a.data().sharedBuffer().getBufferByteSize());

        void* storage = h.buffer();
        // Reading into the same handle lowers its access to read again while the storage stays
        // where it was.
        a.getBuffer(v4(1, 1), ZelEnums::ACCESS_READ, h);
        EXPECT_EQ(storage, h.buffer());
        EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());
    }
}

TEST(MemoryAccessorTest, AllocatesExactlyTheBytesOfALayoutWithoutBuffer)
{
    // Unlike a lazy array, this one has no shared buffer at all, so the write request has to
    // create the buffer too: 3 * 2 floats make 24 bytes.
    SharedArray<4> layout = Testing::denseArray<float>(v4(3, 2, 1, 1), SharedBuffer());
    MemoryAccessor a(layout);
    BufferHandle h;
    a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ_WRITE, h);
    EXPECT_FALSE(h.isNull());
    EXPECT_EQ(24u, a.data().sharedBuffer().getBufferByteSize());
    EXPECT_EQ(v4(3, 2, 1, 1), a.getSize());
}

TEST(MemoryAccessorTest, AWriteIntoATooSmallBufferFailsInsteadOfDroppingTheWrites)
{
    MemoryAccessor a(Testing::denseArray<float>(v4(4, 5, 1, 1), SharedBuffer(new SharedBuffer::BasicArrayOwner(16))));
    BufferHandle h;
    a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_TRUE(h.isNull());
    // Allocation leaves the array null because 16 bytes cannot hold the 80 needed, and the
    // accessor turns that into an exception. The size check below shows that the buffer was not
    // replaced by a larger one.
    EXPECT_THROW(a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ_WRITE, h), std::runtime_error);
    EXPECT_EQ(16u, a.data().sharedBuffer().getBufferByteSize());
}

TEST(MemoryAccessorTest, AWriteIntoAnUnnormalisedArrayFails)
{
    SharedArray<4> array = Testing::denseArray<float>(v4(4, 5, 1, 1), SharedBuffer());
    array.setBuffer(nullptr, -5);
    // Construction accepts the negative offset, since the byte size check is skipped for an array
    // reaching below its buffer's start; the error appears with the first write request and
    // carries the array's own text.
    MemoryAccessor a(array);
    BufferHandle h;
    try {
        a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ_WRITE, h);
        FAIL() << "allocated for a negative offset";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("[ArrayConstRef::requiredBufferByteSize(false)] Buffer offset is not normalized.", e.what());
    }
}

TEST(MemoryAccessorTest, DisposeDropsTheData)
{
    MemoryAccessor a(Testing::allocatedArray<float>(v4(4, 5, 1, 1)));
    a.dispose(false);
    EXPECT_TRUE(a.data().sharedBuffer().isNull());
    EXPECT_TRUE(a.data().isNull());
    expectNoData(a);
}

TEST(MemoryAccessorTest, ClonesShareTheSamplesAlsoWhenAllocatedLater)
{
    // When storage exists before cloning, the clone copies an array that already points at it.
    // Otherwise the clone starts with a null array and must find the storage through the shared
    // buffer on its first read.
    for (bool allocatedFirst : {true, false}) {
        SharedArray<4> array = Testing::lazyArray<float>(v4(4, 5, 1, 1));
        if (allocatedFirst) array.allocate(true);
        MemoryAccessor a(array);
        std::unique_ptr<IBufferAccessor> b(a.createClone());

        BufferHandle ha;
        BufferHandle hb;
        a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ_WRITE, ha);
        static_cast<float*>(ha.buffer())[ha.offset(v4(2, 3))] = 42.0f;

        b->getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, hb);
        ASSERT_FALSE(hb.isNull()) << allocatedFirst;
        EXPECT_EQ(42.0f, static_cast<const float*>(hb.buffer())[hb.offset(v4(2, 3))]);

        // The clone's write request must keep using the shared storage; if it allocated its own,
        // the read through a below would miss the 7.
        b->getBuffer(v4(0, 0), ZelEnums::ACCESS_READ_WRITE, hb);
        static_cast<float*>(hb.buffer())[hb.offset(v4(1, 1))] = 7.0f;
        a.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, ha);
        EXPECT_EQ(7.0f, static_cast<const float*>(ha.buffer())[ha.offset(v4(1, 1))]);
    }
}

}
}
