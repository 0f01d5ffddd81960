/*
 * Checks SharedBuffer handles and their owners: when bytes come into being, who shares them and
 * when a handle changes owner. Much of it compares raw pointers, since the same address shows
 * shared bytes and a different one shows separate storage. The last two tests use a probe on array
 * new, first to make an allocation fail and then to count allocations while threads race.
 */
#include "zel/foundation/buffers/shared_buffer.h"

#include "support/array_new_probe.h"
#include "zel/foundation/exceptions/memory_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using Kova::Tirsel::Zel::SharedBuffer;
namespace Exceptions = Kova::Tirsel::Zel::Exceptions;

namespace {

using OwnerPtr = boost::intrusive_ptr<SharedBuffer::Owner>;

SharedBuffer lazyBuffer(unsigned size)
{
    return SharedBuffer(new SharedBuffer::BasicArrayOwner(size));
}

TEST(SharedBuffer, NullBufferIsShareableAndNotReadOnly)
{
    const SharedBuffer buffer;
    EXPECT_TRUE(buffer.isNull());
    EXPECT_FALSE(buffer.isReadOnly());
    EXPECT_TRUE(buffer.isShareable());
    EXPECT_EQ(0u, buffer.getBufferByteSize());
    EXPECT_FALSE(buffer.getOwner());
    // Starts at a value other than 0, so that the check below proves the call wrote to it.
    unsigned size = 77;
    EXPECT_EQ(nullptr, buffer.getBufferNoAlloc(&size));
    EXPECT_EQ(0u, size);
}

TEST(SharedBuffer, NullBufferGetsLazyStorageOfTheSizeAskedFor)
{
    SharedBuffer empty;
    // Even a request for 0 bytes yields a usable address, because the owner allocates at least one
    // byte.
    EXPECT_NE(nullptr, empty.getBuffer(0, true, true));
    EXPECT_EQ(0u, empty.getBufferByteSize());

    SharedBuffer buffer;
    // The call returns null but still changes the handle: it now holds a lazy owner of 64 bytes.
    EXPECT_EQ(nullptr, buffer.getBuffer(64, false, true));
    ASSERT_FALSE(buffer.isNull());
    EXPECT_EQ(64u, buffer.getBufferByteSize());
    EXPECT_TRUE(buffer.isShareable());
    EXPECT_FALSE(buffer.isReadOnly());
    unsigned size = 77;
    EXPECT_EQ(nullptr, buffer.getBufferNoAlloc(&size));
    EXPECT_EQ(0u, size);

    void* bytes = buffer.getBuffer(64, true, false);
    ASSERT_NE(nullptr, bytes);
    std::memset(bytes, 0x5A, 64);
    EXPECT_EQ(bytes, buffer.getBufferNoAlloc(&size));
    EXPECT_EQ(64u, size);
    // Permission to replace has no effect here, since the owner already holds the 64 bytes asked
    // for.
    EXPECT_EQ(bytes, buffer.getBuffer(64, true, true));
    EXPECT_EQ(bytes, buffer.getBuffer(1, false, false));
}

TEST(SharedBuffer, TooSmallOwnerIsReplacedOnlyOnRequestAndOnlyForThisHandle)
{
    SharedBuffer buffer = lazyBuffer(8);
    char* old = static_cast<char*>(buffer.getBuffer(8, true, false));
    ASSERT_NE(nullptr, old);
    // Eight bytes include the terminating null, which the string comparison at the end relies on.
    std::memcpy(old, "1234567", 8);
    const SharedBuffer before = buffer;
    const auto oldOwner = buffer.getOwner();

    // Nine bytes do not fit in eight. Without permission to replace, the result is null and the
    // owner stays, even though allocation was allowed.
    EXPECT_EQ(nullptr, buffer.getBuffer(9, true, false));
    EXPECT_EQ(oldOwner, buffer.getOwner());

    char* fresh = static_cast<char*>(buffer.getBuffer(9, true, true));
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(old, fresh);
    EXPECT_EQ(9u, buffer.getBufferByteSize());
    // Overwriting the new block shows that it does not overlap the old one, whose text is checked
    // next.
    std::memset(fresh, 0, 9);
    EXPECT_EQ(old, before.getBufferNoAlloc());
    EXPECT_STREQ("1234567", static_cast<const char*>(before.getBufferNoAlloc()));
}

TEST(SharedBuffer, ExternalMemoryIsHandedOutAsItIs)
{
    char memory[16] = {};
    SharedBuffer buffer = SharedBuffer::createFromExternal(memory, 16, false);
    EXPECT_TRUE(buffer.isReadOnly());
    EXPECT_FALSE(buffer.isShareable());
    EXPECT_EQ(16u, buffer.getBufferByteSize());
    EXPECT_EQ(nullptr, buffer.getBuffer(100, true, false));
    EXPECT_EQ(memory, buffer.getBuffer(8, false, false));
    EXPECT_EQ(memory, buffer.getBuffer(16, true, false));
    unsigned size = 0;
    EXPECT_EQ(memory, buffer.getBufferNoAlloc(&size));
    EXPECT_EQ(16u, size);
    EXPECT_FALSE(buffer.getOwner()->shareStorage());

    EXPECT_FALSE(SharedBuffer::createFromExternal(memory, 16, true).isReadOnly());
    // A null pointer with an owner is not a null buffer. The request for 0 bytes fits, so
    // getBuffer returns the owner's pointer, which happens to be null.
    SharedBuffer none = SharedBuffer::createFromExternal(nullptr, 0, true);
    EXPECT_FALSE(none.isNull());
    EXPECT_EQ(nullptr, none.getBuffer(0, true, false));
}

TEST(SharedBuffer, SharedStorageOutlivesTheOwnerItCameFrom)
{
    OwnerPtr first(new SharedBuffer::BasicArrayOwner(32));
    char* bytes = static_cast<char*>(first->getBuffer(true));
    std::memset(bytes, 7, 32);
    OwnerPtr second = first->shareStorage();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // The owners share the bytes through the shared_array, not through each other, so the new
    // owner has a use count of its own.
    EXPECT_TRUE(second->isUniqueRef());
    EXPECT_EQ(32u, second->getByteSize());
    // This destroys the first owner; the bytes survive through the second owner's reference to the
    // storage.
    first.reset();
    EXPECT_EQ(bytes, second->getBufferRO());
    EXPECT_EQ(7, bytes[31]);

    // Before allocation there are no bytes to share: each allocates its own.
    OwnerPtr lazy(new SharedBuffer::BasicArrayOwner(4));
    OwnerPtr lazyShare = lazy->shareStorage();
    EXPECT_EQ(nullptr, lazyShare->getBufferRO());
    EXPECT_NE(lazy->getBuffer(true), lazyShare->getBuffer(true));
}

TEST(SharedBuffer, DeepCopyCopiesBytesOnlyWhenTheyExist)
{
    char memory[5] = {'a', 'b', 'c', 'd', 'e'};
    // These owners live on the stack with a use count of 0. They must not be put into an
    // intrusive_ptr, whose last release would delete them.
    const SharedBuffer::ExternalPointerOwner external(memory, 5, false);
    const SharedBuffer::BasicArrayOwner fromExternal(external);
    EXPECT_TRUE(fromExternal.isWritable());
    EXPECT_EQ(5u, fromExternal.getByteSize());
    ASSERT_NE(nullptr, fromExternal.getBufferRO());
    EXPECT_NE(static_cast<const void*>(memory), fromExternal.getBufferRO());
    EXPECT_EQ(0, std::memcmp(memory, fromExternal.getBufferRO(), 5));

    // The argument is a BasicArrayOwner, so this goes through the copy constructor, which must
    // copy the bytes as well and not share them.
    const SharedBuffer::BasicArrayOwner copy(fromExternal);
    EXPECT_NE(fromExternal.getBufferRO(), copy.getBufferRO());
    EXPECT_EQ(0, std::memcmp(memory, copy.getBufferRO(), 5));

    const SharedBuffer::BasicArrayOwner unallocated(123);
    const SharedBuffer::BasicArrayOwner lazyCopy(unallocated);
    EXPECT_EQ(123u, lazyCopy.getByteSize());
    EXPECT_EQ(nullptr, lazyCopy.getBufferRO());
}

TEST(SharedBuffer, FailedAllocationThrowsMemoryExceptionAndCanBeRetried)
{
    // Makes the 12345-byte array allocation fail until setFailing(false) is called.
    Kova::Tirsel::Zel::Testing::ArrayNewProbe probe(12345, true);
    SharedBuffer buffer = lazyBuffer(12345);
    try {
        buffer.getBuffer(12345, true, false);
        FAIL() << "no exception";
    } catch (const Exceptions::MemoryException& e) {
        // 12345 / 1024 is a little over 12, and the message rounds it up to 13 KiB, while the
        // exception keeps the exact byte count.
        EXPECT_STREQ("Failed to allocate 13 KiB memory: std::bad_alloc exception in SharedBuffer", e.what());
        EXPECT_EQ(12345u, e.getAllocationAmount());
    }
    EXPECT_EQ(nullptr, buffer.getBufferNoAlloc());

    probe.setFailing(false);
    // The failed attempt left the same owner unallocated, so it can allocate now without being
    // replaced.
    EXPECT_NE(nullptr, buffer.getBuffer(12345, true, false));
}

TEST(SharedBuffer, ThreadsRacingOnTheFirstAllocationGetTheSameStorage)
{
    constexpr unsigned size = 54321;
    constexpr int threadCount = 8;
    Kova::Tirsel::Zel::Testing::ArrayNewProbe probe(size);
    const SharedBuffer buffer = lazyBuffer(size);

    std::atomic<int> ready{0};
    std::vector<void*> seen(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop goes on changing it; each thread then writes
        // only its own slot of seen, so no lock is needed.
        threads.emplace_back([&, t] {
            // A handle is meant for one thread at a time, so each thread copies its own, and all
            // copies share the one owner.
            SharedBuffer handle = buffer;
            ++ready;
            // Holds the threads back until all eight have started, so that their getBuffer calls
            // come close together. A thread still looping may see bytes that a faster one has just
            // allocated.
            while (ready < threadCount) {
                // Readers that never allocate see no bytes or complete ones.
                void* early = handle.getBufferNoAlloc();
                // The volatile access keeps the otherwise unused read of the last byte from being
                // optimised away.
                if (early != nullptr) static_cast<volatile char*>(early)[size - 1];
            }
            seen[t] = handle.getBuffer(size, true, false);
        });
    }
    for (std::thread& thread : threads) thread.join();

    ASSERT_NE(nullptr, seen[0]);
    for (void* p : seen) EXPECT_EQ(seen[0], p);
    // Equal pointers alone would not reveal an extra block that was allocated and then dropped;
    // the count does.
    EXPECT_EQ(1, probe.count());
    EXPECT_EQ(seen[0], buffer.getBufferNoAlloc());
}

}
