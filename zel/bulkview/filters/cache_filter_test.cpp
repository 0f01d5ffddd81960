/*
 * Checks the cache filter against targets that count or log their calls, so a hit shows as a
 * request the target did not see and a miss as one it did. Requests enter at the cache and run
 * down to the bricks, while call-backs start at the bricks, pass through the cache and end at a
 * recording client. Subclassed targets stage stale handles, null buffers, errors and a release in
 * mid-fetch. Many expectations depend on the order of requests, because entries are numbered in
 * the order of the misses that added them.
 */
#include "zel/bulkview/filters/cache_filter.h"

#include "support/brick_accessor.h"
#include "support/recording_accessor.h"
#include "support/recording_client.h"
#include "zel/bulkview/filters/internal/cache_filter_impl.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Internal::CacheFilterImpl;
using Testing::BrickAccessor;
using Testing::CallLog;
using Index = FixedVector<4, int>;
using Bricks = BrickAccessor<float>;

// An index; unused axes are 0.
Index v4(int i, int j, int k = 0, int l = 0)
{
    // Left-out axes name the first sample. Cases that spell out all four values use this for sizes
    // as well.
    return Bricks::index4(i, j, k, l);
}

// A size; unused axes are 1.
Index sz(int i, int j, int k = 1, int l = 1)
{
    return Bricks::index4(i, j, k, l);
}

// A cache over the first two axes of a brick accessor the test keeps a
// pointer to.
struct Cache2
{
    // The default limits lie far above what the default data needs: 8 x 8 samples in 2 x 2 bricks
    // make 16 bricks of 4 samples. Tests of flushing pass limits of their own.
    explicit Cache2(const Index& size = sz(8, 8), const Index& brick = sz(2, 2), int sampleLimit = 100000,
                    int halfFull = 1000, int tight = 1000)
        : bricks(new Bricks(size, brick)),
          cache(std::unique_ptr<IBufferAccessor>(bricks), sampleLimit, halfFull, tight)
    {
        // The cache is the client of the bricks only while it has a client itself, so without this
        // line call-backs raised on the bricks would not reach it.
        cache.setClient(&client);
    }

    // Every request fills a new handle, so nothing left by an earlier request can pass for the
    // answer.
    BufferHandle get(const Index& index, ZelEnums::Access access = ZelEnums::ACCESS_READ)
    {
        BufferHandle h;
        cache.getBuffer(index, access, h);
        return h;
    }

    // Declared before cache because the cache's initializer takes this pointer over. The cache
    // owns the accessor, so the pointer must not be used once the cache is gone.
    Bricks* bricks;
    CacheFilterImpl<2> cache;
    Testing::RecordingClient client;
};

TEST(CacheFilterApply, WrapsOverTheAxesTheDataUses)
{
    struct Case
    {
        Index size;
        int axes; // 0: the target comes back unwrapped
    };
    // Apply looks from the last axis down and stops at the first with more than one sample. So 3 x
    // 1 x 1 x 2 gets four axes although axes 1 and 2 hold one sample each, and 3 x 9 x 0 x 1 gets
    // two, since a size of 0 does not count as used.
    const std::vector<Case> cases = {
        {v4(5, 1, 1, 1), 0}, {v4(1, 1, 1, 1), 0}, {v4(1, 4, 1, 1), 2},
        {v4(1, 1, 7, 1), 3}, {v4(3, 1, 1, 2), 4}, {v4(3, 9, 0, 1), 2},
    };
    for (const Case& c : cases) {
        auto* target = new Bricks(c.size, v4(1, 1, 1, 1));
        std::unique_ptr<IBufferAccessor> top = CacheFilter::Apply(std::unique_ptr<IBufferAccessor>(target), 1, 1, 1);
        const std::string where = Testing::toText(c.size);
        switch (c.axes) {
        case 0: EXPECT_EQ(top.get(), target) << where; break;
        case 2: EXPECT_NE(dynamic_cast<CacheFilterImpl<2>*>(top.get()), nullptr) << where; break;
        case 3: EXPECT_NE(dynamic_cast<CacheFilterImpl<3>*>(top.get()), nullptr) << where; break;
        case 4: EXPECT_NE(dynamic_cast<CacheFilterImpl<4>*>(top.get()), nullptr) << where; break;
        }
    }
}

