/*
 * Runs the conversion filter over short samples shown as float and checks what it hands out, what
 * comes back to the target and when. Tests read the float side through a handle and the short side
 * directly in the brick samples, so a write-back that is missing, early or stale shows up as a
 * wrong number. Call counters, holder counts and a recording client reveal fetches, releases and
 * call-backs that the samples alone can't show. Most tests build a Chain, request a window, change
 * it, then trigger a write-back by reusing the handle, resetting it, or updating, disposing or
 * destroying the filter.
 */
#include "zel/bulkview/filters/value_convert_filter.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/filters/internal/temp_buffer_owner.h"
#include "zel/bulkview/view_exceptions.h"

#include "support/arrays.h"
#include "support/brick_accessor.h"
#include "support/cast_converter.h"
#include "support/recording_accessor.h"
#include "support/recording_client.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Testing::BrickAccessor;
using Testing::CallLog;
using Testing::RecordingAccessor;
using Testing::RecordingClient;
using Testing::v4;
using Converter = boost::shared_ptr<const IValueConverter>;
using Index = FixedVector<4, int>;

using Testing::castConverter;

// The test values are small whole numbers that both short and float hold exactly, so the tests can
// compare with equality after a round trip.
const Converter shortToFloat = castConverter<short, float>();
const Converter floatToShort = castConverter<float, short>();

// Takes the index in the target's coordinates, not relative to the window, and returns a reference
// so that tests can write through it. Nothing is checked here: the handle must hold a non-null
// float buffer and x must lie in its window.
float& sampleIn(const BufferHandle& h, const Index& x)
{
    return static_cast<float*>(h.buffer())[h.offset(x)];
}

// Counts how often a brick of the target is held by handles.
int holders(const BrickAccessor<short>& bricks, const Index& x)
{
    // The count includes the reference kept with the bricks themselves, so a brick that no handle
    // holds gives 1. Tests therefore compare against an earlier count or against 1, not against 0.
    return bricks.ownerOf(x)->useCount();
}

// A float-to-short converter that fails, for write-backs that throw.
class FailingConverter : public IValueConverter
{
public:
    // The reported types must be float to short, because Apply rejects any other backward
    // converter for a short-to-float filter. The failure then comes from the conversion itself and
    // not from building the filter.
    const std::type_info& sourceType() const override { return typeid(float); }
    const std::type_info& targetType() const override { return typeid(short); }
    // All three conversion entry points throw, so the tests don't depend on which of them a
    // write-back uses.
    void convertValue(const void*, void*) const override { fail(); }
    void convertStrided(const void*, int, int, void*, int, int, int) const override { fail(); }
    void convertContiguous(const void*, int, void*, int, int) const override { fail(); }

private:
    static void fail() { throw std::runtime_error("conversion failed"); }
};

// Short samples in bricks of the given size, sample value = a linear number
// of its index, shown as float through a conversion filter.
struct Chain
{
    // A brick size equal to the full size gives a single brick, which is how the tests here use
    // it.
    Chain(const Index& size, const Index& brick, const Converter& backward = floatToShort) : bricks(size, brick)
    {
        bricks.fill([&](const Index& x) { return number(x); });
        // The accessor is copied so that the filter can own one while the test keeps another over
        // the same samples. The raw pointer has to be taken before the move; it is valid only as
        // long as the filter lives.
        auto owned = std::make_unique<BrickAccessor<short>>(bricks);
        target = owned.get();
        // The value size 4 is the byte size of float, the type the forward converter produces.
        filter = ValueConvertFilter::Apply(std::move(owned), 4, shortToFloat, backward);
    }

    // Along axis 2 neighbours differ by 3, so a window shifted by one sample is noticed: index
    // (0,0,12,0) gives 36 and (0,0,13,0) gives 39. Numbers are not unique over all axes, since
    // (3,0,0,0) and (0,0,1,0) both give 3.
    static short number(const Index& x) { return static_cast<short>(x[0] + 7 * x[1] + 3 * x[2] + 11 * x[3]); }

