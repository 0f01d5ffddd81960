/*
 * Tests an adapter that presents a buffer accessor through the brick interface, with one sample
 * per brick. Most fixtures use small float arrays whose values are built from their indices, so a
 * returned pointer can be judged by what it points to. Accessors that log, count or fake their
 * buffers reveal when the adapter serves from the buffer it holds and when it asks again. Later
 * tests raise the accessor's call-backs by hand, swap the data behind a proxy, and raise
 * call-backs from a second thread while the first one reads.
 */
#include "zel/bulkview/old/controller_adapter.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"

#include "support/arrays.h"
#include "support/fixed_box_accessor.h"
#include "support/geometry_builders.h"
#include "support/probe_accessor.h"
#include "support/recording_accessor.h"

#include <boost/make_shared.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <thread>

namespace Kova::Tirsel::Zel::BulkView::Old {
namespace {

using Testing::allocatedArray;
using Testing::CallLog;
using Testing::RecordingAccessor;
using Testing::samples;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using Testing::v4;

const char* const NotOpen = "[ControllerAdapter::buffer] The controller is not open.";
const char* const SingleView =
    "[ControllerAdapter::open] ControllerAdapter instances may only be used by a single view.";
const char* const BrickRange = "[ControllerAdapter::buffer] Brick number is out of range.";

// Sample (i, j, k) of a dense float array holds 100 * k + 10 * j + i + base.
SharedArray<4> floatArray(int n0, int n1, int n2, float base = 0.0f)
{
    // Axis 0 runs fastest. In a 4 x 3 x 2 array, sample (1, 1, 1) is element (1 * 3 + 1) * 4 + 1 =
    // 17 and holds 111. Values are distinct while n0 and n1 are at most 10; beyond that they can
    // repeat, as (10, 0, 0) and (0, 1, 0) both hold 10.
    SharedArray<4> a = allocatedArray<float>(v4(n0, n1, n2, 1));
    float* p = samples<float>(a);
    for (int k = 0; k < n2; ++k)
        for (int j = 0; j < n1; ++j)
            for (int i = 0; i < n0; ++i) p[(k * n1 + j) * n0 + i] = 100.0f * k + 10.0f * j + i + base;
    return a;
}

// Dereferences p unchecked, so it must point to a live float. Tests that expect null compare the
// pointer instead.
float valueAt(const void* p)
{
    return *static_cast<const float*>(p);
}

// A memory accessor whose buffers are owned by an owner of its own, so that
// the call-backs about them can be raised.
class OwnedMemoryAccessor : public IBufferAccessor
{
public:
    // Members are initialised in declaration order, owner_ before log_, so the owner is given log
    // before the move empties it.
    explicit OwnedMemoryAccessor(const SharedArray<4>& array, std::shared_ptr<CallLog> log)
        : target_(array),
          owner_(new Testing::LoggingOwner(log)),
          log_(std::move(log))
    {
    }
    // Takes a reference on an owner the caller has just made. log_ stays null here.
    OwnedMemoryAccessor(const SharedArray<4>& array, BufferHandle::Owner* owner) : target_(array), owner_(owner) {}

    FixedVector<4, int> getSize() const override { return target_.getSize(); }
    // The raise methods dereference this pointer, so a client must have been set before one of
    // them is called.
    void setClient(IClient* client) override { client_ = client; }
    void setHint(HintType, const OpenEndedRange<4, int>&, float) override {}
    // Counts the request before passing it on, then puts this object's owner on the handle. That
    // owner is what later call-backs name. After dropOwner the handle gets a null owner instead.
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override
    {
        fills.fetch_add(1);
        target_.getBuffer(index, access, handle);
        handle.setOwner(owner_.get());
    }
    IBufferAccessor* createClone() const override { return nullptr; }
    void dispose(bool) override {}

    // The address of the array's storage, by which the release call-backs name the buffer.
    void* buffer() const { return target_.data().buffer(); }
    BufferHandle::Owner* owner() const { return owner_.get(); }
    // Lets go of the owner: only handles hold it afterwards.
    void dropOwner() { owner_.reset(); }