TEST(CacheFilterApply, RejectsANullTargetAndDestroysTheTargetWhenItThrows)
{
    try {
        CacheFilter::Apply(nullptr, 1, 1, 1);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "[CacheFilter::Apply] Invalid argument: target accessor is null.");
    }

    // A negative entry limit cannot be reserved.
    auto log = std::make_shared<CallLog>();
    std::unique_ptr<IBufferAccessor> target(
        new Testing::RecordingAccessor(std::make_unique<Bricks>(sz(4, 4), sz(2, 2)), log));
    // The 4 x 4 data leads Apply to the two-axis cache, whose constructor throws after the target
    // was handed over. Exactly one logged destruction shows that unwinding neither leaks the
    // target nor destroys it twice.
    EXPECT_THROW(CacheFilter::Apply(std::move(target), 1, 1, -1), std::length_error);
    EXPECT_EQ(log->count("destroyed"), 1);
}

TEST(CacheFilter, AnswersRequestsInsideCachedBuffersWithoutTheTarget)
{
    Cache2 c;
    const BufferHandle first = c.get(v4(1, 1));
    // Samples (1, 1) and (0, 1) share the brick that starts at (0, 0), so the first fetch covers
    // both.
    const BufferHandle again = c.get(v4(0, 1));
    EXPECT_EQ(c.bricks->getBufferCalls, 1);
    EXPECT_EQ(again.buffer(), c.bricks->bufferOf(0, 0));
    EXPECT_EQ(again.owner().get(), c.bricks->ownerOf(0, 0));
    EXPECT_EQ(again.range4(), first.range4());
    EXPECT_EQ(again.access(), ZelEnums::ACCESS_READ);

    // The target is asked with the full index.
    c.get(v4(3, 1));
    EXPECT_EQ(c.bricks->getBufferCalls, 2);
    EXPECT_EQ(c.bricks->lastIndex, v4(3, 1));
    EXPECT_EQ(c.cache.state().entryCount, 2u);
}

TEST(CacheFilter, ReadsAreServedByAnyEntryOtherAccessesOnlyByTheirOwn)
{
    struct Case
    {
        ZelEnums::Access fetched;
        ZelEnums::Access asked;
        bool hit;
    };
    const std::vector<Case> cases = {
        {ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_READ, true},
        {ZelEnums::ACCESS_READ, ZelEnums::ACCESS_READ_WRITE, false},
        {ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_READ_WRITE, true},
        {ZelEnums::ACCESS_READ_WRITE, ZelEnums::ACCESS_WRITE, false},
    };
    for (const Case& k : cases) {
        Cache2 c;
        c.get(v4(0, 0), k.fetched);
        const BufferHandle h = c.get(v4(1, 1), k.asked);
        EXPECT_EQ(c.bricks->getBufferCalls, k.hit ? 1 : 2) << k.fetched << " " << k.asked;
        // A miss adds an entry even when the target answers with a buffer that is cached already:
        // reading and then asking for read-write leaves two entries on brick (0, 0), one for each
        // access.
        EXPECT_EQ(c.cache.state().entryCount, k.hit ? 1u : 2u);
        EXPECT_EQ(h.buffer(), c.bricks->bufferOf(0, 0));
    }
}

// Hands out what its target hands out, marked invalidated.
class StaleAccessor : public Testing::RecordingAccessor
{
public:
    using RecordingAccessor::RecordingAccessor;
    void getBuffer(Index index, ZelEnums::Access access, BufferHandle& handle) override
    {
        RecordingAccessor::getBuffer(index, access, handle);
        handle.invalidate(false);
    }
};

TEST(CacheFilter, NeverReturnsAnInvalidatedEntry)
{
    auto log = std::make_shared<CallLog>();
    CacheFilterImpl<2> cache(std::make_unique<StaleAccessor>(std::make_unique<Bricks>(sz(4, 4), sz(2, 2)), log), 1000,
                             1000, 1000);
    BufferHandle h;
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_TRUE(h.isInvalidated());
    h.reset(true);
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    // No call-back overlapped the first fetch, so its stale handle was added like any other. The
    // lookup passes over it without removing it, which is why the second request reaches the
    // target and leaves two entries.
    EXPECT_EQ(log->count("getBuffer"), 2);
    EXPECT_EQ(cache.state().entryCount, 2u);
}