    BrickAccessor<short> bricks; // shares the samples and owners of target
    // Use this one for call counters and for raising call-backs, since it is the accessor the
    // filter talks to; the counters of bricks don't see the filter's requests.
    BrickAccessor<short>* target;
    std::unique_ptr<IBufferAccessor> filter;
};

TEST(ValueConvertFilter, ApplyChecksItsArgumentsAndDestroysTheTargetWhenItThrows)
{
    struct Case
    {
        const char* name;
        int valueSize;
        Converter forward;
        Converter backward;
        std::string message;
    };
    const std::string apply = "[ValueConvertFilter::Apply] Invalid argument: ";
    // Each case breaks one rule only, so the message tells which check fired. The second has no
    // backward converter, which shows that the size is checked without one.
    const std::vector<Case> cases = {
        {"value size too small", 2, shortToFloat, floatToShort,
         apply + "value size does not match the forward converter's target type."},
        {"value size too large", 8, shortToFloat, nullptr,
         apply + "value size does not match the forward converter's target type."},
        {"backward from another type", 4, shortToFloat, castConverter<unsigned char, short>(),
         apply + "backward converter does not convert the forward converter's target type back to its source type."},
        {"backward to another type", 4, shortToFloat, castConverter<float, unsigned char>(),
         apply + "backward converter does not convert the forward converter's target type back to its source type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is shared with the accessor and outlives it, so the destruction can still be
        // counted after Apply has thrown.
        auto log = std::make_shared<CallLog>();
        auto target = std::make_unique<RecordingAccessor>(
            std::make_unique<BrickAccessor<short>>(v4(4, 4, 1, 1), v4(4, 4, 1, 1)), log);
        try {
            ValueConvertFilter::Apply(std::move(target), c.valueSize, c.forward, c.backward);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(c.message, e.what());
        }
        // Exactly one entry means the target was neither leaked nor destroyed before Apply was
        // called with it.
        EXPECT_EQ(1, log->count("destroyed"));
    }

    try {
        // The null target stands apart from the table because there is no accessor whose
        // destruction could be logged.
        ValueConvertFilter::Apply(nullptr, 4, shortToFloat, floatToShort);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("[ValueConvertFilter::Apply] Invalid argument: target accessor is null.", e.what());
    }
}

TEST(ValueConvertFilter, ApplyWithoutForwardConverterReturnsTheTargetItself)
{
    auto target = std::make_unique<BrickAccessor<short>>(v4(4, 4, 1, 1), v4(4, 4, 1, 1));
    IBufferAccessor* raw = target.get();
    // The size 4 doesn't fit short samples and a backward converter is given, yet nothing is
    // thrown: without a forward converter neither matters. The returned pointer is a temporary
    // that lives until the comparison is done, and raw must not be used after this statement.
    EXPECT_EQ(raw, ValueConvertFilter::Apply(std::move(target), 4, nullptr, floatToShort).get());
}

TEST(ValueConvertFilter, ConvertsOneWindowAlongTheLineAxis)
{
    struct Case
    {
        const char* name;
        Index size;
        Index index;
        int axis;
        int begin;
        int end;
    };
    // The line runs along axis 2 if that holds more than one sample, else axis 1, else axis 0. A
    // window of 64 starts at the index, 7 giving [7, 71), and is moved back when it would pass the
    // end: 480 + 64 = 544 exceeds 500, so it becomes [436, 500), and 120 in a line of 150 gives
    // [86, 150).
    const std::vector<Case> cases = {
        {"short line, whole", v4(1, 1, 40, 1), v4(0, 0, 17), 2, 0, 40},
        {"long line from its start", v4(1, 1, 500, 1), v4(0, 0, 0), 2, 0, 500},
        {"long line inside", v4(1, 1, 500, 1), v4(0, 0, 7), 2, 7, 71},
        {"long line near its end", v4(1, 1, 500, 1), v4(0, 0, 480), 2, 436, 500},
        {"axis 1 when axis 2 is flat", v4(3, 50, 1, 1), v4(2, 9, 0), 1, 0, 50},
        {"axis 0 alone", v4(40, 1, 1, 1), v4(5, 0, 0), 0, 0, 40},
        {"axis 3 is never a line axis", v4(1, 1, 1, 9), v4(0, 0, 0, 4), 0, 0, 1},
        {"strided line", v4(4, 1, 150, 1), v4(3, 0, 120), 2, 86, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.size, c.size);
        // A new handle for each case matters, because a reused one would carry over the line
        // length of its earlier request.
        BufferHandle h;
        chain.filter->getBuffer(c.index, ZelEnums::ACCESS_READ, h);

        EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());
        // The temporary buffer is packed whatever the layout of the target: offset 0, stride 1
        // along the line and 0 on the axes where the window is one sample wide.
        EXPECT_EQ(0, h.info().bufferOffset);
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(d == c.axis ? c.begin : c.index[d], h.info().begin[d]) << "axis " << d;
            EXPECT_EQ(d == c.axis ? c.end : c.index[d] + 1, h.info().end[d]) << "axis " << d;
            EXPECT_EQ(d == c.axis ? 1 : 0, h.info().strides[d]) << "axis " << d;
        }
        Index x = c.index;
        // Walks the window in target coordinates, so both the converted values and the mapping
        // from index to buffer are checked.
        for (x[c.axis] = c.begin; x[c.axis] < c.end; ++x[c.axis]) ASSERT_EQ(Chain::number(x), sampleIn(h, x));
    }
}

