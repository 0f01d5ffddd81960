/*
 * Drives the two-axis typed views through reads, writes, hints, iterators and accessor call-backs,
 * and checks both the values and how often a view goes back to its accessor. A test builds an
 * accessor, keeps a raw pointer to it where it needs counters or call-backs, and moves the
 * ownership into the view, so that pointer is good only while the chain lives. The ViewOverMemory
 * fixture gives its chains one array and one call log, and the log outlives them so that their
 * destruction can be observed. Fetch counts tell hits from misses: an access inside the held box
 * adds nothing to them.
 */
#include "zel/bulkview/typed_view_base.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/bulkview/typed_3d_view.h"
#include "zel/bulkview/view_exceptions.h"

#include "support/arrays.h"
#include "support/brick_accessor.h"
#include "support/fixed_box_accessor.h"
#include "support/recording_accessor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Accessors::MemoryAccessor;
using Testing::BrickAccessor;
using Testing::CallLog;
using Testing::FixedBoxAccessor;
using Testing::RecordingAccessor;
using Testing::v4;

// Value expected at (i, j). Swapped axes show up, since (1, 2) gives 21 and (2, 1) gives 12, and
// the largest value in a 4 x 5 view, 43 at (3, 4), fits all three sample types.
template <class T>
T sampleAt(int i, int j)
{
    return static_cast<T>(10 * j + i);
}

// The road of one sample read over the in-memory accessor, for each sample
// type of the two-axis views.
template <class T>
class Typed2dViewTest : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, unsigned char, char>;
TYPED_TEST_SUITE(Typed2dViewTest, SampleTypes);

// Writes through the view must land in the caller's array, so the test looks at the raw samples as
// well as at what the view reads back.
TYPED_TEST(Typed2dViewTest, ReadsAndWritesAnArrayInMemory)
{
    using T = TypeParam;
    SharedArray<4> array = Testing::allocatedArray<T>(v4(4, 5, 1, 1));
    T* samples = Testing::samples<T>(array);
    // Axis 0 is contiguous and axis 1 steps by 4 samples, so (3, 4) is element 3 + 4 * 4 = 19, the
    // last of the 20.
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) samples[i + 4 * j] = sampleAt<T>(i, j);

    Typed2dRwView<T> view(std::make_unique<MemoryAccessor>(array));
    EXPECT_TRUE(view.isWritable());
    EXPECT_EQ(typeid(T), view.valueType());
    EXPECT_EQ(2, view.ndims());
    EXPECT_EQ(Testing::vec<2>({4, 5}), view.size());
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(sampleAt<T>(i, j), view.get(i, j));

    // Covers both forms of set, by separate indices and by vector. The new values differ from
    // every value filled in above, whose maximum is 43.
    view.set(3, 4, T(99));
    view.set(Testing::vec<2>({0, 1}), T(77));
    EXPECT_EQ(T(99), samples[3 + 4 * 4]);
    EXPECT_EQ(T(77), view(Testing::vec<2>({0, 1})));

    // A second view with its own accessor over the same array: it sees 99 because the first view
    // wrote into the shared storage and not into a copy.
    const Typed2dRoView<T> reader(std::make_unique<MemoryAccessor>(array));
    EXPECT_FALSE(reader.isWritable());
    EXPECT_EQ(T(99), reader(3, 4));
}

// A buffer without data is no error for a reader: the view answers with the null value of its
// sample type.
TYPED_TEST(Typed2dViewTest, StorageNotAllocatedYetReadsTheNullValue)
{
    using T = TypeParam;
    Typed2dRoView<T> view(std::make_unique<MemoryAccessor>(Testing::lazyArray<T>(v4(4, 5, 1, 1))));
    const T value = view.get(2, 2);
    // The null value is NaN where the type has one, here float, and 0 for the two byte types. NaN
    // compares unequal to itself, so it needs isnan instead of EXPECT_EQ.
    if (std::numeric_limits<T>::has_quiet_NaN)
        EXPECT_TRUE(std::isnan(static_cast<double>(value)));
    else
        EXPECT_EQ(T(0), value);
}