TEST(CacheFilter, FlushesWhenTooLargeOrTooSparse)
{
    struct Case
    {
        const char* what;
        Index brick;
        int sampleLimit, halfFull, tight;
        std::vector<Index> requests;
        std::size_t entries;   // after the last request
        std::uint32_t samples; // cachedSamples after the last request
        OpenEndedRange<2, int> region;
    };
    using R2 = OpenEndedRange<2, int>;
    const auto r2 = [](int b0, int b1, int e0, int e1) {
        R2 r;
        r.setAxis(0, b0, e0);
        r.setAxis(1, b1, e1);
        return r;
    };
    // Each flush leaves just the newest entry, with count and region starting again from it. Two
    // bricks of 600 make 1200, above 1000. Past the tight limit the entries must fill their
    // bounding region: with gaps, 3 x 4 = 12 samples face a 4 x 4 region of 16, while the tiled
    // row has 12 for 6 x 2 = 12. Past the half-full limit that is not enough: adjacent bricks hold
    // 8 samples in a region of 8 and are flushed, but the same box twice holds 8 in a region of 4
    // and stays.
    const std::vector<Case> cases = {
        {"sample limit", sz(600, 1), 1000, 100, 100, {v4(0, 0), v4(0, 1)}, 1, 600, r2(0, 1, 600, 2)},
        // Reaching the limit exactly keeps the entries; passing it flushes.
        {"sample limit reached", sz(500, 1), 1000, 100, 100, {v4(0, 0), v4(0, 1)}, 2, 1000, r2(0, 0, 500, 2)},
        {"sample limit passed by one", sz(500, 1), 999, 100, 100, {v4(0, 0), v4(0, 1)}, 1, 500, r2(0, 1, 500, 2)},
        {"tight, gaps", sz(2, 2), 100000, 1000, 2, {v4(0, 0), v4(2, 0), v4(0, 2)}, 1, 4, r2(0, 2, 2, 4)},
        {"tight, tiled", sz(2, 2), 100000, 1000, 2, {v4(0, 0), v4(2, 0), v4(4, 0)}, 3, 12, r2(0, 0, 6, 2)},
        {"half full, adjacent", sz(2, 2), 100000, 1, 1000, {v4(0, 0), v4(2, 0)}, 1, 4, r2(2, 0, 4, 2)},
        {"half full, same box", sz(2, 2), 100000, 1, 1000, {v4(0, 0), v4(0, 0)}, 2, 8, r2(0, 0, 2, 2)},
    };
    for (const Case& k : cases) {
        Cache2 c(sz(1200, 8), k.brick, k.sampleLimit, k.halfFull, k.tight);
        // The second request of "same box" asks for read-write, so that it
        // misses and adds a second entry with the same box.
        ZelEnums::Access access = ZelEnums::ACCESS_READ;
        for (const Index& x : k.requests) {
            c.get(x, access);
            // In the other cases each request touches a new brick and misses under either access,
            // so the switch changes nothing there.
            access = ZelEnums::ACCESS_READ_WRITE;
        }
        const auto s = c.cache.state();
        EXPECT_EQ(s.entryCount, k.entries) << k.what;
        EXPECT_EQ(s.cachedSamples, k.samples) << k.what;
        EXPECT_EQ(s.region, k.region) << k.what;
    }
}

TEST(CacheFilter, PredictsTheSequenceOfBuffersAReaderWalks)
{
    Cache2 c;
    const std::vector<Index> walk = {v4(0, 0), v4(2, 0), v4(4, 4)}; // entries 0, 1, 2
    for (const Index& x : walk) c.get(x);
    ASSERT_EQ(c.bricks->getBufferCalls, 3);

    // Before each request of the second and third pass: the position the
    // lookup tries first. The first of the second pass is found by a scan.
    const std::vector<std::vector<int>> predicted = {{-1, 1, 2}, {0, 1, 2}};
    // The second pass finds entry 0 by a scan right after entry 2 was served, which links 0 behind
    // 2. The third pass therefore starts with a prediction of 0 where the second had -1.
    for (const std::vector<int>& pass : predicted) {
        for (std::size_t i = 0; i < walk.size(); ++i) {
            EXPECT_EQ(c.cache.state().predictedIndex, pass[i]) << i;
            EXPECT_EQ(c.get(walk[i]).buffer(), c.bricks->bufferOf(walk[i]));
        }
    }
    EXPECT_EQ(c.bricks->getBufferCalls, 3);
}

