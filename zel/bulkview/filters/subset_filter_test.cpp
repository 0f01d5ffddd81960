/*
 * Checks MakeSubset and the two filters it can build, from the folding of stacked subsets down to
 * how a handed-out buffer is described. Subsets are made over two kinds of accessor: sample grids,
 * read back through the finished filter, and a probe whose shared log records requests, hints,
 * size calls, clones, client and destruction. The log is held outside the accessor, so a test can
 * still read it once the filter and the probe it owns are gone. Two tests construct the range and
 * extent filters directly, to fix the offsets and strides that each computes.
 */
#include "zel/bulkview/filters/subset_filter.h"

#include "zel/bulkview/filters/subset_extent_filter.h"
#include "zel/bulkview/filters/subset_range_filter.h"

#include "support/probe_accessor.h"
#include "support/recording_client.h"
#include "support/sample_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Kova::Tirsel::Zel::Testing::ProbeAccessor;
using Kova::Tirsel::Zel::Testing::ProbeLog;
using Kova::Tirsel::Zel::Testing::RecordingClient;

using Kova::Tirsel::Zel::Testing::brickGrid;
using Kova::Tirsel::Zel::Testing::ek;
using Kova::Tirsel::Zel::Testing::expectShowsSubset;
using Kova::Tirsel::Zel::Testing::memoryGrid;
using Kova::Tirsel::Zel::Testing::v4;
using V4 = FixedVector<4, int>;
using E = ExtentImpl<int>;

// The three results MakeSubset can give: the accessor it was handed (or the one below a folded
// stack) when unit steps cover all of it, a range filter for other unit-step boxes, and an extent
// filter as soon as one axis has a step other than 1.
enum class Kind
{
    Target,
    Range,
    Extent
};

// Identity is tested first, so target must be the accessor at the bottom of the stack. It is only
// compared with result, never dereferenced. An unexpected type records a failure and is still
// reported as Extent.
Kind kindOf(const IBufferAccessor* result, const IBufferAccessor* target)
{
    if (result == target) return Kind::Target;
    if (dynamic_cast<const SubsetRangeFilter*>(result) != nullptr) return Kind::Range;
    EXPECT_NE(dynamic_cast<const SubsetExtentFilter*>(result), nullptr);
    return Kind::Extent;
}

// Subsets applied one over the other: each in the indices of the one below.
struct NestedCase
{
    const char* name;
    // Bottom first: the loop in the test wraps the accessor in this order, so the last entry is
    // the subset the reader sees.
    std::vector<ExtentK<4, int>> subsets;
    ExtentK<4, int> expected; // in the grid's indices
    Kind kind;
};

// The sizes differ from axis to axis and are all above 1, so a filter that mixed up two axes would
// show it.
const V4 gridSize = v4(10, 8, 3, 2);