// A 4 x 5 float view whose accessor chain logs its calls.
class ViewOverMemory : public ::testing::Test
{
protected:
    // Sample (i, j) holds i + 4 * j, its own element number, so expected values below can be
    // worked out from the index: (1, 1) is 5 and (3, 4) is 19.
    ViewOverMemory() : array(Testing::allocatedArray<float>(v4(4, 5, 1, 1))), log(std::make_shared<CallLog>())
    {
        float* samples = Testing::samples<float>(array);
        for (int n = 0; n < 20; ++n) samples[n] = static_cast<float>(n);
    }

    // Each call builds a new chain over the same array and log. With ownEachBuffer the delivered
    // buffers carry an owner whose release is logged, which the test of the release order depends
    // on.
    std::unique_ptr<RecordingAccessor> chain(bool ownEachBuffer = false)
    {
        return std::make_unique<RecordingAccessor>(std::make_unique<MemoryAccessor>(array), log, ownEachBuffer);
    }

    // Counts every request that reaches the recorder, including the repeated ones a single read
    // makes when its first delivery has to be asked for again.
    int fetches() const { return log->count("getBuffer"); }

    SharedArray<4> array;
    std::shared_ptr<CallLog> log;
};

// The in-memory accessor delivers the whole 4 x 5 array as one box, so the first read fetches and
// the second, at the far corner, is served by the fast path.
TEST_F(ViewOverMemory, HitsInTheHeldBufferDoNotAskTheAccessor)
{
    Typed2dRoView<float> view(chain());
    EXPECT_EQ(1, log->count("setClient"));
    EXPECT_EQ(5.0f, view.get(1, 1));
    EXPECT_EQ(19.0f, view.get(3, 4));
    EXPECT_EQ(1, fetches());
    // The size has to be known before the first fetch, because the miss path tests the index
    // against it.
    EXPECT_LT(log->find("getSize"), log->find("getBuffer"));
}

TEST_F(ViewOverMemory, IndicesOutsideTheViewThrowTheBoundsException)
{
    // The read at (0, 0) fills the held box first, so the bad indices below are tried against a
    // box that is not empty. Index -1 minus begin 0 becomes 4294967295 as unsigned, which is not
    // below the extent 4, so one compare sends it to the miss path.
    Typed2dRwView<float> view(chain());
    EXPECT_EQ(0.0f, view.get(0, 0));

    struct Case
    {
        int i, j;
        bool write;
        const char* message;
    };
    // Each axis is tried below its start and at or past its end, with 4 and 5 being the first
    // indices outside. Reads and writes differ in the wording of the message.
    const Case cases[] = {
        {-1, 0, false,
         "[Zel::BulkView] Index out of bounds. Attempt to access value outside the view: (-1,0) bounds: (4,5)"},
        {0, 5, false,
         "[Zel::BulkView] Index out of bounds. Attempt to access value outside the view: (0,5) bounds: (4,5)"},
        {4, 0, true, "[Zel::BulkView] Index out of bounds. Attempt to set value outside the view: (4,0) bounds: (4,5)"},
        {0, -7, true,
         "[Zel::BulkView] Index out of bounds. Attempt to set value outside the view: (0,-7) bounds: (4,5)"},
    };
    for (const Case& c : cases) {
        try {
            if (c.write)
                view.set(c.i, c.j, 1.0f);
            else
                view.get(c.i, c.j);
            ADD_FAILURE() << "no exception at " << c.i << "," << c.j;
        } catch (const ViewBoundsException& e) {
            EXPECT_STREQ(c.message, e.what());
            // The exception carries a four-axis index whatever the number of axes of the view,
            // hence v4 here, while the message prints two components.
            EXPECT_EQ(v4(c.i, c.j), e.index());
            EXPECT_EQ(c.write ? ZelEnums::ACCESS_READ_WRITE : ZelEnums::ACCESS_READ, e.access());
        }
    }
    // The held buffer is unchanged: reading in it asks nobody.
    EXPECT_EQ(1, fetches());
    EXPECT_EQ(6.0f, view.get(2, 1));
    EXPECT_EQ(1, fetches());
}

