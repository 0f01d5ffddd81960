/*
 * Checks how the stateful filter wires itself between a probe target and a recording client. A
 * minimal concrete filter supplies the call-backs the base leaves open and exposes its protected
 * members. The probe writes what happens to it into a shared log, so a test can ask who its client
 * is, which dispose flags it got and whether it was destroyed, even after it is gone. The tests go
 * from registration through call-backs, disposal and replacement to release and copying.
 */
#include "zel/bulkview/stateful_buffer_accessor_filter.h"

#include "support/probe_accessor.h"
#include "support/recording_client.h"

#include <gtest/gtest.h>

#include <memory>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Kova::Tirsel::Zel::Testing::ProbeAccessor;
using Kova::Tirsel::Zel::Testing::ProbeLog;
using Kova::Tirsel::Zel::Testing::RecordingClient;

// Forwards every call-back to its own client, as the proxy filter does.
class ForwardingFilter : public StatefulBufferAccessorFilter
{
public:
    explicit ForwardingFilter(std::unique_ptr<IBufferAccessor> target) : StatefulBufferAccessorFilter(std::move(target))
    {
    }
    ForwardingFilter(const ForwardingFilter&) = default;

    FixedVector<4, int> getSize() const override { return targetAccessor().getSize(); }
    void setHint(HintType t, const OpenEndedRange<4, int>& r, float w) override { targetAccessor().setHint(t, r, w); }
    void getBuffer(FixedVector<4, int> i, ZelEnums::Access a, BufferHandle& h) override
    {
        targetAccessor().getBuffer(i, a, h);
    }
    IBufferAccessor* createClone() const override { return new ForwardingFilter(*this); }

    IBufferAccessor& target() { return targetAccessor(); }
    // The client interface is a protected base, so this conversion compiles here but not in the
    // tests, which need the pointer to compare with the log.
    IClient* asTargetsClient() { return this; }
    using StatefulBufferAccessorFilter::clientPtr;
    using StatefulBufferAccessorFilter::dispose;
    using StatefulBufferAccessorFilter::releaseTargetAccessor;
    using StatefulBufferAccessorFilter::replaceTargetAccessor;

protected:
    // client() dereferences the stored pointer, so these overrides need a client to be set before
    // the target calls back.
    void accessorUpdated() override { raiseAccessorUpdated(client()); }
    void bufferInvalidated(const BufferHandle::Owner* o) override { raiseBufferInvalidated(client(), o); }
    bool prepareBufferRelease(const void* b, int& v) override { return raisePrepareBufferRelease(client(), b, v); }
    void releaseBuffer(const void* b, boost::intrusive_ptr<BufferHandle::Owner> o) override
    {
        raiseReleaseBuffer(client(), b, std::move(o));
    }
};

// Relies on members being initialised in declaration order: the log must exist before the probe
// and the probe before the filter. target is a plain observer; the filter owns the probe.
struct Wired
{
    std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
    ProbeAccessor* target = new ProbeAccessor(log);
    ForwardingFilter filter{std::unique_ptr<IBufferAccessor>(target)};
    RecordingClient client;
};

TEST(StatefulBufferAccessorFilter, IsRegisteredWithItsTargetExactlyWhileItHasAClient)
{
    Wired w;
    EXPECT_EQ(w.log->client, nullptr);

    w.filter.setClient(w.client.asClient());
    EXPECT_EQ(w.log->client, w.filter.asTargetsClient());
    EXPECT_EQ(w.filter.clientPtr(), w.client.asClient());

    w.filter.setClient(nullptr);
    EXPECT_EQ(w.log->client, nullptr);
    EXPECT_EQ(w.filter.clientPtr(), nullptr);
}

TEST(StatefulBufferAccessorFilter, ForwardsReleaseAccessorToItsClient)
{
    Wired w;
    w.filter.setClient(w.client.asClient());
    auto handedBack = std::make_unique<ProbeAccessor>(std::make_shared<ProbeLog>());
    IBufferAccessor* expected = handedBack.get();
    w.client.released = std::move(handedBack);

    std::unique_ptr<IBufferAccessor> got = w.target->raiseReleaseAccessor();
    EXPECT_EQ(got.get(), expected);
    EXPECT_EQ(w.client.accessorReleases, 1);

    // The derived filter's own call-backs travel the same way.
    w.client.holds = true;
    // The int travels by reference through the filter: it goes in as 0 and the client's 7 must
    // come back.
    w.client.raiseTo = 7;
    int value = 0;
    EXPECT_TRUE(w.target->raisePrepareBufferRelease(&value, value));
    EXPECT_EQ(value, 7);
    w.target->raiseAccessorUpdated();
    EXPECT_EQ(w.client.updates, 1);
}