TEST(CacheFilter, LongScansMoveTheirStartToTheOtherEnd)
{
    Cache2 c(sz(16, 2), sz(1, 2));
    for (int i = 0; i < 8; ++i) c.get(v4(i, 0)); // entries 0..7
    // Each new column lies beyond the box of the earlier ones, so filling the cache does not turn
    // the scan.
    EXPECT_FALSE(c.cache.state().scanBackward);
    c.get(v4(4, 1)); // found in the middle: the direction stays
    EXPECT_FALSE(c.cache.state().scanBackward);
    c.get(v4(7, 1)); // forward scan past the middle
    EXPECT_TRUE(c.cache.state().scanBackward);
    c.get(v4(6, 1)); // a scan from the back finds 6 second
    EXPECT_TRUE(c.cache.state().scanBackward);
    // Entry 6 still predicts 7 from the first walk. That guess does not contain column 0, so the
    // scan runs from the back down to entry 0.
    c.get(v4(0, 1)); // backward scan past the middle
    EXPECT_FALSE(c.cache.state().scanBackward);
    EXPECT_EQ(c.bricks->getBufferCalls, 8);
    // Outside the bounding box: refused without a scan, fetched.
    c.get(v4(12, 0));
    EXPECT_EQ(c.bricks->getBufferCalls, 9);
}

TEST(CacheFilter, AccessorUpdatedDropsTheEntriesButKeepsTheCount)
{
    Cache2 c(sz(1200, 8), sz(600, 1), 1000, 100, 100);
    c.get(v4(0, 0));
    c.bricks->raiseAccessorUpdated();
    auto s = c.cache.state();
    EXPECT_EQ(s.entryCount, 0u);
    // eraseAllEntries resets the entries and the null count but leaves the sample count alone, so
    // the 600 of the dropped brick still weigh on the next fetch.
    EXPECT_EQ(s.cachedSamples, 600u);
    EXPECT_EQ(c.client.calls, std::vector<std::string>{"accessorUpdated"});

    c.get(v4(0, 0)); // 1200 > 1000: flushed at once
    s = c.cache.state();
    EXPECT_EQ(s.entryCount, 1u);
    EXPECT_EQ(s.cachedSamples, 600u);
    EXPECT_EQ(c.bricks->getBufferCalls, 2);
}

TEST(CacheFilter, AfterAccessorUpdatedAnswersForTheTargetsNewSizeOnEveryAxis)
{
    // Made over 2 x 2 x 1 data (two axes), then re-targeted to 2 x 2 x 300.
    auto controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
    auto flat = std::make_unique<Bricks>(sz(2, 2, 1), sz(2, 2, 1));
    flat->fill([](const Index& x) { return static_cast<float>(x[0] + 2 * x[1]); });
    std::unique_ptr<IBufferAccessor> cache =
        CacheFilter::Apply(ProxyFilter::MakeProxy(std::move(flat), controller), 1 << 20, 1000, 1000);
    ASSERT_NE(nullptr, dynamic_cast<CacheFilterImpl<2>*>(cache.get()));
    Testing::RecordingClient client;
    cache->setClient(&client);
    BufferHandle h;
    cache->getBuffer(v4(1, 1), ZelEnums::ACCESS_READ, h);

    auto deep = std::make_unique<Bricks>(sz(2, 2, 300), sz(2, 2, 100));
    // With 0 or 1 on the first two axes, each sample gets a value of its own: (1, 0, 150) holds
    // 601 and (1, 0, 50) holds 201. An answer from the wrong slab cannot match by chance.
    deep->fill([](const Index& x) { return static_cast<float>(x[0] + 2 * x[1] + 4 * x[2]); });
    // The switch reaches the cache as accessorUpdated, which drops the flat entry and, for 2 x 2 x
    // 300, sets lookupAxes_ to 3.
    controller->setTarget(std::move(deep));
    // The first request fetches the slab 0 to 99 on axis 2. A lookup testing two axes only would
    // take that slab for (1, 1, 150) as well, since the first two coordinates agree.
    for (const Index& x : {Index(v4(1, 1)), v4(1, 1, 150), v4(0, 1, 299), v4(1, 0, 150), v4(0, 0, 0)}) {
        cache->getBuffer(x, ZelEnums::ACCESS_READ, h);
        // Must hold before the next line, which uses the offset to read from the buffer.
        ASSERT_TRUE(h.contains(x)) << x[2];
        EXPECT_EQ(static_cast<float>(x[0] + 2 * x[1] + 4 * x[2]), static_cast<const float*>(h.buffer())[h.offset(x)]);
    }
}