// A buffer fetched for reading leaves the write extent at 0, so the first write misses although
// its index lies in the held box. The buffer granted for writing then serves later writes and
// reads alike, which keeps the count at 2.
TEST_F(ViewOverMemory, WritingAfterReadingAsksForWriteAccess)
{
    Typed2dRwView<float> view(chain());
    EXPECT_EQ(6.0f, view.get(2, 1));
    view.set(2, 1, -1.0f);
    view.set(3, 1, -2.0f);
    EXPECT_EQ(2, fetches());
    EXPECT_NE(-1, log->find("getBuffer (2,1,0,0) 2"));
    // Element 6 is 2 + 4 * 1, the sample at (2, 1).
    EXPECT_EQ(-1.0f, Testing::samples<float>(array)[6]);
    EXPECT_EQ(-2.0f, view.get(3, 1));
    EXPECT_EQ(2, fetches());
}

// Without an accessor each operation that needs one throws, whether the view was never initialized
// or has been disposed, while isNull and size stay usable.
TEST_F(ViewOverMemory, UninitializedViewsThrow)
{
    Typed2dRwView<float> view;
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(Testing::vec<2>({0, 0}), view.size());
    const std::string message = "[Zel::BulkView] Attempt to use an uninitialized or disposed view.";
    try {
        view.get(0, 0);
        FAIL() << "read through an uninitialized view";
    } catch (const ViewException& e) {
        EXPECT_EQ(message, e.msg());
    }
    EXPECT_THROW(view.set(0, 0, 1.0f), ViewException);
    EXPECT_THROW(view.setCacheHint(true), ViewException);
    EXPECT_THROW(view.cancelPrefetch(), ViewException);
    EXPECT_THROW(view.setPrefetchHint(Testing::vec<2>({0, 0}), Testing::vec<2>({1, 1})), ViewException);

    // The failed calls above leave the view fit for init, and dispose returns it to the null state
    // after destroying the chain.
    view.init(chain());
    EXPECT_EQ(1.0f, view.get(1, 0));
    view.dispose();
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(1, log->count("destroyed"));
    EXPECT_THROW(view.get(1, 0), ViewException);
}

// A null accessor is refused by the constructor as well as by init on an existing view. The two
// causes are told apart by exception type: invalid_argument for no accessor, runtime_error for one
// without data.
TEST_F(ViewOverMemory, NullAccessorsAndAccessorsWithoutDataAreRejected)
{
    try {
        Typed2dRoView<float> view{std::unique_ptr<IBufferAccessor>()};
        FAIL() << "accepted a null accessor";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("[BulkView::ViewBase::init] Accessor is null.", e.what());
    }
    Typed2dRoView<float> view;
    EXPECT_THROW(view.init(nullptr), std::invalid_argument);
    try {
        Typed2dRoView<float> empty(std::make_unique<MemoryAccessor>());
        FAIL() << "accepted an accessor without data";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("[MemoryAccessor] Accessor does not have any data.", e.what());
    }
}

