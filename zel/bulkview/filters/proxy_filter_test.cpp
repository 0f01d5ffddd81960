/*
 * Tests the proxy and its controller alone, under a cache and below views. Recording accessors
 * write their calls into logs that their clones share, so a test can check both how often and in
 * which order targets are wired, asked, disposed of and destroyed. Targets filled with different
 * constants show which one a read came from. Several tests keep a raw pointer to a target they
 * have given away, which is valid only while a proxy, or a clone sharing the samples, holds it.
 */
#include "zel/bulkview/filters/proxy_filter.h"

#include "support/brick_accessor.h"
#include "support/geometry_builders.h"
#include "support/recording_accessor.h"
#include "support/recording_client.h"
#include "zel/bulkview/filters/cache_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"
#include "zel/bulkview/typed_2d_view.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Testing::CallLog;
using Testing::RecordingAccessor;
using Testing::RecordingClient;
using Testing::vec;
using Bricks = Testing::BrickAccessor<float>;
using Index = FixedVector<4, int>;
using Controller = ProxyFilter::ProxyTargetController;

Index v4(int i, int j, int k = 0, int l = 0)
{
    return Bricks::index4(i, j, k, l);
}

// A size in the first two axes only; the other two get extent 1, not 0, so that the volume is not
// empty.
Index sz(int i, int j)
{
    return Bricks::index4(i, j, 1, 1);
}

// Bricks of 2 x 2 samples, every sample set to value.
std::unique_ptr<Bricks> bricks(const Index& size, float value)
{
    auto b = std::make_unique<Bricks>(size, sz(2, 2));
    b->fill([value](const Index&) { return value; });
    return b;
}

// A null target at creation is a std::invalid_argument, unlike a null replacement later, which is
// a ProxyFilter::Error.
TEST(ProxyFilter, MakeProxyRejectsANullTarget)
{
    try {
        ProxyFilter::MakeProxy(nullptr, boost::make_shared<Controller>());
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "[ProxyFilter::MakeProxy] Invalid argument: target is null.");
    }
}

TEST(ProxyFilter, ForwardsRequestsDownAndCallBacksUpUnchanged)
{
    // Without a controller the proxy is a plain pass-through.
    auto* target = new Bricks(sz(4, 6), sz(2, 2));
    std::unique_ptr<IBufferAccessor> proxy =
        ProxyFilter::MakeProxy(std::unique_ptr<IBufferAccessor>(target), boost::shared_ptr<Controller>());
    RecordingClient client;
    proxy->setClient(&client);
    EXPECT_NE(target->client(), nullptr);
    EXPECT_NE(target->client(), static_cast<IBufferAccessor::IClient*>(&client)); // the proxy listens itself

    EXPECT_EQ(proxy->getSize(), sz(4, 6));
    BufferHandle h;
    // Index (3, 5) is the last sample of the 4 x 6 plane, so the bottom brick at the far corner is
    // the one that must come back, with its own buffer and owner.
    proxy->getBuffer(v4(3, 5), ZelEnums::ACCESS_READ_WRITE, h);
    EXPECT_EQ(h.buffer(), target->bufferOf(3, 5));
    EXPECT_EQ(h.owner().get(), target->ownerOf(3, 5));
    EXPECT_EQ(target->lastAccess, ZelEnums::ACCESS_READ_WRITE);
    proxy->setHint(IBufferAccessor::HINT_PREFETCH, OpenEndedRange<4, int>(v4(1, 1, 0, 0), v4(2, 3, 1, 1)), 0.5f);
    ASSERT_EQ(target->hints.size(), 1u);
    EXPECT_EQ(target->hints[0].range.end, v4(2, 3, 1, 1));
    EXPECT_EQ(target->hints[0].weight, 0.5f);

    client.holds = true;
    client.raiseTo = 10000;
    int value = 3;
    target->raiseAccessorUpdated();
    target->raiseBufferInvalidated(target->ownerOf(0, 0));
    EXPECT_EQ(client.lastOwner, target->ownerOf(0, 0));
    // The value goes by reference through the proxy: the client raises 3 to 10000, and the target
    // must see both that and the returned true.
    EXPECT_TRUE(target->raisePrepareBufferRelease(target->bufferOf(2, 2), value));
    EXPECT_EQ(value, 10000);
    target->raiseReleaseBuffer(target->bufferOf(2, 0), target->ownerOf(2, 0));
    EXPECT_EQ(client.lastBuffer, target->bufferOf(2, 0));
    EXPECT_EQ(client.lastOwner, target->ownerOf(2, 0));
    EXPECT_EQ(client.calls, (std::vector<std::string>{"accessorUpdated", "bufferInvalidated", "prepareBufferRelease",
                                                      "releaseBuffer"}));
}