// Expected values follow first = inner.first + inner.step * outer.first and step = inner.step *
// outer.step. In the three-level case axis 0 selects 1, 4, 7, then 7, 4, 1, then 7, 1, which is
// first 7, count 2, step -6. Reversing twice gives 9 - 9 = 0 with step 1, hence the grid itself. A
// single sample with step 7 still needs the extent filter, because the choice looks at the step
// and not at the count.
std::vector<NestedCase> nestedCases()
{
    return {
        {"one box",
         {ek(E(2, 5, 1), E(3, 4, 1), E(0, 3, 1), E(1, 1, 1))},
         ek(E(2, 5, 1), E(3, 4, 1), E(0, 3, 1), E(1, 1, 1)),
         Kind::Range},
        {"box in a box",
         {ek(E(1, 8, 1), E(1, 6, 1), E(0, 3, 1), E(0, 2, 1)), ek(E(1, 3, 1), E(2, 2, 1), E(1, 2, 1), E(1, 1, 1))},
         ek(E(2, 3, 1), E(3, 2, 1), E(1, 2, 1), E(1, 1, 1)),
         Kind::Range},
        {"strides and a reversed axis in a box",
         {ek(E(2, 5, 1), E(3, 4, 1), E(0, 3, 1), E(0, 2, 1)), ek(E(1, 2, 2), E(0, 4, 1), E(2, 3, -1), E(1, 1, 1))},
         ek(E(3, 2, 2), E(3, 4, 1), E(2, 3, -1), E(1, 1, 1)),
         Kind::Extent},
        {"three levels of strides",
         {ek(E(1, 3, 3), E(7, 8, -1), E(0, 3, 1), E(0, 2, 1)), ek(E(2, 3, -1), E(1, 3, 3)),
          ek(E(0, 2, 2), E(2, 2, -1))},
         ek(E(7, 2, -6), E(0, 2, 3)),
         Kind::Extent},
        {"reversed twice is the whole grid",
         {ek(E(9, 10, -1), E(7, 8, -1), E(2, 3, -1), E(1, 2, -1)),
          ek(E(9, 10, -1), E(7, 8, -1), E(2, 3, -1), E(1, 2, -1))},
         ek(E(0, 10, 1), E(0, 8, 1), E(0, 3, 1), E(0, 2, 1)),
         Kind::Target},
        {"a single sample with a step", {ek(E(4, 1, 7), E(2, 1, 1))}, ek(E(4, 1, 7), E(2, 1, 1)), Kind::Extent},
        {"last sample at the end",
         {ek(E(0, 4, 3), E(7, 8, -1), E(2, 1, 1), E(1, 1, 1))},
         ek(E(0, 4, 3), E(7, 8, -1), E(2, 1, 1), E(1, 1, 1)),
         Kind::Extent},
    };
}

TEST(SubsetFilter, NestedSubsetsFoldIntoOneFilterThatReadsTheRightSamples)
{
    struct Bottom
    {
        const char* name;
        // A factory and not an accessor, because MakeSubset takes ownership: each case needs a
        // fresh grid.
        std::function<std::unique_ptr<IBufferAccessor>()> make;
    };
    // Bricks make the target hand out boxes smaller than the grid, so the filters must also
    // renumber boxes that hold only part of the subset.
    const std::vector<Bottom> bottoms = {
        {"in memory", [] { return memoryGrid(gridSize); }},
        {"in bricks", [] { return brickGrid(gridSize, v4(3, 3, 2, 1)); }},
        {"one sample per brick", [] { return brickGrid(gridSize, v4(1, 1, 1, 1)); }},
    };
    for (const NestedCase& c : nestedCases()) {
        for (const Bottom& b : bottoms) {
            SCOPED_TRACE(std::string(c.name) + ", " + b.name);
            std::unique_ptr<IBufferAccessor> top = b.make();
            const IBufferAccessor* bottom = top.get();
            for (const ExtentK<4, int>& s : c.subsets) top = SubsetFilter::MakeSubset(std::move(top), s);

            // Fatal on purpose: the cast below is valid only if the result really is a subset
            // filter.
            ASSERT_EQ(kindOf(top.get(), bottom), c.kind);
            if (c.kind != Kind::Target) {
                auto& filter = static_cast<SubsetFilter&>(*top);
                // In the grid's indices: the stack was folded into this one
                // filter over the grid.
                EXPECT_EQ(filter.getSubset(), c.expected);
            }
            ASSERT_NO_FATAL_FAILURE(expectShowsSubset(*top, c.expected));
        }
    }
}

// The composed axis 0 runs 1..8, then 1, 3, 5, 7, then 7, 5.
TEST(SubsetFilter, FoldingLeavesOneFilterOverTheFirstOtherAccessor)
{
    auto log = std::make_shared<ProbeLog>();
    std::unique_ptr<IBufferAccessor> top = std::make_unique<ProbeAccessor>(log, gridSize);
    top = SubsetFilter::MakeSubset(std::move(top), ek(E(1, 8, 1), E(0, 8, 1), E(0, 3, 1), E(0, 2, 1)));
    top = SubsetFilter::MakeSubset(std::move(top), ek(E(0, 4, 2), E(0, 8, 1), E(0, 3, 1), E(0, 2, 1)));
    top = SubsetFilter::MakeSubset(std::move(top), ek(E(3, 2, -1), E(0, 8, 1), E(0, 3, 1), E(0, 2, 1)));
    // This tells a folded filter from a stack: an unfolded top filter would report its own subset,
    // first 3 and step -1, although its requests would reach the same target index.
    EXPECT_EQ(static_cast<SubsetFilter&>(*top).getSubset(), ek(E(7, 2, -2), E(0, 8, 1), E(0, 3, 1), E(0, 2, 1)));

    // A request at view index 0 goes to the probe in one step: target index 7.
    BufferHandle handle;
    top->getBuffer(V4(0), ZelEnums::ACCESS_READ, handle);
    ASSERT_EQ(log->requests.size(), 1u);
    EXPECT_EQ(log->requests[0], v4(7, 0, 0, 0));
    top.reset();
    EXPECT_TRUE(log->destroyed);
}