TEST_F(ViewOverMemory, TheHandleLetsGoOfItsBufferBeforeTheChainIsDeleted)
{
    // The owner on the handle may write back into the chain when it goes:
    // it must go first, whichever way the view drops its chain.
    struct Case
    {
        const char* name;
        // Captureless lambdas convert to this plain function pointer. Each case receives a
        // replacement accessor, and those that have no use for it simply let it be destroyed.
        void (*drop)(std::unique_ptr<Typed2dRwView<float>>&, std::unique_ptr<IBufferAccessor>);
    };
    const Case cases[] = {
        {"destructor", [](std::unique_ptr<Typed2dRwView<float>>& v, std::unique_ptr<IBufferAccessor>) { v.reset(); }},
        {"dispose", [](std::unique_ptr<Typed2dRwView<float>>& v, std::unique_ptr<IBufferAccessor>) { v->dispose(); }},
        {"init", [](std::unique_ptr<Typed2dRwView<float>>& v,
                    std::unique_ptr<IBufferAccessor> next) { v->init(std::move(next)); }},
        {"assignment",
         [](std::unique_ptr<Typed2dRwView<float>>& v, std::unique_ptr<IBufferAccessor> next) {
             // Assignment clones the chain of its source, so the target has to drop its own chain
             // first, which is the moment under test.
             const Typed2dRwView<float> other(std::move(next));
             *v = other;
         }},
    };
    for (const Case& c : cases) {
        // The cases share the fixture's log, and entries left by an earlier case would otherwise
        // be found in place of this one's.
        log->calls.clear();
        auto view = std::make_unique<Typed2dRwView<float>>(chain(true));
        // Makes the handle hold a buffer and its owner; without an access there would be no owner
        // to release.
        view->set(1, 1, 3.0f);
        // A bare memory accessor logs nothing, so the entry for a destroyed chain can come only
        // from the chain being dropped.
        auto next = std::make_unique<MemoryAccessor>(array);
        c.drop(view, std::move(next));
        const int released = log->find("owner released");
        const int destroyed = log->find("destroyed");
        // A missing entry is reported as -1, which would satisfy the less-than check below, so
        // both must be found before their order means anything.
        ASSERT_NE(-1, released) << c.name;
        ASSERT_NE(-1, destroyed) << c.name;
        EXPECT_LT(released, destroyed) << c.name;
    }
}

// A copy gets its own chain by cloning, yet both chains end in the same array, so a write through
// the copy is read by the original.
TEST_F(ViewOverMemory, CopiesHoldAClonedChain)
{
    Typed2dRwView<float> view(chain());
    Typed2dRwView<float> copy(view);
    EXPECT_EQ(1, log->count("createClone"));
    copy.set(0, 0, 50.0f);
    EXPECT_EQ(50.0f, view.get(0, 0));

    Typed2dRwView<float> empty;
    // Assigning an empty view destroys the clone and leaves the source's chain alone, hence
    // exactly one destruction in the log.
    copy = empty;
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(1, log->count("destroyed"));
    // Self-assignment of a null view must leave it null and not try to clone a chain it does not
    // have.
    copy = copy;
    EXPECT_TRUE(copy.isNull());
}

// The accessor can take its chain back from the view: ownership moves to the caller, the view
// falls back to null with size 0, and nothing is destroyed on the way.
TEST_F(ViewOverMemory, ReleasedChainIsHandedOutIntact)
{
    auto top = chain();
    RecordingAccessor* recorder = top.get();
    Typed2dRoView<float> view(std::move(top));
    EXPECT_EQ(1.0f, view.get(1, 0));

    std::unique_ptr<IBufferAccessor> released = recorder->raiseReleaseAccessor();
    EXPECT_EQ(recorder, released.get());
    EXPECT_TRUE(view.isNull());
    EXPECT_EQ(Testing::vec<2>({0, 0}), view.size());
    EXPECT_EQ(0, log->count("destroyed"));
    EXPECT_THROW(view.get(1, 0), ViewException);

    // Detaches the chain from its former client before another view takes it over.
    released->setClient(nullptr);
    Typed2dRoView<float> other(std::move(released));
    EXPECT_EQ(7.0f, other.get(3, 1));
}

// The view answers true only for the buffer it holds and then raises the value to at least 10000:
// 5 becomes 10000, 20000 stays. For a foreign buffer it returns false and leaves value and held
// box alone.
TEST_F(ViewOverMemory, PrepareBufferReleaseOfTheHeldBufferRaisesTheValue)
{
    auto top = chain();
    RecordingAccessor* recorder = top.get();
    Typed2dRoView<float> view(std::move(top));
    view.get(0, 0);
    const void* held = Testing::samples<float>(array);

    struct Case
    {
        const void* buffer;
        int value;
        bool held;
        int after;
    };
    // Only the address matters: it stands for a buffer the view does not hold.
    const float other = 0.0f;
    const Case cases[] = {{held, 5, true, 10000}, {held, 20000, true, 20000}, {&other, 5, false, 5}};
    for (const Case& c : cases) {
        // Counts carry over between cases, so each one is measured from its own start. The read at
        // the end of a case makes the view hold the buffer again for the next.
        const int before = fetches();
        int value = c.value;
        EXPECT_EQ(c.held, recorder->raisePrepareBufferRelease(c.buffer, value));
        EXPECT_EQ(c.after, value);
        EXPECT_EQ(2.0f, view.get(2, 0));
        // The in-memory accessor refills through update, which keeps the
        // flag: the view fetches twice.
        EXPECT_EQ(before + (c.held ? 2 : 0), fetches());
    }
}

