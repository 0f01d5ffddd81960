/*
 * Checks how a target accessor and a view definition become the accessor that a reader uses: which
 * filter is chosen, which subset it holds, which samples come out of stacked views and what
 * becomes of the target on failure. The choice is tested with a table of definitions over probe
 * targets, compared by address, type and subset. The reading tests stack one view on another and
 * compare the samples with the single subset that the two amount to. Stub definitions supply
 * mappings that fail or permute axes, and what is thrown is turned into a plain record before it
 * is compared.
 */
#include "zel/bulkview/filters/filter_factory.h"

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/bulkview/filters/subset_extent_filter.h"
#include "zel/bulkview/filters/subset_filter.h"
#include "zel/bulkview/filters/subset_range_filter.h"
#include "zel/bulkview/typed_2d_view.h"

#include "support/brick_accessor.h"
#include "support/probe_accessor.h"
#include "support/sample_grid.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using BulkDef::ViewDef;
using BulkDef::View::ArraySubsetDef;
using BulkDef::View::ArrayViewDef;
using BulkDef::View::CompleteViewDef;
using Kova::Tirsel::Zel::Testing::ek;
using Kova::Tirsel::Zel::Testing::ProbeAccessor;
using Kova::Tirsel::Zel::Testing::ProbeLog;
using Kova::Tirsel::Zel::Testing::v4;
using E = ExtentImpl<int>;

// A view definition of neither known kind.
class OtherViewDef : public ViewDef
{
public:
    int getHashCode() const override { return 1; }

protected:
    // There is no state to compare, so two instances are equal by type alone.
    bool compare(const ViewDef& o) const override { return dynamic_cast<const OtherViewDef*>(&o) != nullptr; }
    ViewDef* makeClone() const override { return new OtherViewDef(*this); }
};

// An array view that shows the target with axes 0 and 1 swapped.
class SwappedAxesDef : public ArrayViewDef
{
public:
    int getHashCode() const override { return 2; }
    AxisExtent viewToTargetAxisExtent(const AxisExtent& e) const override { return swap(e); }
    AxisExtent targetToViewAxisExtent(const AxisExtent& e) const override { return swap(e); }

protected:
    bool compare(const ViewDef& o) const override { return dynamic_cast<const SwappedAxesDef*>(&o) != nullptr; }
    ViewDef* makeClone() const override { return new SwappedAxesDef(*this); }

private:
    // Sends axis 0 to 1 and axis 1 to 0 and leaves axes 2 and up alone. Applied twice it gives
    // back the start, which is why both mapping directions can share it.
    static AxisExtent swap(const AxisExtent& e) { return AxisExtent(e.first < 2 ? 1 - e.first : e.first, e.second); }
};

// An array view whose mapping fails.
class FailingDef : public ArrayViewDef
{
public:
    int getHashCode() const override { return 3; }
    AxisExtent viewToTargetAxisExtent(const AxisExtent&) const override { throw std::logic_error("view"); }
    // The text tells which mapping was asked. The rejection test expects "target", so MakeView has
    // to call this direction first and let the error through unchanged.
    AxisExtent targetToViewAxisExtent(const AxisExtent&) const override { throw std::logic_error("target"); }

protected:
    bool compare(const ViewDef&) const override { return false; }
    ViewDef* makeClone() const override { return new FailingDef(*this); }
};

// Axis 0 ends at sample 9 and axis 1 at sample 7; the subsets in the tables below are whole,
// shortened or outside relative to these ends.
const FixedVector<4, int> size = v4(10, 8, 1, 1);

ExtentK<1, int> ek1(E e)
{
    ExtentK<1, int> k;
    k[0] = e;
    return k;
}

enum class Kind
{
    Target,
    Range,
    Extent
};

struct ViewCase
{
    const char* name;
    // Builds a new definition on each call. The tests pass *c.def(), a temporary that dies with
    // the statement, so a filter that is inspected afterwards cannot lean on its definition.
    std::function<std::shared_ptr<ViewDef>()> def;
    Kind kind;
    // Left empty for Kind::Target, where it is not read.
    ExtentK<4, int> subset; // of the target, when a filter is made
};