TEST(StatefulBufferAccessorFilter, DisposeForgetsTheClient)
{
    Wired w;
    w.filter.setClient(w.client.asClient());
    w.filter.dispose(false);
    // One entry means one dispose call, with the flag false. The target itself is kept, so the
    // filter can be given a client again below.
    EXPECT_EQ(w.log->disposeFlags, std::vector<bool>{false});
    EXPECT_EQ(w.filter.clientPtr(), nullptr);
    EXPECT_FALSE(w.log->destroyed);

    w.filter.setClient(w.client.asClient());
    w.filter.dispose();
    // The probe is deleted by now and target dangles, so the test reads the log, which it still
    // shares.
    EXPECT_TRUE(w.log->destroyed);
    EXPECT_EQ(w.filter.clientPtr(), nullptr);
}

TEST(StatefulBufferAccessorFilter, ReplacingTheTargetDisposesTheOldAndWiresTheNewWhenItHasAClient)
{
    for (bool withClient : {true, false}) {
        SCOPED_TRACE(withClient ? "with client" : "without client");
        Wired w;
        if (withClient) w.filter.setClient(w.client.asClient());

        auto newLog = std::make_shared<ProbeLog>();
        auto* newTarget = new ProbeAccessor(newLog);
        std::unique_ptr<IBufferAccessor> old =
            w.filter.replaceTargetAccessor(std::unique_ptr<IBufferAccessor>(newTarget));

        EXPECT_EQ(old.get(), w.target);
        EXPECT_FALSE(w.log->destroyed);
        EXPECT_EQ(w.log->disposeFlags, std::vector<bool>{false});
        EXPECT_EQ(&w.filter.target(), newTarget);
        EXPECT_EQ(newLog->client, withClient ? w.filter.asTargetsClient() : nullptr);
    }
}

TEST(StatefulBufferAccessorFilter, ReplacingAMissingTargetOrWithNoneIsSafe)
{
    Wired w;
    w.filter.setClient(w.client.asClient());
    // With no new target there is nothing to register with, yet client_ stays set. That is why the
    // next target is wired without another setClient.
    std::unique_ptr<IBufferAccessor> old = w.filter.replaceTargetAccessor(nullptr);
    EXPECT_EQ(old.get(), w.target);

    auto newLog = std::make_shared<ProbeLog>();
    auto* newTarget = new ProbeAccessor(newLog);
    EXPECT_EQ(w.filter.replaceTargetAccessor(std::unique_ptr<IBufferAccessor>(newTarget)), nullptr);
    EXPECT_EQ(newLog->client, w.filter.asTargetsClient());
}

TEST(StatefulBufferAccessorFilter, ReleasedTargetKeepsTheFilterAsClient)
{
    Wired w;
    w.filter.setClient(w.client.asClient());
    std::unique_ptr<IBufferAccessor> released = w.filter.releaseTargetAccessor();
    EXPECT_EQ(released.get(), w.target);
    EXPECT_EQ(w.log->client, w.filter.asTargetsClient());
    // Plays the new owner: releasing left the registration in place, so it is cleared by hand.
    released->setClient(nullptr);
}

TEST(StatefulBufferAccessorFilter, CopyStartsUnwired)
{
    Wired w;
    w.filter.setClient(w.client.asClient());
    ForwardingFilter copy(w.filter);
    EXPECT_EQ(copy.clientPtr(), nullptr);
    EXPECT_NE(&copy.target(), w.target);
    // The clone must write to a log of its own: this expects null there while the next line
    // expects the filter in the source's log.
    EXPECT_EQ(static_cast<ProbeAccessor&>(copy.target()).log()->client, nullptr);
    EXPECT_EQ(w.log->client, w.filter.asTargetsClient());
}

}
}