struct BadSubset
{
    const char* name;
    ExtentK<4, int> subset;
    // The whole text is compared, so a case also fixes which of the checks refuses it.
    std::string message;
};

// The accessor is 10 by 8 by 1 by 1. The bounds cases turn on the last member, first + (count - 1)
// * step: 6 + 4 = 10 is one too far, and 3 - 4 = -1 one too low. With step 2^30 the last member is
// 5 + 2^32, and with the lowest int as step it is 5 - 2^32; both would wrap to a valid 5 in 32
// bits. A zero step is refused even on a single sample, where it would never be applied.
TEST(SubsetFilter, MakeSubsetRejectsBadSubsetsAndDestroysTheTarget)
{
    const std::string empty = "[SubsetFilter::MakeSubset] Invalid argument: subset is empty.";
    const std::string exceeds = "[SubsetFilter::MakeSubset] Invalid argument: subset exceeds size of target accessor.";
    const std::string zeroStep = "[SubsetFilter::MakeSubset] Invalid argument: subset has a zero step.";
    const std::vector<BadSubset> cases = {
        {"count 0", ek(E(0, 10, 1), E(0, 0, 1)), empty},
        {"negative count", ek(E(0, 10, 1), E(0, -2, 1)), empty},
        {"last sample at size", ek(E(6, 5, 1)), exceeds},
        {"strided past the end", ek(E(1, 4, 3)), exceeds},
        {"first below 0", ek(E(-1, 2, 1)), exceeds},
        {"reversed below 0", ek(E(3, 3, -2)), exceeds},
        {"past size 1 on the last axis", ek(E(0, 1, 1), E(0, 1, 1), E(0, 1, 1), E(0, 2, 1)), exceeds},
        {"last sample wraps around 2^32", ek(E(5, 5, 1 << 30)), exceeds},
        {"reversed, wrapping around 2^32", ek(E(5, 3, std::numeric_limits<int>::min())), exceeds},
        {"zero step", ek(E(3, 2, 0)), zeroStep},
        {"zero step on one sample", ek(E(3, 1, 1), E(2, 1, 0)), zeroStep},
    };
    for (const BadSubset& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<ProbeLog>();
        try {
            SubsetFilter::MakeSubset(std::make_unique<ProbeAccessor>(log, v4(10, 8, 1, 1)), c.subset);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_TRUE(log->destroyed);
        // The size is read once, ahead of the checks, and a refused subset never reaches the
        // folding loop that would ask again.
        EXPECT_EQ(log->sizeCalls, 1);
    }

    // Kept apart from the table because there is no probe to inspect; the null check has to come
    // before the size is asked.
    try {
        SubsetFilter::MakeSubset(nullptr, ek(E(0, 1, 1)));
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "[SubsetFilter::MakeSubset] Invalid argument: target is null.");
    }
}

TEST(SubsetFilter, SubsetOfTheWholeTargetReturnsTheTargetItself)
{
    auto log = std::make_shared<ProbeLog>();
    auto probe = std::make_unique<ProbeAccessor>(log, v4(10, 8, 1, 1));
    // Taken before the move, since probe is null afterwards.
    IBufferAccessor* target = probe.get();
    std::unique_ptr<IBufferAccessor> result = SubsetFilter::MakeSubset(std::move(probe), ek(E(0, 10, 1), E(0, 8, 1)));
    EXPECT_EQ(result.get(), target);
    EXPECT_FALSE(log->destroyed);
}