TEST(ProxyFilter, TellsTheChainAboutANewTargetBeforeTheOldOneGoes)
{
    auto oldLog = std::make_shared<CallLog>();
    auto newLog = std::make_shared<CallLog>();
    auto controller = boost::make_shared<Controller>();
    std::unique_ptr<IBufferAccessor> proxy =
        ProxyFilter::MakeProxy(std::make_unique<RecordingAccessor>(bricks(sz(4, 4), 1.0f), oldLog), controller);
    RecordingClient client;
    proxy->setClient(&client);

    // When the client is told, the chain already reaches the new target and
    // the old one still holds its data.
    std::vector<std::string> oldWhenTold;
    std::vector<std::string> newWhenTold;
    // The logs are copied before getSize is called, so that this call does not show up in
    // newWhenTold. getSize takes the controller's lock again on the replacing thread, which works
    // only because the lock is re-entrant.
    client.hook = [&] {
        oldWhenTold = oldLog->calls;
        newWhenTold = newLog->calls;
        EXPECT_EQ(proxy->getSize(), sz(6, 2));
    };
    // Drops the calls made while the first target was wired, so that an empty oldWhenTold means
    // nothing was done to it during the swap.
    oldLog->calls.clear();
    controller->setTarget(std::make_unique<RecordingAccessor>(bricks(sz(6, 2), 2.0f), newLog));
    EXPECT_EQ(client.calls, std::vector<std::string>{"accessorUpdated"});
    EXPECT_TRUE(oldWhenTold.empty());
    // With a single proxy no clone is made, so wiring is the only call the new target has had at
    // this point.
    EXPECT_EQ(newWhenTold, std::vector<std::string>{"setClient"});
    EXPECT_EQ(oldLog->calls, (std::vector<std::string>{"dispose 0", "destroyed"}));

    // Without a client the new target is not wired.
    proxy->setClient(nullptr);
    auto thirdLog = std::make_shared<CallLog>();
    controller->setTarget(std::make_unique<RecordingAccessor>(bricks(sz(2, 2), 3.0f), thirdLog));
    EXPECT_EQ(thirdLog->calls, std::vector<std::string>{});
    // Still the one call from the first swap, since the client was disconnected before the second.
    EXPECT_EQ(client.calls.size(), 1u);
}

TEST(ProxyFilter, ANullTargetIsRefusedAndTheTargetStays)
{
    auto controller = boost::make_shared<Controller>();
    auto* target = new Bricks(sz(4, 4), sz(2, 2));
    std::unique_ptr<IBufferAccessor> proxy =
        ProxyFilter::MakeProxy(std::unique_ptr<IBufferAccessor>(target), controller);
    try {
        // The controller makes no clones of a null target but still passes it to the first proxy,
        // whose setTarget throws before swapping.
        controller->setTarget(nullptr);
        FAIL() << "no exception";
    } catch (const ProxyFilter::Error& e) {
        EXPECT_STREQ(e.what(), "[ProxyFilter::setTarget] target is null");
        // A captured copy rethrows as its own type.
        boost::shared_ptr<const ICloneableException> copy = e.clone();
        EXPECT_THROW(copy->throwClone(), ProxyFilter::Error);
    }
    BufferHandle h;
    proxy->getBuffer(v4(1, 1), ZelEnums::ACCESS_READ, h);
    EXPECT_EQ(h.buffer(), target->bufferOf(1, 1));
    // The refused call must not have touched the old target, which still serves the read above.
    EXPECT_EQ(target->disposeCalls, 0);
}

TEST(ProxyFilter, EveryProxyOfAControllerGetsATargetOfItsOwn)
{
    auto controller = boost::make_shared<Controller>();
    auto oldLog = std::make_shared<CallLog>();
    std::unique_ptr<IBufferAccessor> first =
        ProxyFilter::MakeProxy(std::make_unique<RecordingAccessor>(bricks(sz(4, 4), 1.0f), oldLog), controller);
    std::unique_ptr<IBufferAccessor> second(first->createClone()); // attaches itself too
    std::unique_ptr<IBufferAccessor> third(second->createClone());

    auto newLog = std::make_shared<CallLog>();
    auto* fresh = new Bricks(sz(8, 2), sz(2, 2));
    controller->setTarget(std::make_unique<RecordingAccessor>(std::unique_ptr<IBufferAccessor>(fresh), newLog));
    // Three proxies need three targets: the first takes the new one itself and the other two get
    // clones. The old target and its two clones are all destroyed.
    EXPECT_EQ(newLog->count("createClone"), 2);
    EXPECT_EQ(oldLog->count("destroyed"), 3);
    for (IBufferAccessor* proxy : {first.get(), second.get(), third.get()}) {
        EXPECT_EQ(proxy->getSize(), sz(8, 2));
        BufferHandle h;
        proxy->getBuffer(v4(7, 1), ZelEnums::ACCESS_READ, h);
        EXPECT_EQ(h.buffer(), fresh->bufferOf(7, 1)); // clones share the samples
    }
    // One read through each proxy; the clones log into the same newLog, so the counts add up.
    EXPECT_EQ(newLog->count("getBuffer"), 3);
}