TEST(ValueConvertFilter, OneHandleKeepsItsOwnerTargetBufferAndWindowLength)
{
    Chain chain(v4(1, 1, 500, 1), v4(1, 1, 500, 1));
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 0), ZelEnums::ACCESS_READ, h);
    // Kept as a raw pointer on purpose. A counted reference would be a second holder, and the
    // filter reuses an owner only when the handle has the sole reference.
    const BufferHandle::Owner* owner = h.owner().get();
    ASSERT_NE(nullptr, owner);
    EXPECT_EQ(chain.filter.get(), owner->getUserData());

    // The second and third requests reuse the line length of 500 and the
    // held target buffer.
    for (int k : {7, 480}) {
        // In a fresh handle index 7 would give [7, 71) and 480 would give [436, 500); here both
        // keep the whole line.
        chain.filter->getBuffer(v4(0, 0, k), ZelEnums::ACCESS_READ, h);
        EXPECT_EQ(owner, h.owner().get());
        EXPECT_EQ(0, h.info().begin[2]);
        EXPECT_EQ(500, h.info().end[2]);
        EXPECT_EQ(Chain::number(v4(0, 0, 499)), sampleIn(h, v4(0, 0, 499)));
    }
    // Three requests, one fetch: the target buffer taken for index 0 also covers 7 and 480.
    EXPECT_EQ(1, chain.target->getBufferCalls);

    // A copy of the handle shares the owner, so the next request gets an
    // owner of its own and fetches again.
    const BufferHandle copy = h;
    chain.filter->getBuffer(v4(0, 0, 9), ZelEnums::ACCESS_READ, h);
    EXPECT_NE(owner, h.owner().get());
    EXPECT_EQ(owner, copy.owner().get());
    EXPECT_EQ(2, chain.target->getBufferCalls);
    // The new owner has no earlier line length, so the window is 64 long again, from 9 to 9 + 64 =
    // 73.
    EXPECT_EQ(9, h.info().begin[2]);
    EXPECT_EQ(73, h.info().end[2]);
}