TEST(CacheFilter, CallBacksDropTheirEntriesBeforeTheClientIsTold)
{
    struct Case
    {
        const char* call;
        std::function<void(Bricks&)> raise;
        bool otherBrickStays;
    };
    const std::vector<Case> cases = {
        {"accessorUpdated", [](Bricks& b) { b.raiseAccessorUpdated(); }, false},
        {"bufferInvalidated", [](Bricks& b) { b.raiseBufferInvalidated(b.ownerOf(0, 0)); }, true},
        {"prepareBufferRelease",
         [](Bricks& b) {
             int value = 0;
             b.raisePrepareBufferRelease(b.bufferOf(0, 0), value);
         },
         true},
        {"releaseBuffer", [](Bricks& b) { b.raiseReleaseBuffer(b.bufferOf(0, 0), b.ownerOf(0, 0)); }, true},
    };
    for (const Case& k : cases) {
        Cache2 c;
        c.get(v4(0, 0));
        c.get(v4(2, 0));
        // A reader that re-fetches as soon as it is told must reach the target.
        int callsWhenTold = -1;
        // The hook enters the cache from within the call-back, so the filter must have released
        // its lock before it tells the client.
        c.client.hook = [&] {
            c.get(v4(0, 0));
            callsWhenTold = c.bricks->getBufferCalls;
        };
        k.raise(*c.bricks);
        c.client.hook = nullptr;
        EXPECT_EQ(c.client.calls, std::vector<std::string>{k.call});
        // Two fetches filled the cache and the third is the hook's. A count of 2 would mean the
        // client was told while the old entry could still be found.
        EXPECT_EQ(callsWhenTold, 3) << k.call;
        c.get(v4(2, 0));
        // Only accessorUpdated drops the brick at (2, 0) too, which costs a fourth fetch; the
        // other call-backs name brick (0, 0) alone.
        EXPECT_EQ(c.bricks->getBufferCalls, k.otherBrickStays ? 3 : 4) << k.call;
    }
}

TEST(CacheFilter, PrepareBufferReleaseAnswersForTheCacheAndTheClient)
{
    struct Case
    {
        bool cached, clientHolds, expected;
    };
    const std::vector<Case> cases = {
        {true, false, true}, {false, true, true}, {false, false, false}, {true, true, true}};
    for (const Case& k : cases) {
        Cache2 c;
        if (k.cached) c.get(v4(0, 0));
        c.client.holds = k.clientHolds;
        c.client.raiseTo = 10000;
        int value = 5;
        EXPECT_EQ(c.bricks->raisePrepareBufferRelease(c.bricks->bufferOf(0, 0), value), k.expected);
        // The value rises from 5 in every case, also when the cache itself held the buffer: the
        // client is asked before the two answers are combined, so a cached entry does not cut its
        // call short.
        EXPECT_EQ(value, 10000);
        EXPECT_EQ(c.client.calls, std::vector<std::string>{"prepareBufferRelease"});
    }
}

TEST(CacheFilter, PassesRequestsDownAndListensToTheTargetWhileItHasAClient)
{
    Cache2 c(sz(6, 4, 3), sz(2, 2, 3));
    EXPECT_EQ(c.cache.getSize(), v4(6, 4, 3, 1));
    c.cache.setHint(IBufferAccessor::HINT_CACHE, OpenEndedRange<4, int>(v4(0, 0, 0, 0), v4(6, 4, 3, 1)), 1.0f);
    ASSERT_EQ(c.bricks->hints.size(), 1u);
    EXPECT_EQ(c.bricks->hints[0].type, IBufferAccessor::HINT_CACHE);
    EXPECT_EQ(c.bricks->hints[0].range.end, v4(6, 4, 3, 1));
    EXPECT_NE(c.bricks->client(), nullptr);
    // Without a client the cache also detaches from its target, and call-backs of the bricks no
    // longer arrive.
    c.cache.setClient(nullptr);
    EXPECT_EQ(c.bricks->client(), nullptr);
}