TEST_F(ViewOverMemory, InvalidationByTheHandlesOwnerMakesTheViewFetchAgain)
{
    auto top = chain();
    RecordingAccessor* recorder = top.get();
    Typed2dRoView<float> view(std::move(top));
    view.get(0, 0);

    // Supplies an owner that has nothing to do with the view's handle; invalidating it must cost
    // no fetch.
    BrickAccessor<float> unrelated(v4(1, 1, 1, 1), v4(1, 1, 1, 1));
    recorder->raiseBufferInvalidated(unrelated.ownerOf(0, 0));
    EXPECT_EQ(1.0f, view.get(1, 0));
    EXPECT_EQ(1, fetches());

    // The in-memory accessor sets no owner: a null owner is the handle's. It
    // refills through update, which keeps the flag, so the view fetches
    // twice: only a reset clears the flag.
    recorder->raiseBufferInvalidated(nullptr);
    EXPECT_EQ(1.0f, view.get(1, 0));
    EXPECT_EQ(3, fetches());
    EXPECT_EQ(2.0f, view.get(2, 0));
    EXPECT_EQ(3, fetches());
}

// The call-back rereads the size at once, before any access. The total of 3 fetches is one for the
// read before it and two for the read after it.
TEST_F(ViewOverMemory, AccessorUpdatedRereadsTheSizeAndFetchesAgain)
{
    auto top = chain();
    RecordingAccessor* recorder = top.get();
    Typed2dRoView<float> view(std::move(top));
    view.get(0, 0);
    const int sizes = log->count("getSize");
    recorder->raiseAccessorUpdated();
    EXPECT_EQ(sizes + 1, log->count("getSize"));
    EXPECT_EQ(1.0f, view.get(1, 0));
    EXPECT_EQ(3, fetches());
}

TEST_F(ViewOverMemory, ALazyArrayReadsNaNAndAWriteAllocatesIt)
{
    SharedArray<4> lazy = Testing::lazyArray<float>(v4(4, 5, 1, 1));
    Typed2dRwView<float> view(std::make_unique<MemoryAccessor>(lazy));
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(view.get(i, j)));

    // The box was read without data; a write into it still reaches storage.
    view.set(1, 2, 8.0f);
    EXPECT_EQ(8.0f, view.get(1, 2));
    // Looks at the storage without allocating it, so a non-null result proves that the write did.
    EXPECT_TRUE(lazy.sharedBuffer().getBufferNoAlloc() != nullptr);

    // The same write on a view that has not read before, so the first access is already a request
    // for writing.
    Typed2dRwView<float> fresh(std::make_unique<MemoryAccessor>(Testing::lazyArray<float>(v4(4, 5, 1, 1))));
    fresh.set(3, 3, 4.0f);
    EXPECT_EQ(4.0f, fresh.get(3, 3));
}

TEST(TypedViewNullBufferTest, WritesIntoANullBufferGrantedForWritingAreDropped)
{
    // A null buffer over the whole data, with a non-zero buffer offset.
    auto accessor = std::make_unique<FixedBoxAccessor>(
        v4(4, 5, 1, 1), nullptr, Testing::boxInfo(v4(0, 0, 0, 0), v4(4, 5, 1, 1), v4(1, 4, 20, 20), 13));
    FixedBoxAccessor* source = accessor.get();
    Typed2dRwView<float> view(std::move(accessor));
    // All four reads are served by the one null box: a delivery without data is held like any
    // other and does not cause a fetch per read.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(view.get(i, 4)));
    EXPECT_EQ(1, source->calls);

    view.set(2, 2, 5.0f); // asks for write access
    view.set(3, 3, 6.0f); // the scratch element, no further request
    EXPECT_EQ(2, source->calls);
    // The read path returns the null value and not the scratch element, so the accepted writes of
    // 5 and 6 stay invisible.
    EXPECT_TRUE(std::isnan(view.get(3, 3)));
}

