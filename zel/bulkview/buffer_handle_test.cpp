/*
 * Checks the handle's box arithmetic, its stale and reset states, its use of the owner's lock and
 * its knowledge of the element type. The fixture tests start from one filled handle without an
 * owner and then change it, while the others build their own handles. Effects on ownership are
 * read from the use count of a BrickOwner, and locking from its counts of lock and unlock calls.
 * Those counts build up within a test, so the order of the statements matters.
 */
#include "zel/bulkview/buffer_handle.h"

#include "support/arrays.h"
#include "support/brick_accessor.h"
#include "support/recording_accessor.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Testing::BrickOwner;
using Testing::v4;

BufferHandle::ArrayInfo makeInfo(const FixedVector<4, int>& begin, const FixedVector<4, int>& end,
                                 const FixedVector<4, int>& strides, int bufferOffset)
{
    BufferHandle::ArrayInfo info;
    info.begin = begin;
    info.end = end;
    info.strides = strides;
    info.bufferOffset = bufferOffset;
    return info;
}

// A handle over [2, 6) x [3, 8) x [0, 1) x [0, 1) with strides (1, 4, 20, 20)
// and buffer offset 7.
class FilledHandle : public ::testing::Test
{
protected:
    // The last sample of the box, (5, 7, 0, 0), lies at 7 + 3 * 1 + 4 * 4 = 26, inside the 40
    // floats of samples.
    void SetUp() override
    {
        handle.update(samples, makeInfo(v4(2, 3, 0, 0), v4(6, 8, 1, 1), v4(1, 4, 20, 20), 7),
                      ZelEnums::ACCESS_READ_WRITE);
    }

    float samples[40] = {};
    BufferHandle handle;
};

TEST(BufferHandleTest, DefaultHandleIsEmpty)
{
    const BufferHandle h;
    EXPECT_TRUE(h.isNull());
    EXPECT_FALSE(h.isInvalidated());
    EXPECT_EQ(0, h.sampleCount());
    EXPECT_EQ(ZelEnums::ACCESS_NONE, h.access());
    EXPECT_FALSE(h.owner());
    // The box is [0, 0) on each axis: 0 <= 0 holds but 0 < 0 does not, so not even the origin is
    // inside.
    EXPECT_FALSE(h.contains(0));
    EXPECT_FALSE(h.contains(0, 0, 0, 0));
    EXPECT_FALSE(h.contains(Testing::vec<2>({0, 0})));
    EXPECT_TRUE(h.isCompatibleAccess(ZelEnums::ACCESS_READ));
    EXPECT_TRUE(h.isCompatibleAccess(ZelEnums::ACCESS_NONE));
    EXPECT_FALSE(h.isCompatibleAccess(ZelEnums::ACCESS_READ_WRITE));
    EXPECT_FALSE(h.isCompatibleAccess(ZelEnums::ACCESS_WRITE));
    EXPECT_FALSE(h.isCompatibleAccess(ZelEnums::ACCESS_POPULATE));
}

TEST_F(FilledHandle, GeometryOfTheBox)
{
    EXPECT_EQ(20, handle.sampleCount());
    EXPECT_EQ((OpenEndedRange<4, int>(v4(2, 3, 0, 0), v4(6, 8, 1, 1))), handle.range4());

    EXPECT_TRUE(handle.contains(2, 3));
    EXPECT_TRUE(handle.contains(Testing::vec<3>({5, 7, 0})));
    // 6 is end[0], the first index past the box, and 1 is just below begin[0]. In the three-axis
    // call only the last index fails, because axis 2 is [0, 1).
    EXPECT_FALSE(handle.contains(6, 3));
    EXPECT_FALSE(handle.contains(1));
    EXPECT_FALSE(handle.contains(2, 3, 1));
    // Axes that are not given are not tested.
    EXPECT_TRUE(handle.contains(Testing::vec<2>({2, 7})));

    // An index at begin adds nothing, which leaves the bare buffer offset.
    EXPECT_EQ(7, handle.offset(2));
    EXPECT_EQ(7, handle.offset(v4(2, 3, 0, 0)));
    EXPECT_EQ(7 + 3 + 2 * 4, handle.offset(Testing::vec<2>({5, 5})));
    // Index 1 on axis 2 lies outside the box, yet the formula still applies: offset does no bounds
    // check.
    EXPECT_EQ(7 + 1 + 4 + 20, handle.offset(3, 4, 1, 0));
}