// A target that hands out a null buffer for reads until a write request
// allocates its storage.
class LazyAccessor : public Bricks
{
public:
    using Bricks::Bricks;
    void getBuffer(Index index, ZelEnums::Access access, BufferHandle& handle) override
    {
        if (access != ZelEnums::ACCESS_READ) allocated = true;
        Bricks::getBuffer(index, access, handle);
        // Only the buffer and the access are replaced. The box stays, so the cache receives a null
        // entry that claims real samples.
        if (!allocated) handle.update(nullptr, handle.info(), ZelEnums::ACCESS_READ);
    }
    bool allocated = false;
};

TEST(CacheFilter, ANullEntryDoesNotHideStorageAllocatedLater)
{
    auto* lazy = new LazyAccessor(sz(8, 8), sz(4, 4));
    CacheFilterImpl<2> cache(std::unique_ptr<IBufferAccessor>(lazy), 100000, 1000, 1000);
    BufferHandle h;
    cache.getBuffer(v4(1, 1), ZelEnums::ACCESS_READ, h);
    EXPECT_TRUE(h.isNull());
    cache.getBuffer(v4(5, 5), ZelEnums::ACCESS_READ, h); // another null box, not overlapped below
    cache.getBuffer(v4(1, 1), ZelEnums::ACCESS_READ_WRITE, h);
    EXPECT_EQ(h.buffer(), lazy->bufferOf(1, 1));
    cache.getBuffer(v4(2, 2), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(h.buffer(), lazy->bufferOf(1, 1));
    EXPECT_EQ(lazy->getBufferCalls, 3);
    // The read-write fetch removed the null entry of its own brick, or the read at (2, 2) could
    // have been answered with null. What remains is that fetch and the null entry of the brick at
    // (4, 4).
    EXPECT_EQ(cache.state().entryCount, 2u);
}

TEST(CacheFilter, ATargetErrorPassesThroughAndAddsNothing)
{
    struct Failing : Bricks
    {
        using Bricks::Bricks;
        void getBuffer(Index, ZelEnums::Access, BufferHandle&) override { throw std::runtime_error("brick lost"); }
    };
    CacheFilterImpl<2> cache(std::make_unique<Failing>(sz(4, 4), sz(2, 2)), 1000, 1000, 1000);
    BufferHandle h;
    EXPECT_THROW(cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h), std::runtime_error);
    EXPECT_EQ(cache.state().entryCount, 0u); // the lock is free again
    EXPECT_TRUE(h.isNull());
}

// Exposes the target replacement of the filter bases.
struct ReplaceableCache : CacheFilterImpl<2>
{
    using CacheFilterImpl<2>::CacheFilterImpl;
    using CacheFilterImpl<2>::replaceTargetAccessor;
};

TEST(CacheFilter, DisposalAndReplacementDropTheOldTargetsEntries)
{
    auto* first = new Bricks(sz(4, 4), sz(2, 2));
    ReplaceableCache cache(std::unique_ptr<IBufferAccessor>(first), 1000, 1000, 1000);
    Testing::RecordingClient client;
    cache.setClient(&client);
    BufferHandle h;
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);

    auto* second = new Bricks(sz(4, 4), sz(2, 2));
    // The old target comes back to the caller, and holding it in old keeps first valid for the
    // checks below.
    std::unique_ptr<IBufferAccessor> old = cache.replaceTargetAccessor(std::unique_ptr<IBufferAccessor>(second));
    EXPECT_EQ(old.get(), first);
    EXPECT_EQ(first->disposeCalls, 1);
    // This index was cached from the first target, so a surviving entry would answer with a buffer
    // of the wrong accessor.
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(h.buffer(), second->bufferOf(0, 0));
    EXPECT_EQ(second->getBufferCalls, 1);

    cache.dispose(false);
    EXPECT_EQ(second->disposeCalls, 1);
    EXPECT_EQ(cache.state().entryCount, 0u);
    // A disposed cache still answers, but with its entries gone it has to ask the target again.
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(second->getBufferCalls, 2);
}

TEST(CacheFilter, ReleasesItsEntriesBeforeTheTargetIsDestroyed)
{
    auto log = std::make_shared<CallLog>();
    {
        auto cache = CacheFilter::Apply(
            std::make_unique<Testing::RecordingAccessor>(std::make_unique<Bricks>(sz(4, 4), sz(2, 2)), log, true), 1000,
            1000, 1000);
        BufferHandle h;
        cache->getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
        h.reset(true);
        log->calls.clear();
    }
    // The destructor clears the entries before the base deletes the target, so the owner goes
    // first. The log was emptied after the fetch and holds only what the destruction wrote.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"owner released", "destroyed"}));
}