TEST(ValueConvertFilter, WritesGoBackBeforeTheNextWindowIsConverted)
{
    Chain chain(v4(1, 1, 300, 1), v4(1, 1, 300, 1));
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 10), ZelEnums::ACCESS_READ_WRITE, h);
    EXPECT_EQ(ZelEnums::ACCESS_READ_WRITE, h.access());
    sampleIn(h, v4(0, 0, 12)) = -5.0f;
    // The write is so far only in the temporary buffer; the target still holds 36.
    EXPECT_EQ(Chain::number(v4(0, 0, 12)), chain.bricks.at(v4(0, 0, 12)));

    // The window [10, 74) goes back before [40, 104) is converted from the
    // same samples.
    chain.filter->getBuffer(v4(0, 0, 40), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(-5, chain.bricks.at(v4(0, 0, 12)));
    EXPECT_EQ(Chain::number(v4(0, 0, 40)), sampleIn(h, v4(0, 0, 40)));
    EXPECT_EQ(ZelEnums::ACCESS_READ, h.access());

    // The read window is not written back.
    sampleIn(h, v4(0, 0, 41)) = 99.0f;
    // Reusing the owner is the moment a pending window would go back. This one was handed out for
    // reading, so the 99 is lost and the target keeps 123.
    chain.filter->getBuffer(v4(0, 0, 200), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(Chain::number(v4(0, 0, 41)), chain.bricks.at(v4(0, 0, 41)));
}

TEST(ValueConvertFilter, EveryAccessThatWritesIsWrittenBack)
{
    for (const ZelEnums::Access access : {ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_WRITE}) {
        SCOPED_TRACE(access);
        Chain chain(v4(1, 1, 300, 1), v4(1, 1, 300, 1));
        BufferHandle h;
        chain.filter->getBuffer(v4(0, 0, 10), access, h);
        // The handle reports the access that was asked for; write access is not widened to
        // read-write.
        EXPECT_EQ(access, h.access());
        sampleIn(h, v4(0, 0, 11)) = -6.0f;
        // The handle holds the only reference to the owner, so resetting it releases the temporary
        // buffer and triggers the write-back.
        h.reset(true);
        EXPECT_EQ(-6, chain.bricks.at(v4(0, 0, 11)));
    }
}

TEST(ValueConvertFilter, WriteBackLeavesSamplesThatWereNotWrittenAsTheyAre)
{
    Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1));
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 0), ZelEnums::ACCESS_READ_WRITE, h);
    sampleIn(h, v4(0, 0, 3)) = 33.0f;
    // The host changes another sample of the window behind the filter's back.
    chain.bricks.at(v4(0, 0, 30)) = 1234;
    // Sample 30 was converted before the host's change, so the window still holds 90 for it.
    // Writing the whole window back would replace 1234 by 90; only sample 3 differs from what was
    // converted, so only it goes back.
    h.reset(true);
    EXPECT_EQ(33, chain.bricks.at(v4(0, 0, 3)));
    EXPECT_EQ(1234, chain.bricks.at(v4(0, 0, 30)));
}

TEST(ValueConvertFilter, WithoutBackwardConverterWritesAreVisibleUntilTheNextFlushAndThenDropped)
{
    Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1), nullptr);
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
    sampleIn(h, v4(0, 0, 5)) = 77.0f;
    // Both requests cover the whole line of 60. The second converts it again from the target,
    // which never received the 77, so sample 5 reads 15 once more.
    chain.filter->getBuffer(v4(0, 0, 6), ZelEnums::ACCESS_READ_WRITE, h);
    EXPECT_EQ(Chain::number(v4(0, 0, 5)), chain.bricks.at(v4(0, 0, 5)));
    EXPECT_EQ(Chain::number(v4(0, 0, 5)), sampleIn(h, v4(0, 0, 5)));
}

TEST(ValueConvertFilter, WriteRequestAfterReadFetchesTheTargetBufferForWriting)
{
    Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1));
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ, h);
    // The index is the same, but a target buffer fetched for reading can't take a write-back, so
    // the filter has to fetch again.
    chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
    EXPECT_EQ(2, chain.target->getBufferCalls);
    EXPECT_EQ(ZelEnums::ACCESS_READ_WRITE, chain.target->lastAccess);
    // A read inside the buffer granted for writing needs no new fetch.
    chain.filter->getBuffer(v4(0, 0, 6), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(2, chain.target->getBufferCalls);
}