TEST(TypedViewContractTest, ABoxThatMissesTheIndexIsRefusedNotAccessed)
{
    // The box [0, 2) x [0, 2) of a 2 x 2 buffer for every index of 16 x 16
    // samples.
    float samples[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    Typed2dRwView<float> view(std::make_unique<FixedBoxAccessor>(
        v4(16, 16, 1, 1), samples, Testing::boxInfo(v4(0, 0, 0, 0), v4(2, 2, 1, 1), v4(1, 2, 0, 0), 0)));
    try {
        // Reading (10, 12) with strides 1 and 2 would reach element 10 + 2 * 12 = 34 of a buffer
        // of four, so the delivery has to be checked before the access.
        view.get(10, 12);
        FAIL() << "read outside the delivered box";
    } catch (const ViewAccessorException& e) {
        // The start and the end of the message are checked, leaving open how the accessor's class
        // name is qualified in between.
        EXPECT_THAT(e.what(), ::testing::StartsWith("[Zel::BulkView] ["));
        EXPECT_THAT(e.what(),
                    ::testing::EndsWith("FixedBoxAccessor] Delivered a buffer whose box does not hold the index "
                                        "(10,12,0,0)"));
    }
    EXPECT_THROW(view.set(15, 0, 7.0f), ViewAccessorException);
    // Nothing was written, and the indices the box holds are served.
    EXPECT_EQ(4.0f, view.get(1, 1));
    // (0, 1) is element 0 + 2 * 1 = 2. A refused access does not stop the view from serving or
    // writing the indices the box does hold.
    view.set(0, 1, 8.0f);
    EXPECT_EQ(8.0f, samples[2]);
    // Index 2 is the first outside the extent 2, so the edge of the box is refused just like an
    // index far away.
    EXPECT_THROW(view.get(2, 0), ViewAccessorException);
    EXPECT_EQ(1.0f, view.get(0, 0));
}

// Samples typed as one type under views of another are refused on the miss
// path; arrays whose element type is not set (void) are read as the view's.
TEST(TypedViewContractTest, SamplesOfAnotherTypeAreRefused)
{
    struct Case
    {
        const char* name;
        SharedArray<4> array;
        const char* refusal; // null: accepted
    };
    SharedArray<4> untyped = Testing::allocatedArray<float>(v4(4, 5, 1, 1));
    // Rebuilds the array description over the same strides and storage with void as element type,
    // which leaves the view no sample type to compare with its own.
    untyped = SharedArray<4>(
        ArrayConstRef<4>(untyped.begin(), untyped.end(), untyped.strides(), nullptr, 0, typeid(void), 32),
        untyped.sharedBuffer());
    const Case cases[] = {
        {"short", Testing::allocatedArray<short>(v4(4, 5, 1, 1)),
         "Delivered samples of type short to a view of float samples."},
        {"int", Testing::allocatedArray<int>(v4(4, 5, 1, 1)),
         "Delivered samples of type int to a view of float samples."},
        {"lazy short", Testing::lazyArray<short>(v4(4, 5, 1, 1)),
         "Delivered samples of type short to a view of float samples."},
        {"float", Testing::allocatedArray<float>(v4(4, 5, 1, 1)), nullptr},
        {"void", untyped, nullptr},
    };
    for (const Case& c : cases) {
        Typed2dRwView<float> view(std::make_unique<MemoryAccessor>(c.array));
        if (c.refusal == nullptr) {
            // The accepted types must work in both directions, so they are written and read back
            // before the loop moves on.
            view.set(3, 4, 2.5f);
            EXPECT_EQ(2.5f, view.get(3, 4)) << c.name;
            continue;
        }
        try {
            view.get(3, 4);
            ADD_FAILURE() << c.name << " read as float";
        } catch (const ViewAccessorException& e) {
            EXPECT_THAT(e.what(), ::testing::EndsWith(std::string("MemoryAccessor] ") + c.refusal)) << c.name;
        }
        // The write has its own fetch loop, so the refusal is checked there too, after the read
        // has already failed.
        EXPECT_THROW(view.set(3, 4, 1.0f), ViewAccessorException) << c.name;
    }

    // Equal sample size is not enough: unsigned char and char are distinct types, so the delivery
    // is refused.
    Typed2dRoView<char> signedBytes(
        std::make_unique<MemoryAccessor>(Testing::allocatedArray<unsigned char>(v4(2, 2, 1, 1))));
    EXPECT_THROW(signedBytes.get(0, 0), ViewAccessorException);
}

// An 8 x 8 view over 4 x 4 bricks: (0, 0) and (3, 3) share a brick and cost one fetch, while (4,
// 7) lies in another and costs the second.
TEST(TypedViewBricksTest, MissesFetchTheBrickOfTheIndex)
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(8, 8, 1, 1), v4(4, 4, 1, 1));
    BrickAccessor<float>* source = bricks.get();
    source->fill([](const FixedVector<4, int>& x) { return static_cast<float>(100 * x[1] + x[0]); });
    Typed2dRwView<float> view(std::move(bricks));

    EXPECT_EQ(0.0f, view.get(0, 0));
    EXPECT_EQ(303.0f, view.get(3, 3));
    EXPECT_EQ(1, source->getBufferCalls);
    EXPECT_EQ(704.0f, view.get(4, 7));
    EXPECT_EQ(2, source->getBufferCalls);
    // Crosses brick borders in every row, so the held box is replaced again and again and a stale
    // stride or origin would show as a wrong value.
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) ASSERT_EQ(static_cast<float>(100 * j + i), view.get(i, j));
    EXPECT_EQ(ZelEnums::ACCESS_READ, source->lastAccess);

    view.set(5, 6, -1.0f);
    EXPECT_EQ(-1.0f, source->at(5, 6));
    EXPECT_EQ(ZelEnums::ACCESS_READ_WRITE, source->lastAccess);
}