TEST(CacheFilter, ACloneStartsEmptyOverACloneOfTheTarget)
{
    Cache2 c(sz(1200, 8), sz(600, 1), 1000, 100, 100);
    c.get(v4(0, 0));
    std::unique_ptr<IBufferAccessor> copy(c.cache.createClone());
    auto* clone = dynamic_cast<CacheFilterImpl<2>*>(copy.get());
    ASSERT_NE(clone, nullptr);
    // The source holds one entry and a count of 600 at this point; neither these nor its links are
    // carried over.
    const auto s = clone->state();
    EXPECT_EQ(s.entryCount, 0u);
    EXPECT_EQ(s.cachedSamples, 0u);
    EXPECT_EQ(s.prevIndex, -1);
    EXPECT_EQ(s.predictedIndex, -1);
    EXPECT_TRUE(s.region.isEmpty());

    // Same limits: two bricks of 600 exceed 1000.
    BufferHandle h;
    clone->getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(h.buffer(), c.bricks->bufferOf(0, 0)); // the clone shares the samples
    clone->getBuffer(v4(0, 1), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(clone->state().entryCount, 1u);
    EXPECT_EQ(c.bricks->getBufferCalls, 1); // the clone asked its own target
}

TEST(CacheFilter, RefillsTheCallersHandleUnderItsOwnersLock)
{
    // Owners that lock: a reset of the caller's handle from another thread
    // holds the owner's lock, so the cache's refill must take it too.
    auto* bricks = new Bricks(sz(4, 4), sz(2, 2), true);
    CacheFilterImpl<2> cache(std::unique_ptr<IBufferAccessor>(bricks), 1000, 1000, 1000);
    BufferHandle h;
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    cache.getBuffer(v4(2, 0), ZelEnums::ACCESS_READ, h);
    const int before = bricks->ownerOf(2, 0)->locks();
    // The handle still belongs to brick (2, 0) when fill writes the new box and buffer, so that
    // owner's lock guards the write. The owner changes to that of brick (0, 0) afterwards.
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h); // a hit replacing brick (2, 0)
    EXPECT_EQ(bricks->getBufferCalls, 2);
    EXPECT_GT(bricks->ownerOf(2, 0)->locks(), before);
    // Equal counts show that no refill left the owner locked.
    EXPECT_EQ(bricks->ownerOf(2, 0)->locks(), bricks->ownerOf(2, 0)->unlocks());
    EXPECT_EQ(h.owner().get(), bricks->ownerOf(0, 0));
}

// Releases the buffer it is handing out, through its client, during the
// first request: a call-back that overlaps the fetch.
class ReleasingAccessor : public Bricks
{
public:
    using Bricks::Bricks;
    void getBuffer(Index index, ZelEnums::Access access, BufferHandle& handle) override
    {
        Bricks::getBuffer(index, access, handle);
        // The handle is filled but has not yet returned to the cache, so the release falls inside
        // the fetch. Limiting it to the first call leaves the repeated request undisturbed; its
        // result can be kept.
        if (getBufferCalls == 1) raiseReleaseBuffer(bufferOf(index), ownerOf(index));
    }
};

TEST(CacheFilter, AFetchOverlappedByACallBackIsNotKeptAndIsAskedForAgain)
{
    auto* target = new ReleasingAccessor(sz(4, 4), sz(2, 2));
    CacheFilterImpl<2> cache(std::unique_ptr<IBufferAccessor>(target), 1000, 1000, 1000);
    Testing::RecordingClient client;
    cache.setClient(&client);
    BufferHandle h;
    // The release finds no entry to drop but still advances generation_. The cache sees the change
    // when it comes to add the handle, discards it and asks again, so one request makes two calls.
    cache.getBuffer(v4(1, 1), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(client.calls, std::vector<std::string>{"releaseBuffer"});
    EXPECT_EQ(target->getBufferCalls, 2);
    EXPECT_EQ(cache.state().entryCount, 1u);
    EXPECT_EQ(h.buffer(), target->bufferOf(1, 1));
    // Served by the entry of the repeated fetch, whose brick covers (0, 0) as well as (1, 1).
    cache.getBuffer(v4(0, 0), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(target->getBufferCalls, 2);
}

}
}
