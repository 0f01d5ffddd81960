/*
 * Tests ownership and forwarding in the filter base through a minimal subclass placed in front of
 * a probe accessor. The probe writes what happens to it into a log that the test shares, so the
 * log can still be read after the probe is deleted. Raw pointers kept beside the owning ones serve
 * for identity checks and stay valid only while some owner holds the accessor. The tests cover
 * wiring, disposal, replacement, release, copying and a failing clone.
 */
#include "zel/bulkview/buffer_accessor_filter.h"

#include "support/probe_accessor.h"
#include "support/recording_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Kova::Tirsel::Zel::Testing::ProbeAccessor;
using Kova::Tirsel::Zel::Testing::ProbeLog;
using Kova::Tirsel::Zel::Testing::RecordingClient;

// The least a filter on the stateless base must add; it exposes the
// protected operations to the tests.
class PassFilter : public BufferAccessorFilter
{
public:
    explicit PassFilter(std::unique_ptr<IBufferAccessor> target) : BufferAccessorFilter(std::move(target)) {}
    PassFilter(const PassFilter&) = default;
    PassFilter& operator=(const PassFilter&) = default;

    FixedVector<4, int> getSize() const override { return targetAccessor().getSize(); }
    void setHint(HintType t, const OpenEndedRange<4, int>& r, float w) override { targetAccessor().setHint(t, r, w); }
    void getBuffer(FixedVector<4, int> i, ZelEnums::Access a, BufferHandle& h) override
    {
        targetAccessor().getBuffer(i, a, h);
    }
    // Cloning through the copy constructor makes the base clone the target as well, which is what
    // carries a copy down a whole chain.
    IBufferAccessor* createClone() const override { return new PassFilter(*this); }

    // Dereferences the target, so it must not be called after dispose() or a release.
    IBufferAccessor& target() { return targetAccessor(); }
    using BufferAccessorFilter::dispose;
    using BufferAccessorFilter::releaseTargetAccessor;
    using BufferAccessorFilter::replaceTargetAccessor;
};

// An accessor whose clones fail.
class UncloneableAccessor : public ProbeAccessor
{
public:
    using ProbeAccessor::ProbeAccessor;
    IBufferAccessor* createClone() const override { throw std::runtime_error("no clone"); }
};

std::unique_ptr<ProbeAccessor> probe(const std::shared_ptr<ProbeLog>& log)
{
    return std::make_unique<ProbeAccessor>(log);
}

TEST(BufferAccessorFilter, PassesClientRegistrationStraightToTheTarget)
{
    auto log = std::make_shared<ProbeLog>();
    auto* target = new ProbeAccessor(log);
    // The braces matter: with parentheses this line would declare a function with a parameter
    // named target instead of creating a filter.
    PassFilter filter{std::unique_ptr<IBufferAccessor>(target)};
    EXPECT_EQ(log->client, nullptr);

    RecordingClient client;
    filter.setClient(client.asClient());
    EXPECT_EQ(log->client, client.asClient());

    // Call-backs of the target reach the client without the filter.
    target->raiseAccessorUpdated();
    EXPECT_EQ(client.updates, 1);

    filter.setClient(nullptr);
    EXPECT_EQ(log->client, nullptr);
}

TEST(BufferAccessorFilter, PassesDisposeToTheTarget)
{
    auto log = std::make_shared<ProbeLog>();
    PassFilter filter(probe(log));
    filter.dispose(false);
    filter.dispose(true);
    EXPECT_EQ(log->disposeFlags, (std::vector<bool>{false, true}));
    // The flagged dispose is only passed on and leaves the target object alive; the overload
    // without a flag, called next, deletes it.
    EXPECT_FALSE(log->destroyed);

    filter.dispose();
    EXPECT_TRUE(log->destroyed);
    // Without a target, client registration and disposal do nothing.
    RecordingClient client;
    filter.setClient(client.asClient());
    filter.dispose(false);
}

TEST(BufferAccessorFilter, ReplacingTheTargetNeitherDisposesNorWires)
{
    auto oldLog = std::make_shared<ProbeLog>();
    auto newLog = std::make_shared<ProbeLog>();
    auto* oldTarget = new ProbeAccessor(oldLog);
    PassFilter filter{std::unique_ptr<IBufferAccessor>(oldTarget)};
    RecordingClient client;
    filter.setClient(client.asClient());

    auto* newTarget = new ProbeAccessor(newLog);
    std::unique_ptr<IBufferAccessor> previous =
        filter.replaceTargetAccessor(std::unique_ptr<IBufferAccessor>(newTarget));

    EXPECT_EQ(previous.get(), oldTarget);
    EXPECT_FALSE(oldLog->destroyed);
    EXPECT_TRUE(oldLog->disposeFlags.empty());
    // Registration does not move over to the new target, so whoever replaces a target must call
    // setClient again.
    EXPECT_EQ(newLog->client, nullptr);
    EXPECT_EQ(&filter.target(), newTarget);
}