TEST(ValueConvertFilter, AWindowOverSamplesOfAnotherWindowThatMayBeWrittenDropsItFirst)
{
    // A holder (as a cache above the filter does) keeps a copy of a handle
    // whose window was handed out; the view moves on to an overlapping one.
    struct Case
    {
        const char* name;
        ZelEnums::Access kept;
        ZelEnums::Access next;
        bool dropped;
    };
    const std::vector<Case> cases = {
        {"written, then read", ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_READ, true},
        {"written, then written", ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_READ_WRITE, true},
        {"written with access write, then read", ZelEnums::ACCESS_WRITE, ZelEnums::ACCESS_READ, true},
        {"read, then written", ZelEnums::ACCESS_READ, ZelEnums::ACCESS_READ_WRITE, true},
        {"read, then read", ZelEnums::ACCESS_READ, ZelEnums::ACCESS_READ, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(v4(1, 1, 300, 1), v4(1, 1, 300, 1));
        Testing::RecordingClient client;
        chain.filter->setClient(&client);
        BufferHandle view;
        chain.filter->getBuffer(v4(0, 0, 10), c.kept, view);
        // The copy adds a second reference to the owner. The next request must then make a new
        // owner, which leaves the old window alive and possibly pending, the situation under test.
        BufferHandle kept = view;
        if (c.kept != ZelEnums::ACCESS_READ) sampleIn(view, v4(0, 0, 20)) = 1.0f;

        // The windows are [10, 74) and [15, 79), so sample 20 lies in both.
        chain.filter->getBuffer(v4(0, 0, 15), c.next, view);
        if (c.dropped) {
            // The holder is told to let go before the window goes back, and
            // the new window sees what was written into the old one.
            EXPECT_EQ(std::vector<std::string>{"releaseBuffer"}, client.calls);
            EXPECT_EQ(kept.buffer(), client.lastBuffer);
            EXPECT_EQ(kept.owner().get(), client.lastOwner);
        } else {
            EXPECT_TRUE(client.calls.empty());
        }
        // A written sample reads 1; in the cases where the first window was only read it keeps its
        // number, 3 * 20 = 60.
        const short want = c.kept != ZelEnums::ACCESS_READ ? 1 : Chain::number(v4(0, 0, 20));
        EXPECT_EQ(want, chain.bricks.at(v4(0, 0, 20)));
        EXPECT_EQ(static_cast<float>(want), sampleIn(view, v4(0, 0, 20)));

        // Written again, the new window goes back; nothing stale follows it.
        if (c.next != ZelEnums::ACCESS_READ) {
            sampleIn(view, v4(0, 0, 20)) = 3.0f;
            chain.filter->getBuffer(v4(0, 0, 250), ZelEnums::ACCESS_READ, view);
            EXPECT_EQ(3, chain.bricks.at(v4(0, 0, 20)));
        }
        // The old window is released after the newer value has reached the target. Were it still
        // pending, its 1 would now overwrite the 3.
        kept.reset(true);
        view.reset(true);
        EXPECT_EQ(c.next != ZelEnums::ACCESS_READ ? 3 : want, chain.bricks.at(v4(0, 0, 20)));
    }
}

TEST(ValueConvertFilter, WindowsOverOtherSamplesStayWhereTheyAre)
{
    Chain chain(v4(1, 1, 300, 1), v4(1, 1, 300, 1));
    Testing::RecordingClient client;
    chain.filter->setClient(&client);
    BufferHandle first;
    BufferHandle second;
    chain.filter->getBuffer(v4(0, 0, 10), ZelEnums::ACCESS_READ_WRITE, first);
    sampleIn(first, v4(0, 0, 50)) = -8.0f;
    // The windows [10, 74) and [200, 264) share no sample, so both can be pending at once and the
    // client hears nothing.
    chain.filter->getBuffer(v4(0, 0, 200), ZelEnums::ACCESS_READ_WRITE, second);
    sampleIn(second, v4(0, 0, 210)) = -7.0f;
    // Writes into the first window after the second was handed out, to prove that the first is
    // still attached to the target and not merely written back early.
    sampleIn(first, v4(0, 0, 51)) = -9.0f;
    EXPECT_TRUE(client.calls.empty());
    first.reset(true);
    second.reset(true);
    EXPECT_EQ(-8, chain.bricks.at(v4(0, 0, 50)));
    EXPECT_EQ(-9, chain.bricks.at(v4(0, 0, 51)));
    EXPECT_EQ(-7, chain.bricks.at(v4(0, 0, 210)));
}

TEST(ValueConvertFilter, AccessorUpdatedWritesBackAndLetsGoOfTheTargetBuffers)
{
    Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1));
    RecordingClient client;
    client.holds = true;
    chain.filter->setClient(&client);
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
    sampleIn(h, v4(0, 0, 6)) = 66.0f;
    // This count includes the target buffer that the filter's owner holds for its window; it has
    // to drop by one after the update although h still exists.
    const int held = holders(chain.bricks, v4(0, 0, 0));

    chain.target->raiseAccessorUpdated();
    EXPECT_EQ(std::vector<std::string>{"accessorUpdated"}, client.calls);
    EXPECT_EQ(66, chain.bricks.at(v4(0, 0, 6)));
    EXPECT_EQ(held - 1, holders(chain.bricks, v4(0, 0, 0)));

    // Nothing more goes into the old buffer, and the next request converts
    // from a new one.
    sampleIn(h, v4(0, 0, 7)) = 77.0f;
    chain.bricks.at(v4(0, 0, 8)) = 88;
    chain.filter->getBuffer(v4(0, 0, 8), ZelEnums::ACCESS_READ, h);
    // Sample 7 keeps 21: the window had let go of its target buffer, so the 77 written afterwards
    // had nowhere to go when the owner was reused.
    EXPECT_EQ(Chain::number(v4(0, 0, 7)), chain.bricks.at(v4(0, 0, 7)));
    // The update gave up the held target buffer, so this request can't reuse it and has to fetch a
    // second time.
    EXPECT_EQ(2, chain.target->getBufferCalls);
    EXPECT_EQ(88.0f, sampleIn(h, v4(0, 0, 8)));
}