// What the accessor grants counts, not what the view asked for: a read answered with a read-write
// buffer opens the write box too, so the write that follows is a hit.
TEST(TypedViewBricksTest, ABufferGrantedReadWriteOnReadIsWrittenWithoutAskingAgain)
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(8, 8, 1, 1), v4(4, 4, 1, 1));
    BrickAccessor<float>* source = bricks.get();
    source->grantReadWrite = true;
    Typed2dRwView<float> view(std::move(bricks));
    view.get(1, 1);
    view.set(2, 2, 9.0f);
    EXPECT_EQ(1, source->getBufferCalls);
    EXPECT_EQ(9.0f, source->at(2, 2));
}

TEST(TypedViewBricksTest, ReleasingTheHeldBrickResetsTheHandle)
{
    // Runs once with owners that lock and once with owners that do not, as the reset of the handle
    // takes the owner's guard.
    for (bool locking : {false, true}) {
        auto bricks = std::make_unique<BrickAccessor<float>>(v4(8, 8, 1, 1), v4(4, 4, 1, 1), locking);
        BrickAccessor<float>* source = bricks.get();
        Typed2dRoView<float> view(std::move(bricks));
        view.get(0, 0);
        Testing::BrickOwner* owner = source->ownerOf(0, 0);
        // One of the two references belongs to the view's handle; its release is what brings the
        // count down to 1 below.
        ASSERT_EQ(2, owner->useCount());

        // The buffer is the held one but the owner is not, so the call must be ignored: the handle
        // keeps its reference and the next read is a hit.
        source->raiseReleaseBuffer(source->bufferOf(0, 0), source->ownerOf(4, 4));
        EXPECT_EQ(2, owner->useCount());
        view.get(1, 1);
        EXPECT_EQ(1, source->getBufferCalls);

        // From the accessor's thread, as a worker would.
        std::thread([&] { source->raiseReleaseBuffer(source->bufferOf(0, 0), owner); }).join();
        EXPECT_EQ(1, owner->useCount());
        view.get(1, 1);
        // One fetch is enough here, because the call-back reset the handle and left no
        // invalidation flag to ask again for.
        EXPECT_EQ(2, source->getBufferCalls);
        EXPECT_EQ(locking ? owner->unlocks() : 0, owner->locks());
        // Without this check the comparison above would also pass for a locking owner that was
        // never locked, with 0 on both sides.
        EXPECT_EQ(locking, owner->locks() > 0);
    }
}