TEST(BufferAccessorFilter, ReleasedTargetSurvivesTheFilter)
{
    auto log = std::make_shared<ProbeLog>();
    auto* target = new ProbeAccessor(log);
    std::unique_ptr<IBufferAccessor> released;
    {
        // The inner scope destroys the filter while released holds the target, which shows that
        // the filter gave up ownership.
        PassFilter filter{std::unique_ptr<IBufferAccessor>(target)};
        released = filter.releaseTargetAccessor();
    }
    EXPECT_EQ(released.get(), target);
    EXPECT_FALSE(log->destroyed);
    released.reset();
    EXPECT_TRUE(log->destroyed);
}

TEST(BufferAccessorFilter, DestructionDeletesTheTarget)
{
    auto log = std::make_shared<ProbeLog>();
    {
        PassFilter filter(probe(log));
    }
    EXPECT_TRUE(log->destroyed);
}

TEST(BufferAccessorFilter, CopyOwnsAnUnwiredCloneOfTheTarget)
{
    auto log = std::make_shared<ProbeLog>();
    PassFilter filter(probe(log));
    RecordingClient client;
    filter.setClient(client.asClient());

    PassFilter copy(filter);
    EXPECT_EQ(log->clones, 1);
    ASSERT_NE(&copy.target(), &filter.target());
    // A clone keeps its own log, so this looks at the clone's registration and not at the
    // original's, which is still set.
    EXPECT_EQ(static_cast<ProbeAccessor&>(copy.target()).log()->client, nullptr);
}

TEST(BufferAccessorFilter, AssignmentSwapsInACloneAndKeepsTheTargetWhenCloningFails)
{
    auto log = std::make_shared<ProbeLog>();
    auto otherLog = std::make_shared<ProbeLog>();
    PassFilter filter(probe(log));
    PassFilter other(probe(otherLog));

    // Without the self-assignment check the filter would clone its own target and delete the
    // original, and both checks below would fail.
    filter = filter;
    EXPECT_FALSE(log->destroyed);
    EXPECT_EQ(log->clones, 0);

    filter = other;
    // The previous target is deleted as soon as the clone takes its place; other keeps its own
    // target and only has it cloned.
    EXPECT_TRUE(log->destroyed);
    EXPECT_EQ(otherLog->clones, 1);
    EXPECT_NE(&filter.target(), &other.target());

    auto keptLog = std::make_shared<ProbeLog>();
    PassFilter kept(probe(keptLog));
    PassFilter failing(std::make_unique<UncloneableAccessor>(std::make_shared<ProbeLog>()));
    IBufferAccessor* before = &kept.target();
    // The exception leaves the assignment before kept gives up anything, so the same target object
    // must still be there and alive.
    EXPECT_THROW(kept = failing, std::runtime_error);
    EXPECT_EQ(&kept.target(), before);
    EXPECT_FALSE(keptLog->destroyed);
}

TEST(BufferAccessorFilter, CopyOfAChainClonesEveryLevel)
{
    auto log = std::make_shared<ProbeLog>();
    // Builds three filters in front of one probe. Each inner pointer converts to the target type,
    // so the filter is wrapped and not copied.
    PassFilter top(std::make_unique<PassFilter>(std::make_unique<PassFilter>(probe(log))));
    RecordingClient client;
    top.setClient(client.asClient());

    std::unique_ptr<IBufferAccessor> copy(top.createClone());
    // These casts are unchecked and rely on the chain built above: the top three levels are
    // PassFilter and the last is the probe.
    auto& copyTop = static_cast<PassFilter&>(*copy);
    auto& copyMiddle = static_cast<PassFilter&>(copyTop.target());
    auto& copyBottom = static_cast<PassFilter&>(copyMiddle.target());
    auto& middle = static_cast<PassFilter&>(top.target());
    auto& bottom = static_cast<PassFilter&>(middle.target());

    EXPECT_NE(&copyMiddle, &middle);
    EXPECT_NE(&copyBottom, &bottom);
    EXPECT_NE(&copyBottom.target(), &bottom.target());
    // The copy walks down level by level and reaches the probe once; a second clone would mean
    // that some level copied its target twice.
    EXPECT_EQ(log->clones, 1);
    EXPECT_EQ(static_cast<ProbeAccessor&>(copyBottom.target()).log()->client, nullptr);
    // Copying must leave the original chain wired: its probe still has the client that was
    // registered through three filters.
    EXPECT_EQ(log->client, client.asClient());
}

}
}