TEST(ValueConvertFilter, BufferCallBacksStopAtTheFilter)
{
    Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1));
    RecordingClient client;
    client.holds = true;
    chain.filter->setClient(&client);
    BufferHandle h;
    chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ, h);
    short* buffer = chain.bricks.bufferOf(v4(0, 0, 0));
    int value = 5;
    // Asks once with the target's own buffer and once with the converted one. Both are refused and
    // value stays 5, so neither question reached the client.
    EXPECT_FALSE(chain.target->raisePrepareBufferRelease(buffer, value));
    EXPECT_FALSE(chain.target->raisePrepareBufferRelease(h.buffer(), value));
    EXPECT_EQ(5, value);
    chain.target->raiseBufferInvalidated(chain.bricks.ownerOf(v4(0, 0, 0)));
    chain.target->raiseReleaseBuffer(buffer, chain.bricks.ownerOf(v4(0, 0, 0)));
    EXPECT_TRUE(client.calls.empty());
}

TEST(ValueConvertFilter, DisposeAndDestructionWriteBackWhileTheTargetStillHoldsItsData)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "disposed");
        Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1));
        BufferHandle h;
        chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
        sampleIn(h, v4(0, 0, 9)) = 90.0f;
        if (destroy) {
            // From here on chain.target is dangling; the checks below use bricks, which shares the
            // samples and stays valid.
            chain.filter.reset();
        } else {
            chain.filter->dispose(false);
            EXPECT_EQ(1, chain.target->disposeCalls);
        }
        EXPECT_EQ(90, chain.bricks.at(v4(0, 0, 9)));
        // The window outlives the filter's hold on the target: later writes
        // go nowhere, and letting go of the handle is harmless.
        sampleIn(h, v4(0, 0, 10)) = 100.0f;
        h.reset(true);
        EXPECT_EQ(Chain::number(v4(0, 0, 10)), chain.bricks.at(v4(0, 0, 10)));
        // Only the reference kept with the bricks is left, so neither the filter nor the handle
        // still holds the target's buffer.
        EXPECT_EQ(1, holders(chain.bricks, v4(0, 0, 0)));
    }
}