TEST(ProxyTargetController, DestroysATargetNoProxyTakesAndDiesWithTheLastReference)
{
    auto controller = boost::make_shared<Controller>();
    auto log = std::make_shared<CallLog>();
    controller->setTarget(std::make_unique<RecordingAccessor>(bricks(sz(2, 2), 0.0f), log));
    // With no proxy attached setTarget returns early and its argument goes out of scope, so the
    // target is destroyed without being wired or disposed of.
    EXPECT_EQ(log->calls, std::vector<std::string>{"destroyed"});

    boost::weak_ptr<Controller> watch = controller;
    std::unique_ptr<IBufferAccessor> proxy = ProxyFilter::MakeProxy(bricks(sz(2, 2), 0.0f), controller);
    std::unique_ptr<IBufferAccessor> copy(proxy->createClone());
    // Each proxy holds a reference of its own, so the controller outlives the host's pointer until
    // the last proxy is gone.
    controller.reset();
    EXPECT_FALSE(watch.expired());
    proxy.reset();
    EXPECT_FALSE(watch.expired());
    copy.reset();
    EXPECT_TRUE(watch.expired());
}

float at(const Typed2dRoView<float>& view, int i, int j)
{
    return view.get(i, j);
}

TEST(ProxyFilter, AViewOverACacheFollowsATargetSwap)
{
    auto controller = boost::make_shared<Controller>();
    auto log = std::make_shared<CallLog>();
    std::unique_ptr<IBufferAccessor> chain = CacheFilter::Apply(
        ProxyFilter::MakeProxy(std::make_unique<RecordingAccessor>(bricks(sz(4, 4), 1.0f), log), controller), 1000, 100,
        100);
    Typed2dRoView<float> view(std::move(chain));
    Typed2dRoView<float> copy(view); // a clone of the whole chain, attached to the same controller
    // These reads fill the caches and make the views hold buffers of the old targets, so that
    // stale data would show up after the swap.
    EXPECT_EQ(at(view, 3, 3), 1.0f);
    EXPECT_EQ(at(copy, 0, 0), 1.0f);

    log->calls.clear();
    // Old and new targets share one log here, which puts the new target's getSize and the old
    // one's dispose into a single sequence that can be compared.
    controller->setTarget(std::make_unique<RecordingAccessor>(bricks(sz(6, 8), 2.0f), log));
    // Each view refreshed its size from its new target before its old target
    // was disposed of.
    ASSERT_EQ(log->count("dispose 0"), 2);
    EXPECT_LT(log->find("getSize"), log->find("dispose 0"));
    EXPECT_EQ(view.size(), vec<2>({6, 8}));
    EXPECT_EQ(copy.size(), vec<2>({6, 8}));
    // The held buffers and the cached ones are gone with the old targets.
    EXPECT_EQ(at(view, 3, 3), 2.0f);
    EXPECT_EQ(at(copy, 0, 0), 2.0f);
    // Index (5, 7) lies outside the old 4 x 4 size and is the last sample of the new 6 x 8 one.
    EXPECT_EQ(at(view, 5, 7), 2.0f);
}

TEST(ProxyFilter, ChainsWithCachesAndProxiesEndCleanlyInAnyOrder)
{
    // Buffers owned by the accessor below, released as the chains go; run
    // under AddressSanitizer this catches any use of a released piece.
    enum Order
    {
        ViewsFirst,
        ControllerFirst,
        SwapAfterViews
    };
    for (Order order : {ViewsFirst, ControllerFirst, SwapAfterViews}) {
        auto log = std::make_shared<CallLog>();
        auto controller = boost::make_shared<Controller>();
        auto view = std::make_unique<Typed2dRoView<float>>(CacheFilter::Apply(
            ProxyFilter::MakeProxy(std::make_unique<RecordingAccessor>(bricks(sz(4, 4), 1.0f), log, true), controller),
            1000, 100, 100));
        auto copy = std::make_unique<Typed2dRoView<float>>(*view);
        // Each view reads 1 from the first target, giving 2; after the swap each reads 2, giving
        // 4.
        EXPECT_EQ(at(*view, 1, 1) + at(*copy, 3, 3), 2.0f);
        controller->setTarget(std::make_unique<RecordingAccessor>(bricks(sz(4, 4), 2.0f), log, true));
        EXPECT_EQ(at(*view, 1, 1) + at(*copy, 3, 3), 4.0f);

        switch (order) {
        case ViewsFirst:
            view.reset();
            copy.reset();
            controller.reset();
            break;
        case ControllerFirst:
            // Only the host's reference goes; the proxies keep the controller alive, so the copy
            // can still be read and both chains can detach later.
            controller.reset();
            EXPECT_EQ(at(*copy, 2, 2), 2.0f);
            view.reset();
            copy.reset();
            break;
        case SwapAfterViews:
            view.reset();
            copy.reset();
            // No proxy is attached any more, so this target is destroyed at once and adds one to
            // the count below.
            controller->setTarget(std::make_unique<RecordingAccessor>(bricks(sz(4, 4), 3.0f), log, true));
            break;
        }
        // Every owner handed out was released, and every accessor destroyed.
        EXPECT_EQ(log->count("owner released"), log->count("getBuffer")) << order;
        // Two chains with an old and a new target each make 4 accessors; the target that no proxy
        // took makes the fifth.
        EXPECT_EQ(log->count("destroyed"), order == SwapAfterViews ? 5 : 4) << order;
    }
}

}
}