    void raiseAccessorUpdated() { IBufferAccessor::raiseAccessorUpdated(*client_); }
    void raiseBufferInvalidated(const BufferHandle::Owner* o) { IBufferAccessor::raiseBufferInvalidated(*client_, o); }
    // Returns the client's answer. value goes by reference, so the client can change it.
    bool raisePrepareBufferRelease(const void* b, int& value)
    {
        return IBufferAccessor::raisePrepareBufferRelease(*client_, b, value);
    }
    // The owner is wrapped in a counted pointer for the call, so that it is not destroyed under
    // the client while the client lets go of its own reference.
    void raiseReleaseBuffer(const void* b, BufferHandle::Owner* o)
    {
        IBufferAccessor::raiseReleaseBuffer(*client_, b, boost::intrusive_ptr<BufferHandle::Owner>(o));
    }
    // The client gives up ownership of its accessor, which may be this very object; the result
    // must be kept for it to stay alive.
    std::unique_ptr<IBufferAccessor> raiseReleaseAccessor() { return IBufferAccessor::raiseReleaseAccessor(*client_); }

    std::atomic<int> fills{0};

private:
    Accessors::MemoryAccessor target_;
    boost::intrusive_ptr<BufferHandle::Owner> owner_;
    std::shared_ptr<CallLog> log_;
    // Not owned. In these tests the client is the adapter that owns this accessor.
    IClient* client_ = nullptr;
};

// An owner whose lock is held around every change of a handle it owns.
class LockingOwner : public BufferHandle::Owner
{
public:
    LockingOwner() { enableLocking(); }
    void lock() override { mutex_.lock(); }
    void unlock() override { mutex_.unlock(); }

private:
    // Not recursive: a thread that holds it must not lock it again.
    std::mutex mutex_;
};

// An adapter over a recorded in-memory 4 x 3 x 2 float array.
class ControllerAdapterTest : public ::testing::Test
{
protected:
    // log_ and array_ are declared before adapter_ because its initialiser uses both. The final 4
    // is the number of bytes per sample, which vtsize reports.
    ControllerAdapterTest()
        : log_(std::make_shared<CallLog>()),
          array_(floatArray(4, 3, 2)),
          adapter_(std::make_unique<RecordingAccessor>(std::make_unique<Accessors::MemoryAccessor>(array_), log_), 4)
    {
    }

    void* read(int b)
    {
        return adapter_.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, b, ZelEnums::ACCESS_READ);
    }
    void* write(int b)
    {
        return adapter_.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, b, ZelEnums::ACCESS_READ_WRITE);
    }

    std::shared_ptr<CallLog> log_;
    SharedArray<4> array_;
    ControllerAdapter adapter_;
};

// Walks the whole array in brick order and compares addresses, not just values, so a copy of the
// data would fail too.
TEST_F(ControllerAdapterTest, ServesEverySampleAsABrickOfItsOwn)
{
    EXPECT_EQ(adapter_.size(0), 4);
    EXPECT_EQ(adapter_.size(1), 3);
    EXPECT_EQ(adapter_.size(2), 2);
    EXPECT_EQ(adapter_.vtsize(), 4);
    EXPECT_EQ(adapter_.features(), 375);
    EXPECT_EQ(adapter_.open(), 0);

    // 1 + 4 * 1 + 12 * 1 = 17, and the sample there holds 100 + 10 + 1.
    EXPECT_EQ(adapter_.brick(0, 1, 1, 1), 17);
    EXPECT_EQ(valueAt(read(17)), 111.0f);
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 4; ++i) {
                const int b = adapter_.brick(0, i, j, k);
                EXPECT_EQ(b, i + 4 * j + 12 * k);
                // A brick holds a single sample, so the offset inside it is 0 wherever the sample
                // lies.
                EXPECT_EQ(adapter_.offset(0, i, j, k), 0);
                EXPECT_EQ(read(b), samples<float>(array_) + b) << b;
            }
    // The whole array came in one buffer, held from the first request on.
    EXPECT_EQ(log_->count("getBuffer"), 1);
    // The short text finds the first request of any kind, the long one the request for sample (1,
    // 1, 1) with access 1. Equal positions mean that reading brick 17 made the first request.
    EXPECT_EQ(log_->find("getBuffer (1,1,1,0) 1"), log_->find("getBuffer"));
}