TEST(ValueConvertFilter, AFailingWriteBackNeverLeavesADestructor)
{
    const Converter failing = boost::make_shared<FailingConverter>();
    {
        // Reusing the owner writes back in the open and reports the failure.
        Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1), failing);
        BufferHandle h;
        chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
        // Only changed samples are written back, so the test must change one for the failing
        // converter to be called: the 15 becomes 1.
        sampleIn(h, v4(0, 0, 5)) = 1.0f;
        EXPECT_THROW(chain.filter->getBuffer(v4(0, 0, 6), ZelEnums::ACCESS_READ_WRITE, h), std::runtime_error);
    }
    {
        Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1), failing);
        BufferHandle h;
        chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
        sampleIn(h, v4(0, 0, 5)) = 2.0f;
        // Here the write-back runs while the owner is being released. Destructors are noexcept by
        // default, so an exception escaping from one would end the program; the failure has to be
        // swallowed.
        EXPECT_NO_THROW(h.reset(true));
    }
    {
        Chain chain(v4(1, 1, 60, 1), v4(1, 1, 60, 1), failing);
        BufferHandle h;
        chain.filter->getBuffer(v4(0, 0, 5), ZelEnums::ACCESS_READ_WRITE, h);
        sampleIn(h, v4(0, 0, 5)) = 3.0f;
        // The filter goes first while h still holds a window. The handle is released at the end of
        // the block, after the filter is gone, and must not reach back into it.
        EXPECT_NO_THROW(chain.filter.reset());
    }
}