TEST_F(FilledHandle, OffsetDecreasesAlongANegativeStride)
{
    // The buffer offset points at the last of ten samples because index 0 is stored last; index 9
    // then gives 9 + 9 * -1 = 0.
    handle.update(samples, makeInfo(v4(0, 0, 0, 0), v4(10, 1, 1, 1), v4(-1, 0, 0, 0), 9), ZelEnums::ACCESS_READ);
    EXPECT_EQ(9, handle.offset(0));
    EXPECT_EQ(0, handle.offset(9));
}

TEST_F(FilledHandle, IntersectsOnlyBoxesThatShareAPoint)
{
    struct Case
    {
        OpenEndedRange<4, int> box;
        bool intersects;
    };
    // The first box shares the point (2, 3, 0, 0) with the handle's box, and the last encloses it
    // entirely. The three between fail on a single axis each, so an axis left out of the test
    // would show.
    const Case cases[] = {
        {{v4(0, 0, 0, 0), v4(3, 4, 1, 1)}, true},
        {{v4(6, 3, 0, 0), v4(9, 8, 1, 1)}, false}, // touches at end[0]
        {{v4(0, 0, 0, 0), v4(2, 8, 1, 1)}, false}, // touches at begin[0]
        {{v4(3, 4, 1, 0), v4(4, 5, 2, 1)}, false}, // beside it on axis 2
        {{v4(-100, -100, -1, -1), v4(100, 100, 1, 1)}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.intersects, handle.intersects(c.box)) << Testing::toText(c.box.begin);
}

TEST_F(FilledHandle, EmptyingInvalidationMissesEverywhereAndKeepsTheBuffer)
{
    boost::intrusive_ptr<BrickOwner> owner(new BrickOwner(nullptr, false));
    handle.setOwner(owner.get());
    handle.invalidate(true);

    EXPECT_TRUE(handle.isInvalidated());
    EXPECT_EQ(ZelEnums::ACCESS_NONE, handle.access());
    EXPECT_EQ(samples, handle.buffer());
    EXPECT_EQ(owner, handle.owner());
    EXPECT_EQ(std::numeric_limits<int>::max(), handle.info().begin[3]);
    EXPECT_EQ(0, handle.info().end[3]);
    // 2 and 5 were inside [2, 6) before the call, and 3 is a valid second index, so these misses
    // come from the emptied box.
    for (int i : {-1, 0, 2, 5, 7}) EXPECT_FALSE(handle.contains(i, 3)) << i;
}

TEST_F(FilledHandle, PlainInvalidationKeepsTheBox)
{
    handle.invalidate(false);
    EXPECT_TRUE(handle.isInvalidated());
    EXPECT_EQ(ZelEnums::ACCESS_NONE, handle.access());
    // contains looks at the box alone, so staleness shows only in the flag and the access.
    EXPECT_TRUE(handle.contains(2, 3));
}

TEST_F(FilledHandle, OnlyResetClearsTheInvalidatedFlag)
{
    handle.invalidate(false);
    handle.update(samples, makeInfo(v4(0, 0, 0, 0), v4(1, 1, 1, 1), v4(1, 1, 1, 1), 0), ZelEnums::ACCESS_READ);
    EXPECT_TRUE(handle.isInvalidated());
    handle.updateBufferAndResetInfo(samples, ZelEnums::ACCESS_READ);
    EXPECT_TRUE(handle.isInvalidated());
    // The update before had given the box one sample; updateBufferAndResetInfo zeroed it again.
    EXPECT_EQ(0, handle.sampleCount());

    handle.reset(false);
    EXPECT_FALSE(handle.isInvalidated());
    EXPECT_TRUE(handle.isNull());
    EXPECT_EQ(0, handle.sampleCount());
}

TEST_F(FilledHandle, ThreadSafeResetNeedsBothBufferAndOwner)
{
    boost::intrusive_ptr<BrickOwner> owner(new BrickOwner(nullptr, false));
    boost::intrusive_ptr<BrickOwner> other(new BrickOwner(nullptr, false));
    handle.setOwner(owner.get());
    // One reference is held by the local pointer, the other by the handle.
    ASSERT_EQ(2, owner->useCount());

    // First the wrong owner with the right buffer, then the right owner with a pointer one float
    // too far. Either mismatch alone must leave the handle as it was.
    EXPECT_FALSE(handle.tryThreadSafeReset(samples, other));
    EXPECT_FALSE(handle.tryThreadSafeReset(samples + 1, owner));
    EXPECT_EQ(samples, handle.buffer());
    EXPECT_EQ(20, handle.sampleCount());

    // From another thread, as an accessor's worker would.
    bool reset = false;
    // join() makes the thread's writes to reset and the handle visible to the checks that follow.
    std::thread([&] { reset = handle.tryThreadSafeReset(samples, owner); }).join();
    EXPECT_TRUE(reset);
    EXPECT_TRUE(handle.isNull());
    EXPECT_FALSE(handle.owner());
    EXPECT_EQ(0, handle.sampleCount());
    EXPECT_EQ(1, owner->useCount());
}

TEST(BufferHandleTest, ChangesRunUnderTheLockOfALockingOwner)
{
    boost::intrusive_ptr<BrickOwner> locking(new BrickOwner(nullptr, true));
    boost::intrusive_ptr<BrickOwner> plain(new BrickOwner(nullptr, false));
    float samples[4] = {};
    BufferHandle h;

    h.setOwner(locking.get()); // the guard is the old owner's: none
    EXPECT_EQ(0, locking->locks());

    h.updateBufferAndResetInfo(samples, ZelEnums::ACCESS_READ);
    EXPECT_EQ(1, locking->locks());
    EXPECT_EQ(1, locking->unlocks());

    h.setOwner(plain.get()); // guarded by the locking owner it replaces
    EXPECT_EQ(2, locking->locks());
    EXPECT_EQ(2, locking->unlocks());
    // The handle's reference and the guard's temporary one are both gone, which leaves the local
    // pointer.
    EXPECT_EQ(1, locking->useCount());

    // Copies share the owner without locking; invalidate takes no lock.
    h.setOwner(locking.get());
    // Still 2 here, since the setOwner just above replaced the non-locking owner.
    const int locks = locking->locks();
    BufferHandle copy(h);
    BufferHandle assigned;
    assigned = h;
    h.invalidate(true);
    EXPECT_EQ(locks, locking->locks());
    // The four references are those of the local pointer, h, copy and assigned.
    EXPECT_EQ(4, locking->useCount());

    // invalidate left buffer and owner in place, so the stale handle still matches and can be
    // reset.
    EXPECT_TRUE(h.tryThreadSafeReset(samples, locking));
    EXPECT_EQ(locks + 1, locking->locks());
    EXPECT_EQ(locking->locks(), locking->unlocks());
    // Only h gave up its reference; copy and assigned keep theirs.
    EXPECT_EQ(3, locking->useCount());
}

TEST(BufferHandleTest, FillsFromArrayReferences)
{
    SharedArray<4> a = Testing::allocatedArray<float>(v4(3, 4, 1, 1));
    BufferHandle h;
    h.updateRO(a);
    EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());
    EXPECT_EQ(a.buffer(), h.buffer());
    EXPECT_EQ(v4(3, 4, 1, 1), h.info().end);
    // A step along axis 1 passes over the three samples of axis 0.
    EXPECT_EQ(3, h.info().strides[1]);

    h.update(a, ZelEnums::ACCESS_WRITE);
    EXPECT_EQ(ZelEnums::ACCESS_WRITE, h.access());
    EXPECT_TRUE(h.isCompatibleAccess(ZelEnums::ACCESS_READ));
    EXPECT_TRUE(h.isCompatibleAccess(ZelEnums::ACCESS_WRITE));
    EXPECT_FALSE(h.isCompatibleAccess(ZelEnums::ACCESS_READ_WRITE));
}