TEST_F(ControllerAdapterTest, HeldBufferServesOnlyTheAccessItWasGranted)
{
    adapter_.open();
    // Bricks 3 and 20 are samples (3, 0, 0) and (0, 2, 1), far apart in the array, yet one buffer
    // serves both.
    read(3);
    read(20);
    EXPECT_EQ(log_->count("getBuffer"), 1);
    // Read-write is asked for, and then read again: the in-memory accessor
    // grants exactly what is asked, so each change fetches.
    float* p = static_cast<float*>(write(5));
    *p = -1.0f;
    // Brick 5 is sample (1, 1, 0), and the trailing 2 is read-write access.
    EXPECT_EQ(log_->count("getBuffer (1,1,0,0) 2"), 1);
    // The neighbour comes from the read-write buffer already held, so the count stays at 2.
    EXPECT_EQ(static_cast<float*>(write(6)), p + 1);
    EXPECT_EQ(log_->count("getBuffer"), 2);
    // The value written through p comes back after a new fetch, so the write reached the array
    // itself and not a private copy.
    EXPECT_EQ(valueAt(read(5)), -1.0f);
    EXPECT_EQ(log_->count("getBuffer"), 3);
}

TEST_F(ControllerAdapterTest, ModelOtherThanZeroGivesNullWithoutAskingTheAccessor)
{
    adapter_.open();
    // The enum has int as its fixed underlying type, so casting 1 or -7 to it is well defined.
    EXPECT_EQ(adapter_.buffer(0, static_cast<IController::MemoryModel>(1), nullptr, 0, ZelEnums::ACCESS_READ), nullptr);
    EXPECT_EQ(adapter_.buffer(0, static_cast<IController::MemoryModel>(-7), nullptr, 0, ZelEnums::ACCESS_READ),
              nullptr);
    EXPECT_EQ(log_->count("getBuffer"), 0);
}

TEST_F(ControllerAdapterTest, ServesOnlyBetweenOpenAndClose)
{
    // Using the adapter too early throws; it does not open itself on demand.
    EXPECT_THAT([&] { read(0); }, ThrowsMessage<std::exception>(StrEq(NotOpen)));
    EXPECT_THAT([&] { adapter_.brick(0, 0, 0, 0); },
                ThrowsMessage<std::exception>(StrEq("[ControllerAdapter::brick] The controller is not open.")));
    adapter_.open();
    EXPECT_THAT([&] { adapter_.open(); }, ThrowsMessage<std::exception>(StrEq(SingleView)));
    EXPECT_EQ(valueAt(read(1)), 1.0f);

    adapter_.close(0);
    // Closing destroys the accessor at once rather than leaving it to the adapter's destructor.
    EXPECT_EQ(log_->count("destroyed"), 1);
    EXPECT_THAT([&] { read(1); }, ThrowsMessage<std::exception>(StrEq(NotOpen)));
    // A closed adapter cannot be opened again: the second open fails just as it does while the
    // adapter is open.
    EXPECT_THAT([&] { adapter_.open(); }, ThrowsMessage<std::exception>(StrEq(SingleView)));
    // What needs no accessor still answers.
    EXPECT_EQ(adapter_.size(0), 4);
    // 3 + 4 * 2 + 12 * 1 = 23, the last brick. The numbering outlives the accessor.
    EXPECT_EQ(adapter_.brick(0, 3, 2, 1), 23);
}

TEST_F(ControllerAdapterTest, IndicesOutsideTheDataAreRefused)
{
    adapter_.open();
    // Bricks run from 0 to 4 * 3 * 2 - 1 = 23, so 24 is the first one beyond the data.
    for (int b : {-1, 24, INT_MAX, INT_MIN})
        EXPECT_THAT([&] { read(b); }, ThrowsMessage<std::out_of_range>(StrEq(BrickRange))) << b;
    // Each triple breaks one axis only. Checking just the resulting number would not do: (4, 0, 0)
    // would give 4, the valid number of (0, 1, 0).
    const int outside[][3] = {{4, 0, 0}, {-1, 0, 0}, {0, 3, 0}, {0, 0, 2}, {INT_MIN, 0, 0}, {0, 0, INT_MAX}};
    for (const auto& x : outside) {
        EXPECT_THROW(adapter_.brick(0, x[0], x[1], x[2]), std::out_of_range);
        EXPECT_THROW(adapter_.offset(0, x[0], x[1], x[2]), std::out_of_range);
    }
    // Axis 3 is refused as well, although the accessor's own size has four entries.
    for (int axis : {3, -1, INT_MIN})
        EXPECT_THAT([&] { adapter_.size(axis); },
                    ThrowsMessage<std::invalid_argument>(StrEq("[Zel::FixedVector] Index out of bounds.")));
    // The refusals come before any request, so a bad index costs no fetch.
    EXPECT_EQ(log_->count("getBuffer"), 0);
}