std::vector<ViewCase> viewCases()
{
    // An E holds the first sample, the number of samples and the step. Steps of 1 on all axes give
    // the range filter, another step on one axis gives the extent filter. E(5, 10, 2) would run to
    // 23, but axis 0 ends at 9, so 5, 7, 9 remain: E(5, 3, 2). E(8, 8, -2) would run to -6; 8, 6,
    // 4, 2, 0 remain: E(8, 5, -2).
    return {
        {"complete view", [] { return std::make_shared<CompleteViewDef>(); }, Kind::Target, {}},
        {"whole target",
         [] { return std::make_shared<ArraySubsetDef<2>>(ExtentK<2, int>(E(0, 10, 1), E(0, 8, 1))); },
         Kind::Target,
         {}},
        {"box", [] { return std::make_shared<ArraySubsetDef<4>>(ek(E(2, 5, 1), E(1, 7, 1))); }, Kind::Range,
         ek(E(2, 5, 1), E(1, 7, 1))},
        {"strided", [] { return std::make_shared<ArraySubsetDef<2>>(ExtentK<2, int>(E(2, 3, 3), E(1, 4, 1))); },
         Kind::Extent, ek(E(2, 3, 3), E(1, 4, 1))},
        {"reversed; the axes it leaves out are whole",
         [] { return std::make_shared<ArraySubsetDef<1>>(ek1(E(9, 10, -1))); }, Kind::Extent,
         ek(E(9, 10, -1), E(0, 8, 1))},
        {"running past the end is shortened", [] { return std::make_shared<ArraySubsetDef<1>>(ek1(E(5, 10, 2))); },
         Kind::Extent, ek(E(5, 3, 2), E(0, 8, 1))},
        {"reversed and running past the start is shortened",
         [] { return std::make_shared<ArraySubsetDef<1>>(ek1(E(8, 8, -2))); }, Kind::Extent,
         ek(E(8, 5, -2), E(0, 8, 1))},
    };
}

TEST(FilterFactory, MakeViewWrapsTheTargetForTheView)
{
    for (const ViewCase& c : viewCases()) {
        SCOPED_TRACE(c.name);
        auto probe = std::make_unique<ProbeAccessor>(std::make_shared<ProbeLog>(), size);
        // Taken before the move empties probe. It stays valid because the returned view owns the
        // target, directly or through a filter.
        IBufferAccessor* target = probe.get();
        std::unique_ptr<IBufferAccessor> view = FilterFactory::MakeView(std::move(probe), *c.def());
        switch (c.kind) {
        case Kind::Target: EXPECT_EQ(view.get(), target); break;
        case Kind::Range:
            // This has to come before the static_cast: a failed ASSERT leaves the test, so the
            // cast is not reached with another filter type.
            ASSERT_NE(dynamic_cast<SubsetRangeFilter*>(view.get()), nullptr);
            EXPECT_EQ(static_cast<SubsetFilter&>(*view).getSubset(), c.subset);
            break;
        case Kind::Extent:
            ASSERT_NE(dynamic_cast<SubsetExtentFilter*>(view.get()), nullptr);
            EXPECT_EQ(static_cast<SubsetFilter&>(*view).getSubset(), c.subset);
            break;
        }
    }
}

TEST(FilterFactory, MakeViewReturnsTheSharedCompleteViewsTargetUnchanged)
{
    auto probe = std::make_unique<ProbeAccessor>(std::make_shared<ProbeLog>(), size);
    IBufferAccessor* target = probe.get();
    EXPECT_EQ(FilterFactory::MakeView(std::move(probe), *CompleteViewDef::Instance()).get(), target);
}

TEST(FilterFactory, ViewOfAViewReadsTheRightSamples)
{
    std::unique_ptr<IBufferAccessor> grid = Kova::Tirsel::Zel::Testing::brickGrid(v4(10, 8, 3, 1), v4(4, 3, 2, 1));
    const ArraySubsetDef<3> outer(ExtentK<3, int>(ek(E(9, 5, -2), E(1, 6, 1), E(0, 3, 1))));
    // Counts in the coordinates of outer, not of the grid: index 1 on axis 0 is grid sample 9 - 2
    // = 7. Axis 2 is left out and stays as outer shows it.
    const ArraySubsetDef<2> inner(ExtentK<2, int>(E(1, 3, 1), E(5, 3, -2)));
    std::unique_ptr<IBufferAccessor> view = FilterFactory::MakeView(std::move(grid), outer);
    // The outer filter moves into the inner one, so view ends up owning the whole chain down to
    // the grid.
    view = FilterFactory::MakeView(std::move(view), inner);
    // Axis 0: 9, 7, 5, 3, 1 then indices 1..3: 7, 5, 3. Axis 1: 1..6 then
    // indices 5, 3, 1: 6, 4, 2.
    ASSERT_NO_FATAL_FAILURE(
        Kova::Tirsel::Zel::Testing::expectShowsSubset(*view, ek(E(7, 3, -2), E(6, 3, -2), E(0, 3, 1))));
}