TEST(ValueConvertFilter, RefusesSamplesOfAnotherTypeThanItsForwardConverterReads)
{
    // Memory accessors tell the element type of their arrays; a short-to-float
    // filter reads short samples only.
    struct Case
    {
        const char* name;
        SharedArray<4> array;
        bool refused;
    };
    // The float case shows that samples already of the type the filter produces are refused as
    // well: what counts is the type the forward converter reads.
    const std::vector<Case> cases = {
        {"short", Testing::allocatedArray<short>(v4(4, 3, 1, 1)), false},
        {"int", Testing::allocatedArray<int>(v4(4, 3, 1, 1)), true},
        {"float", Testing::allocatedArray<float>(v4(4, 3, 1, 1)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Apply succeeds for all three arrays, since it compares the converters and the value size
        // only. A wrong sample type is noticed when a buffer is requested.
        std::unique_ptr<IBufferAccessor> filter = ValueConvertFilter::Apply(
            std::make_unique<Accessors::MemoryAccessor>(c.array), 4, shortToFloat, floatToShort);
        for (const ZelEnums::Access access : {ZelEnums::ACCESS_READ, ZelEnums::ACCESS_READ_WRITE}) {
            BufferHandle h;
            if (!c.refused) {
                filter->getBuffer(v4(1, 2), access, h);
                EXPECT_TRUE(h.contains(v4(1, 2)));
                continue;
            }
            try {
                filter->getBuffer(v4(1, 2), access, h);
                ADD_FAILURE() << "no exception";
            } catch (const ViewAccessorException& e) {
                // Looks for a part of the message, so text around it doesn't matter. The index was
                // given with two coordinates and is reported with the others as 0.
                EXPECT_NE(std::string(e.what()).find("Delivered samples of type " + std::string(c.name) +
                                                     " to a conversion of short samples at (1,2,0,0)"),
                          std::string::npos)
                    << e.what();
            }
            // A refused request leaves the handle empty, so a caller that catches the exception
            // doesn't hold a buffer of the wrong type.
            EXPECT_TRUE(h.isNull());
        }
    }
}

TEST(ValueConvertFilter, ANullTargetBufferIsHandedOutAsANullBufferOverItsBox)
{
    auto memory = std::make_unique<Accessors::MemoryAccessor>(Testing::lazyArray<short>(v4(3, 8, 1, 1)));
    Accessors::MemoryAccessor* target = memory.get();
    std::unique_ptr<IBufferAccessor> filter =
        ValueConvertFilter::Apply(std::move(memory), 4, shortToFloat, floatToShort);
    BufferHandle h;
    filter->getBuffer(v4(1, 2, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_TRUE(h.isNull());
    // With no samples to convert there is no line window; the handle spans the whole 3 by 8 box of
    // the target, which tells the caller how far the missing data reaches.
    EXPECT_EQ(v4(0, 0, 0, 0), h.info().begin);
    EXPECT_EQ(v4(3, 8, 1, 1), h.info().end);

    // A write request allocates the storage and converts from it.
    filter->getBuffer(v4(1, 2, 0), ZelEnums::ACCESS_READ_WRITE, h);
    ASSERT_FALSE(h.isNull());
    // The line runs along axis 1 and is 8 samples long, so the window requested at (1,2) also
    // contains (1,5).
    sampleIn(h, v4(1, 5, 0)) = 15.0f;
    h.reset(true);
    // Axis 0 runs fastest with 3 samples per row, so (1,5) is element 1 + 3 * 5 = 16 of the
    // storage.
    EXPECT_EQ(15, Testing::samples<short>(target->data())[1 + 3 * 5]);
}

TEST(ValueConvertFilter, ACloneConvertsLikeTheFilterItCameFrom)
{
    Chain chain(v4(1, 1, 500, 1), v4(1, 1, 500, 1));
    std::unique_ptr<IBufferAccessor> clone(chain.filter->createClone());
    EXPECT_EQ(chain.filter->getSize(), clone->getSize());
    BufferHandle a;
    BufferHandle b;
    chain.filter->getBuffer(v4(0, 0, 7), ZelEnums::ACCESS_READ_WRITE, a);
    // Both windows cover [7, 71) for writing, yet neither drops the other: each filter tracks only
    // the owners it made itself.
    clone->getBuffer(v4(0, 0, 7), ZelEnums::ACCESS_READ_WRITE, b);
    EXPECT_EQ(a.range4(), b.range4());
    for (int k = 7; k < 71; ++k) ASSERT_EQ(sampleIn(a, v4(0, 0, k)), sampleIn(b, v4(0, 0, k)));
    EXPECT_NE(a.owner(), b.owner());
    sampleIn(b, v4(0, 0, 8)) = -1.0f;
    b.reset(true);
    // The clone's target shares its samples with the original's, so the write through b shows up
    // in chain.bricks.
    EXPECT_EQ(-1, chain.bricks.at(v4(0, 0, 8)));
}

TEST(ValueConvertFilter, SizeAndHintsComeFromTheTarget)
{
    Chain chain(v4(2, 3, 4, 1), v4(2, 3, 4, 1));
    EXPECT_EQ(v4(2, 3, 4, 1), chain.filter->getSize());
    const OpenEndedRange<4, int> box(v4(0, 1, 2, 0), v4(1, 2, 3, 1));
    chain.filter->setHint(IBufferAccessor::HINT_PREFETCH, box, 0.5f);
    // One request gives exactly one hint at the target, with type, range and weight unchanged; 0.5
    // is exact in float, so equality is a fair check.
    ASSERT_EQ(1u, chain.target->hints.size());
    EXPECT_EQ(IBufferAccessor::HINT_PREFETCH, chain.target->hints[0].type);
    EXPECT_EQ(box, chain.target->hints[0].range);
    EXPECT_EQ(0.5f, chain.target->hints[0].weight);
}

}
}