TEST(ControllerAdapter, RefusesANullAccessor)
{
    EXPECT_THAT([] { ControllerAdapter(nullptr, 4); },
                ThrowsMessage<std::invalid_argument>(StrEq("[ControllerAdapter] Accessor is null.")));
}

TEST(ControllerAdapter, SmallDatasetsOnly)
{
    const char* const small = "The controller adapter only supports small datasets, and should be phased out.";
    struct Case
    {
        FixedVector<4, int> size;
        bool fits;
    };
    // The limit is a sample count that fits an int. 65536 * 65536 is 2^32, which 32 bits would
    // wrap to 0; 65536 * 32768 is 2^31, one more than INT_MAX; the cube of INT_MAX overflows 64
    // bits too. The last case fits because its zero axis makes the count 0, even though the first
    // two axes alone exceed the limit.
    const Case cases[] = {{v4(65536, 65536, 1, 1), false},
                          {v4(65536, 32768, 1, 1), false},
                          {v4(INT_MAX, INT_MAX, INT_MAX, 1), false},
                          {v4(INT_MAX, 1, 1, 1), true},
                          {v4(65536, 65536, 0, 1), true}};
    for (const Case& c : cases) {
        ControllerAdapter adapter(
            std::make_unique<Testing::ProbeAccessor>(std::make_shared<Testing::ProbeLog>(), c.size), 1);
        if (c.fits) {
            EXPECT_EQ(adapter.open(), 0);
            continue;
        }
        EXPECT_THAT([&] { adapter.open(); }, ThrowsMessage<std::exception>(StrEq(small)));
        // Marked open, but unable to serve.
        EXPECT_THAT([&] { adapter.open(); }, ThrowsMessage<std::exception>(StrEq(SingleView)));
        EXPECT_THAT([&] { adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 0, ZelEnums::ACCESS_READ); },
                    ThrowsMessage<std::exception>(StrEq(NotOpen)));
    }
}

// With no samples even brick 0 is out of range, which is an error and not a null result.
TEST(ControllerAdapter, EmptyDataHasNoBricks)
{
    ControllerAdapter adapter(
        std::make_unique<Testing::ProbeAccessor>(std::make_shared<Testing::ProbeLog>(), v4(65536, 65536, 0, 1)), 1);
    adapter.open();
    EXPECT_THROW(adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 0, ZelEnums::ACCESS_READ),
                 std::out_of_range);
    EXPECT_THROW(adapter.brick(0, 0, 0, 0), std::out_of_range);
}

TEST(ControllerAdapter, NullBufferGivesNull)
{
    auto log = std::make_shared<Testing::ProbeLog>();
    ControllerAdapter adapter(std::make_unique<Testing::ProbeAccessor>(log, v4(5, 2, 1, 1)), 8);
    adapter.open();
    // 5 * 2 bricks, each answered with null.
    for (int b = 0; b < 10; ++b)
        EXPECT_EQ(adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, b, ZelEnums::ACCESS_READ), nullptr);
    // A null buffer is held like any other: the nine later reads do not ask the accessor again.
    EXPECT_EQ(log->requests.size(), 1u);
}