TEST(FilterFactory, TypedViewOverNestedViewsReadsTheRightSamples)
{
    // Reversed and strided on both axes, so that the view walks negative
    // strides across brick boundaries.
    auto bricks = std::make_unique<Testing::BrickAccessor<float>>(v4(10, 9, 1, 1), v4(3, 4, 1, 1));
    // A sample's value is computed from its position, so the expected value can be worked out
    // without reading the bricks.
    bricks->fill(
        [](const FixedVector<4, int>& t) { return static_cast<float>(Kova::Tirsel::Zel::Testing::sampleAt(t)); });
    std::unique_ptr<IBufferAccessor> chain =
        FilterFactory::MakeView(std::move(bricks), ArraySubsetDef<2>(ExtentK<2, int>(E(9, 10, -1), E(1, 4, 2))));
    chain = FilterFactory::MakeView(std::move(chain), ArraySubsetDef<2>(ExtentK<2, int>(E(1, 4, 2), E(3, 3, -1))));
    // Axis 0: 9, 8, ..., 0, then indices 1, 3, 5, 7: 8, 6, 4, 2. Axis 1: 1, 3,
    // 5, 7, then indices 3, 2, 1: 7, 5, 3.
    const ExtentK<4, int> expected = ek(E(8, 4, -2), E(7, 3, -2));

    // With bricks of 3 by 4 samples, axis 0 reads 8 and 6 from one brick, 4 from the next and 2
    // from the one before that; axis 1 reads 7 and 5 from one brick and 3 from another.
    const BulkView::Typed2dRoView<float> view(std::move(chain));
    ASSERT_EQ(view.size(0), 4);
    ASSERT_EQ(view.size(1), 3);
    // expected.at turns a view index into a target position: (1, 2) gives 8 - 2 = 6 and 7 - 4 = 3.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(view(i, j), Kova::Tirsel::Zel::Testing::sampleAt(expected.at(v4(i, j, 0, 0)))) << i << ',' << j;
}

// What MakeView threw: its message, and whether it was std::invalid_argument.
struct Thrown
{
    std::string message;
    bool invalidArgument = false;
};

Thrown thrownBy(std::unique_ptr<IBufferAccessor> target, const ViewDef& def)
{
    Thrown t;
    // std::invalid_argument derives from std::exception, so its handler must stand first or the
    // flag would never be set.
    try {
        FilterFactory::MakeView(std::move(target), def);
        // Matches none of the expected messages, so a call that wrongly succeeds fails the
        // comparison.
        t.message = "no exception";
    } catch (const std::invalid_argument& e) {
        t.message = e.what();
        t.invalidArgument = true;
    } catch (const std::exception& e) {
        t.message = e.what();
    }
    return t;
}

TEST(FilterFactory, MakeViewRejectsWhatItCannotShowAndDestroysTheTarget)
{
    struct BadView
    {
        const char* name;
        std::function<std::shared_ptr<ViewDef>()> def;
        std::string message;
        bool invalidArgument;
    };
    // Starting before the target is refused, while running past its end is not, because of the
    // numbering. E(-2, 5, 1) covers -2 to 2, so target sample 0 would be view index 2 and the view
    // would not begin at 0. E(20, 3, 1) does number from 0, passes that check and is refused later
    // by MakeSubset, as no sample of the ten is left.
    const std::vector<BadView> cases = {
        {"unknown kind", [] { return std::make_shared<OtherViewDef>(); },
         "[FilterFactory::MakeView] Unsupported view definition", false},
        {"swapped axes", [] { return std::make_shared<SwappedAxesDef>(); },
         "[FilterFactory::MakeView] Axis permutation is not yet supported.", false},
        {"starts before the target", [] { return std::make_shared<ArraySubsetDef<1>>(ek1(E(-2, 5, 1))); },
         "[FilterFactory::MakeView] Bulk views must (currently) have ordinal coordinates.", false},
        {"strided, starts before the target",
         [] { return std::make_shared<ArraySubsetDef<2>>(ExtentK<2, int>(E(0, 3, 1), E(-3, 4, 2))); },
         "[FilterFactory::MakeView] Bulk views must (currently) have ordinal coordinates.", false},
        {"outside the target", [] { return std::make_shared<ArraySubsetDef<1>>(ek1(E(20, 3, 1))); },
         "[SubsetFilter::MakeSubset] Invalid argument: subset is empty.", true},
        {"mapping fails", [] { return std::make_shared<FailingDef>(); }, "target", false},
    };
    for (const BadView& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared with the probe, so the destroyed flag can still be read once the probe is gone.
        auto log = std::make_shared<ProbeLog>();
        const Thrown t = thrownBy(std::make_unique<ProbeAccessor>(log, size), *c.def());
        EXPECT_EQ(t.message, c.message);
        EXPECT_EQ(t.invalidArgument, c.invalidArgument);
        EXPECT_TRUE(log->destroyed);
    }

    // The complete view needs no filter, so this shows that null is refused even where the target
    // would just be handed back.
    const Thrown t = thrownBy(nullptr, *CompleteViewDef::Instance());
    EXPECT_EQ(t.message, "[FilterFactory::MakeView] Invalid argument: target is null.");
    EXPECT_TRUE(t.invalidArgument);
}

}
}