TEST(SubsetFilter, GetSizeDoesNotAskTheTarget)
{
    auto log = std::make_shared<ProbeLog>();
    auto filter =
        SubsetFilter::MakeSubset(std::make_unique<ProbeAccessor>(log, v4(10, 8, 1, 1)), ek(E(1, 3, 2), E(2, 5, 1)));
    // MakeSubset itself asks for the size, so the count is taken after construction and only later
    // calls would show.
    const int before = log->sizeCalls;
    EXPECT_EQ(filter->getSize(), v4(3, 5, 1, 1));
    EXPECT_EQ(log->sizeCalls, before);
}

// The box starts 2 samples before the subset on axis 0 and 3 on axis 1, so begin is raised to 0
// and the offset moves by 2 * 1 + 3 * 10 = 32. The ends become 7 - 2 = 5 and 8 - 3 = 5. Unit steps
// leave the strides as they were.
TEST(SubsetRangeFilter, RenumbersTheTargetsBoxIntoViewIndices)
{
    auto log = std::make_shared<ProbeLog>();
    // The probe hands out its whole box [0, size) with strides 1, 10, 80, 240.
    SubsetRangeFilter filter(std::make_unique<ProbeAccessor>(log, v4(10, 8, 3, 1)),
                             OpenEndedRange<4, int>(v4(2, 3, 0, 0), v4(7, 8, 3, 1)));
    BufferHandle handle;
    filter.getBuffer(V4(0), ZelEnums::ACCESS_READ_WRITE, handle);

    EXPECT_EQ(log->requests.at(0), v4(2, 3, 0, 0));
    EXPECT_EQ(handle.info().begin, V4(0));
    EXPECT_EQ(handle.info().end, v4(5, 5, 3, 1));
    EXPECT_EQ(handle.info().strides, v4(1, 10, 80, 240));
    EXPECT_EQ(handle.info().bufferOffset, 2 * 1 + 3 * 10);
    EXPECT_EQ(handle.access(), ZelEnums::ACCESS_READ_WRITE);
    EXPECT_EQ(filter.getSubset(), ek(E(2, 5, 1), E(3, 5, 1), E(0, 3, 1), E(0, 1, 1)));
}

// View index 3 is target index 9 - 3 = 6, but the handle describes the whole box. View index 0 is
// then target sample 9, so the offset is 9 and each further index steps back by one sample.
TEST(SubsetExtentFilter, ReversedAxisHandsOutANegativeStride)
{
    auto log = std::make_shared<ProbeLog>();
    SubsetExtentFilter filter(std::make_unique<ProbeAccessor>(log, v4(10, 1, 1, 1)), ek(E(9, 10, -1)));
    BufferHandle handle;
    filter.getBuffer(v4(3, 0, 0, 0), ZelEnums::ACCESS_READ, handle);

    EXPECT_EQ(log->requests.at(0), v4(6, 0, 0, 0));
    EXPECT_EQ(handle.info().begin[0], 0);
    EXPECT_EQ(handle.info().end[0], 10);
    EXPECT_EQ(handle.info().strides[0], -1);
    EXPECT_EQ(handle.info().bufferOffset, 9);
}