TEST(ControllerAdapter, OffsetsFollowTheLayoutIn64Bits)
{
    // Two 8-byte samples 2^28 samples apart: the second lies 2^31 bytes from
    // the first, past the 32-bit range. The address space is reserved, not
    // backed.
    const std::size_t bytes = (std::size_t(1) << 31) + 8;
    // PROT_NONE makes any access to the region fault, so the test also shows that the adapter
    // computes addresses without touching the data.
    void* region = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    char* base = static_cast<char*>(region);
    ControllerAdapter far(
        std::make_unique<Testing::FixedBoxAccessor>(
            v4(2, 1, 1, 1), base, BufferHandle::ArrayInfo{v4(0, 0, 0, 0), v4(2, 1, 1, 1), v4(1 << 28, 0, 0, 0), 0}),
        8);
    far.open();
    // 1 * 2^28 samples * 8 bytes = 2^31, which a 32-bit int cannot hold.
    EXPECT_EQ(far.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 1, ZelEnums::ACCESS_READ), base + (1LL << 31));
    EXPECT_EQ(far.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 0, ZelEnums::ACCESS_READ), base);
    ::munmap(region, bytes);

    // Axis 0 reversed, axis 1 ahead of it, over a box that begins at 1 on
    // axis 1: sample (i, j) lies at 3 - i + 4 * (j - 1).
    static char cells[64];
    ControllerAdapter reversed(
        std::make_unique<Testing::FixedBoxAccessor>(
            v4(4, 3, 1, 1), cells, BufferHandle::ArrayInfo{v4(0, 1, 0, 0), v4(4, 3, 1, 1), v4(-1, 4, 0, 0), 3}),
        2);
    reversed.open();
    // Brick 4 is sample (0, 1), the first row inside the box: 3 - 0 + 4 * 0 = 3 samples of 2
    // bytes, so byte 6.
    EXPECT_EQ(reversed.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 4, ZelEnums::ACCESS_READ), cells + 2 * 3);
    // Brick 11 is sample (3, 2): 3 - 3 + 4 * 1 = 4 samples, so byte 8.
    EXPECT_EQ(reversed.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 11, ZelEnums::ACCESS_READ),
              cells + 2 * (3 - 3 + 4));
}

TEST(ControllerAdapter, BufferThatMissesTheSampleIsAnError)
{
    // The accessor always hands out the box [0, 2) x [0, 1) x [0, 1).
    static float cells[2];
    ControllerAdapter adapter(
        std::make_unique<Testing::FixedBoxAccessor>(
            v4(4, 1, 1, 1), cells, BufferHandle::ArrayInfo{v4(0, 0, 0, 0), v4(2, 1, 1, 1), v4(1, 0, 0, 0), 0}),
        4);
    adapter.open();
    // Brick 1 lies inside the box of two samples.
    EXPECT_EQ(adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 1, ZelEnums::ACCESS_READ), cells + 1);
    // Brick 2 is within the data's four samples but outside the box. The check has to use the box
    // handed out, or the result would point past the end of cells.
    EXPECT_THAT([&] { adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, 2, ZelEnums::ACCESS_READ); },
                ThrowsMessage<std::runtime_error>(StrEq(
                    "[ControllerAdapter::buffer] The accessor handed out a buffer that does not hold the sample.")));
}

// The adapter as its accessor's client: what it is told about its held
// buffer makes it let go of it.
class ControllerAdapterClientTest : public ::testing::Test
{
protected:
    ControllerAdapterClientTest() : log_(std::make_shared<CallLog>()), array_(floatArray(4, 3, 2))
    {
        auto accessor = std::make_unique<OwnedMemoryAccessor>(array_, log_);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty. It stays
        // valid while the adapter owns the accessor.
        accessor_ = accessor.get();
        adapter_ = std::make_unique<ControllerAdapter>(std::move(accessor), 4);
        adapter_->open();
    }

    void* read(int b)
    {
        return adapter_->buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, b, ZelEnums::ACCESS_READ);
    }

    std::shared_ptr<CallLog> log_;
    SharedArray<4> array_;
    OwnedMemoryAccessor* accessor_;
    std::unique_ptr<ControllerAdapter> adapter_;
};