TEST(TypedViewHintTest, HintsAreClippedToTheView)
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(4, 5, 1, 1), v4(2, 2, 1, 1));
    BrickAccessor<float>* source = bricks.get();
    Typed2dRoView<float> view(std::move(bricks));

    // The first box ends at (12, 13) and is cut to (4, 5). The second covers 6 to 8 along axis 0
    // of a view only 4 wide, so nothing is left of it, yet the hint is still sent, with an empty
    // range.
    view.setPrefetchHint(Testing::vec<2>({2, 3}), Testing::vec<2>({10, 10}));
    view.setPrefetchHint(Testing::vec<2>({6, 0}), Testing::vec<2>({2, 2}));
    view.cancelPrefetch();
    view.setCacheHint(true);
    view.setCacheHint(false);

    using H = IBufferAccessor;
    struct Expected
    {
        H::HintType type;
        OpenEndedRange<4, int> box;
    };
    // Hints travel with four axes, so the two the view lacks are given as 0 to 1. Switching the
    // cache hint off is sent as the same hint type with a default range.
    const Expected expected[] = {
        {H::HINT_PREFETCH, {v4(2, 3, 0, 0), v4(4, 5, 1, 1)}},
        {H::HINT_PREFETCH, {v4(0, 0, 0, 0), v4(0, 2, 1, 1)}},
        {H::HINT_CANCEL_PREFETCH, {}},
        {H::HINT_CACHE, {v4(0, 0, 0, 0), v4(4, 5, 1, 1)}},
        {H::HINT_CACHE, {}},
    };
    // Stops the test on a wrong count, since the loop below indexes five entries.
    ASSERT_EQ(5u, source->hints.size());
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(expected[n].type, source->hints[n].type) << n;
        EXPECT_EQ(expected[n].box, source->hints[n].range) << n << " " << Testing::toText(source->hints[n].range);
        EXPECT_EQ(1.0f, source->hints[n].weight);
    }
}

TEST(TypedViewIteratorTest, IteratorStartsOneStepBeforeItsBox)
{
    Typed2dRoView<float> view(std::make_unique<MemoryAccessor>(Testing::allocatedArray<float>(v4(8, 9, 1, 1))));
    TypedViewIterBase<2, float> it;
    view.getIterator(it, Testing::vec<2>({2, 3}), Testing::vec<2>({4, 5}));
    EXPECT_EQ(&view, it.view);
    EXPECT_EQ(Testing::vec<2>({2, 3}), it.box.begin);
    EXPECT_EQ(Testing::vec<2>({6, 8}), it.box.end);
    // Only the last axis is set back, from 3 to 2, because next() advances that axis first and so
    // reaches (2, 3), the first sample of the box.
    EXPECT_EQ(Testing::vec<2>({2, 2}), it.position);

    int steps = 0;
    while (it.next()) {
        EXPECT_TRUE(it.box.contains(it.position));
        ++steps;
    }
    // The box spans 4 by 5 samples. After (2, 7) the last axis returns to 3 and axis 0 moves on to
    // 3.
    EXPECT_EQ(20, steps);

    // Refilling a used iterator replaces its box and position. For the whole view the start is (0,
    // -1), which is no valid index until next() has been called.
    view.getIterator(it);
    EXPECT_EQ(Testing::vec<2>({0, -1}), it.position);
    EXPECT_EQ(Testing::vec<2>({8, 9}), it.box.end);
}

}
}