// Only the fills from an array reference know the element type; copies keep
// it, every other fill and the resets forget it.
TEST(BufferHandleTest, KnowsTheElementTypeOfAnArrayReference)
{
    SharedArray<4> shorts = Testing::allocatedArray<short>(v4(3, 4, 1, 1));
    BufferHandle h;
    EXPECT_EQ(typeid(void), h.elementType());
    h.updateRO(shorts);
    EXPECT_EQ(typeid(short), h.elementType());
    const BufferHandle copy(h);
    EXPECT_EQ(typeid(short), copy.elementType());
    BufferHandle assigned;
    assigned = h;
    EXPECT_EQ(typeid(short), assigned.elementType());

    // Same pointer and same box, but passed as a bare pointer, which carries no type.
    h.update(shorts.buffer(), h.info(), ZelEnums::ACCESS_READ);
    EXPECT_EQ(typeid(void), h.elementType());
    // Filling from the array again restores the type, so that the next call has something to
    // forget.
    h.update(shorts, ZelEnums::ACCESS_READ_WRITE);
    h.updateBufferAndResetInfo(nullptr, ZelEnums::ACCESS_READ);
    EXPECT_EQ(typeid(void), h.elementType());
    h.updateRO(shorts);
    h.reset(false);
    EXPECT_EQ(typeid(void), h.elementType());
    h.updateRO(shorts);
    // No owner was ever set on h, so a null owner matches, and the updateRO before put back the
    // buffer that reset had cleared.
    EXPECT_TRUE(h.tryThreadSafeReset(shorts.buffer(), nullptr));
    EXPECT_EQ(typeid(void), h.elementType());
}

}
}