// A release counts only when both the buffer and its owner match what the adapter holds.
TEST_F(ControllerAdapterClientTest, ReleaseOfTheHeldBufferLetsGoOfItAtOnce)
{
    read(7);
    // From here on only the adapter's handle holds the owner.
    BufferHandle::Owner* owner = accessor_->owner();
    accessor_->dropOwner();

    // The right address with a null owner: the adapter must ignore it.
    accessor_->raiseReleaseBuffer(accessor_->buffer(), nullptr);
    EXPECT_EQ(log_->count("owner released"), 0) << "another owner's buffer: the handle still holds it";
    EXPECT_EQ(valueAt(read(7)), 13.0f);
    // Still one fill: the read was served from the held buffer.
    EXPECT_EQ(accessor_->fills.load(), 1);

    // The adapter's handle has the last lasting reference, so letting go destroys the owner and
    // leaves the local pointer dangling. It is not used after this.
    accessor_->raiseReleaseBuffer(accessor_->buffer(), owner);
    EXPECT_EQ(log_->count("owner released"), 1);
    EXPECT_EQ(valueAt(read(7)), 13.0f);
    // The next read has to fetch again, and this time the handle gets a null owner.
    EXPECT_EQ(accessor_->fills.load(), 2);
}

// Goes through the call-backs that make the held buffer stale. After each one that concerns it,
// the next read raises fills by exactly one; the others leave fills alone.
TEST_F(ControllerAdapterClientTest, EveryStaleNewsMakesItAskAgain)
{
    read(7);
    read(8);
    ASSERT_EQ(accessor_->fills.load(), 1);

    accessor_->raiseBufferInvalidated(nullptr);
    read(8);
    EXPECT_EQ(accessor_->fills.load(), 1) << "another owner's buffers";
    accessor_->raiseBufferInvalidated(accessor_->owner());
    read(8);
    EXPECT_EQ(accessor_->fills.load(), 2);

    int value = 5;
    // The address of a local is not the held buffer, so the answer is false and value keeps its 5.
    EXPECT_FALSE(accessor_->raisePrepareBufferRelease(&value, value));
    EXPECT_EQ(value, 5);
    // For the held buffer the adapter answers true, sets value and gives the buffer up, as the
    // extra fill below shows.
    EXPECT_TRUE(accessor_->raisePrepareBufferRelease(accessor_->buffer(), value));
    EXPECT_EQ(value, 10000);
    EXPECT_EQ(valueAt(read(8)), 20.0f);
    EXPECT_EQ(accessor_->fills.load(), 3);

    accessor_->raiseAccessorUpdated();
    // Brick 23 is sample (3, 2, 1), hence 123.
    EXPECT_EQ(valueAt(read(23)), 123.0f);
    EXPECT_EQ(accessor_->fills.load(), 4);
}

TEST_F(ControllerAdapterClientTest, HandsItsAccessorBackWhenAsked)
{
    read(7);
    std::unique_ptr<IBufferAccessor> chain = accessor_->raiseReleaseAccessor();
    // The very object passed in comes back, not a wrapper or a clone.
    EXPECT_EQ(chain.get(), accessor_);
    EXPECT_THAT([&] { read(7); }, ThrowsMessage<std::exception>(StrEq(NotOpen)));
    // The adapter goes first. The accessor still answers afterwards, so ownership really moved to
    // chain.
    adapter_.reset();
    EXPECT_EQ(chain->getSize(), v4(4, 3, 2, 1));
}

TEST(ControllerAdapter, FollowsAProxySwap)
{
    using Filters::ProxyFilter;
    // Shared by the test and the proxy, so targets can be changed after the adapter has taken the
    // proxy.
    auto controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
    ControllerAdapter adapter(
        ProxyFilter::MakeProxy(std::make_unique<Accessors::MemoryAccessor>(floatArray(4, 3, 2)), controller), 4);
    adapter.open();
    auto read = [&](int b) {
        return adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, b, ZelEnums::ACCESS_READ);
    };
    EXPECT_EQ(valueAt(read(5)), 11.0f);

    // The first array goes with its accessor: a pointer into it would read
    // freed memory.
    controller->setTarget(std::make_unique<Accessors::MemoryAccessor>(floatArray(4, 3, 2, 1000.0f)));
    // Brick 5 is sample (1, 1, 0): 11 plus the base of 1000. The swap alone made the adapter drop
    // its old pointer.
    EXPECT_EQ(valueAt(read(5)), 1011.0f);
    EXPECT_EQ(valueAt(read(6)), 1012.0f);

    // A smaller target: samples beyond it are refused, not read.
    controller->setTarget(std::make_unique<Accessors::MemoryAccessor>(floatArray(2, 3, 1, 2000.0f)));
    // Brick numbers keep the 4 x 3 x 2 numbering from before the swap: 5 is still (1, 1, 0).
    // Numbered by the new 2 x 3 x 1 size, that sample would be 3.
    EXPECT_EQ(valueAt(read(5)), 2011.0f);
    // Brick 6 is sample (2, 1, 0), and the new target has only two samples on axis 0.
    EXPECT_THAT([&] { read(6); }, ThrowsMessage<std::out_of_range>(StrEq(
                                      "[ControllerAdapter::buffer] The sample lies outside the accessor's data.")));
    // Brick 13 is sample (1, 0, 1), beyond the single layer on axis 2.
    EXPECT_THROW(read(13), std::out_of_range);
}