TEST(SubsetFilter, HintsAreMappedIntoTheTargetWithTheirWeight)
{
    struct HintCase
    {
        const char* name;
        ExtentK<4, int> subset;
        OpenEndedRange<4, int> hint;
        OpenEndedRange<4, int> forwarded;
    };
    // In the second case view indices 2 to 4 on axis 0 are target indices 7, 6, 5, forwarded as
    // [5, 8). On axis 1 the two members 1 and 4 give [1, 5): the bounding box also spans samples
    // the subset skips, and the weight stays the same.
    const std::vector<HintCase> cases = {
        {"box", ek(E(2, 5, 1), E(3, 4, 1)), OpenEndedRange<4, int>(v4(1, 0, 0, 0), v4(3, 2, 1, 1)),
         OpenEndedRange<4, int>(v4(3, 3, 0, 0), v4(5, 5, 1, 1))},
        {"strided and reversed", ek(E(9, 10, -1), E(1, 2, 3)), OpenEndedRange<4, int>(v4(2, 0, 0, 0), v4(5, 2, 1, 1)),
         OpenEndedRange<4, int>(v4(5, 1, 0, 0), v4(8, 5, 1, 1))},
    };
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<ProbeLog>();
        auto filter = SubsetFilter::MakeSubset(std::make_unique<ProbeAccessor>(log, v4(10, 8, 1, 1)), c.subset);
        filter->setHint(IBufferAccessor::HINT_PREFETCH, c.hint, 0.25f);
        // An empty range (cancelling prefetches) keeps its weight too.
        filter->setHint(IBufferAccessor::HINT_CANCEL_PREFETCH, OpenEndedRange<4, int>(), 1.0f);

        ASSERT_EQ(log->hints.size(), 2u);
        EXPECT_EQ(log->hints[0].type, IBufferAccessor::HINT_PREFETCH);
        EXPECT_EQ(log->hints[0].range, c.forwarded);
        EXPECT_EQ(log->hints[0].weight, 0.25f);
        EXPECT_EQ(log->hints[1].type, IBufferAccessor::HINT_CANCEL_PREFETCH);
        // Only emptiness is compared, not the bounds: the range filter shifts both ends of an
        // empty range as well.
        EXPECT_TRUE(log->hints[1].range.isEmpty());
        EXPECT_EQ(log->hints[1].weight, 1.0f);
    }
}

TEST(SubsetFilter, ClientCallBacksGoPastTheFilter)
{
    // Step 1 yields the range filter and step 2 the extent filter, so both are covered.
    for (const ExtentK<4, int>& subset : {ek(E(1, 3, 1)), ek(E(1, 3, 2))}) {
        auto log = std::make_shared<ProbeLog>();
        // The raw pointer stays usable after ownership passes to the filter, which keeps the probe
        // alive while the test raises call-backs on it.
        auto* probe = new ProbeAccessor(log, v4(10, 1, 1, 1));
        auto filter = SubsetFilter::MakeSubset(std::unique_ptr<IBufferAccessor>(probe), subset);
        RecordingClient client;
        client.holds = true;
        client.raiseTo = 7;
        filter->setClient(client.asClient());
        EXPECT_EQ(log->client, client.asClient());

        int buffer = 0;
        // Starts at 0, so the 7 found below must have come back from the client through the
        // reference.
        int value = 0;
        probe->raiseAccessorUpdated();
        probe->raiseBufferInvalidated(nullptr);
        EXPECT_TRUE(probe->raisePrepareBufferRelease(&buffer, value));
        probe->raiseReleaseBuffer(&buffer, nullptr);
        EXPECT_EQ(probe->raiseReleaseAccessor(), nullptr);
        EXPECT_EQ(client.updates, 1);
        EXPECT_EQ(client.invalidatedOwners.size(), 1u);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(client.releasedBuffers, std::vector<const void*>{&buffer});
        EXPECT_EQ(client.accessorReleases, 1);

        // The client is declared after the filter and destroyed before it; clearing it here leaves
        // the probe no pointer to a dead client.
        filter->setClient(nullptr);
        EXPECT_EQ(log->client, nullptr);
    }
}

TEST(SubsetFilter, CloneIsTheSameSubsetOverACloneOfTheTarget)
{
    for (const ExtentK<4, int>& subset : {ek(E(1, 3, 1), E(2, 4, 1)), ek(E(7, 3, -2), E(2, 4, 1))}) {
        auto log = std::make_shared<ProbeLog>();
        auto filter = SubsetFilter::MakeSubset(std::make_unique<ProbeAccessor>(log, v4(10, 8, 1, 1)), subset);
        // createClone returns an owning raw pointer, so it is wrapped at once.
        std::unique_ptr<IBufferAccessor> clone(filter->createClone());
        // Through a reference to a polymorphic object typeid gives the dynamic type, so a clone of
        // the other filter class would fail here.
        EXPECT_EQ(typeid(*clone), typeid(*filter));
        EXPECT_EQ(static_cast<SubsetFilter&>(*clone).getSubset(), subset);
        EXPECT_EQ(log->clones, 1);
    }
}

}
}