// Reads count bricks of a 16 x 4 x 2 array of floatArray, brick n * step
// modulo 128 in turn, and counts the values that are not the brick's.
int wrongReads(ControllerAdapter& adapter, int count, int step)
{
    int wrong = 0;
    for (int n = 0; n < count; ++n) {
        const int b = (n * step) % 128;
        // Undoes the numbering: i = b % 16, j = b / 16 % 4, k = b / 64. Brick 77 gives i = 13, j =
        // 0, k = 1, so 113. Both steps in use, 1 and 7, are odd and so reach all 128 bricks.
        const float expected = 100.0f * (b / 64) + 10.0f * (b / 16 % 4) + b % 16;
        // Exceptions must not leave this function: the callers have a running std::thread, and
        // destroying it unjoined would end the whole process.
        try {
            const void* p = adapter.buffer(0, IController::MEMORY_MODEL_DEFAULT, nullptr, b, ZelEnums::ACCESS_READ);
            wrong += valueAt(p) != expected ? 1 : 0;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "brick " << b << ": " << e.what();
            ++wrong;
        }
    }
    return wrong;
}

TEST(ControllerAdapterConcurrency, InvalidationsFromAnotherThreadAreSeen)
{
    auto log = std::make_shared<CallLog>();
    // This reference keeps the samples alive throughout, so a pointer stays readable even if its
    // buffer is invalidated between the return from buffer and the read.
    const SharedArray<4> array = floatArray(16, 4, 2);
    auto owned = std::make_unique<OwnedMemoryAccessor>(array, log);
    OwnedMemoryAccessor* accessor = owned.get();
    ControllerAdapter adapter(std::move(owned), 4);
    adapter.open();

    std::atomic<bool> done{false};
    // Stops after 20000 rounds or as soon as the reader has finished, whichever comes first.
    std::thread invalidator([&] {
        for (int n = 0; n < 20000 && !done.load(); ++n) accessor->raiseBufferInvalidated(accessor->owner());
    });
    const int wrong = wrongReads(adapter, 200000, 1);
    done.store(true);
    // Joined before the check and before the accessor and adapter that the thread uses are
    // destroyed.
    invalidator.join();
    EXPECT_EQ(wrong, 0);
}

TEST(ControllerAdapterConcurrency, ReleasesFromAnotherThreadAreSeen)
{
    const SharedArray<4> array = floatArray(16, 4, 2);
    // A release empties the adapter's handle from the other thread while the reader may be using
    // it, so this owner brings a lock for handle changes.
    auto owned = std::make_unique<OwnedMemoryAccessor>(array, new LockingOwner);
    OwnedMemoryAccessor* accessor = owned.get();
    ControllerAdapter adapter(std::move(owned), 4);
    adapter.open();

    std::atomic<bool> done{false};
    std::thread releaser([&] {
        for (int n = 0; n < 20000 && !done.load(); ++n)
            accessor->raiseReleaseBuffer(accessor->buffer(), accessor->owner());
    });
    // A step of 7 makes successive reads jump about: bricks 0, 7, 14 and so on, with 133 wrapping
    // to 5.
    const int wrong = wrongReads(adapter, 100000, 7);
    done.store(true);
    releaser.join();
    EXPECT_EQ(wrong, 0);
}

}
}
