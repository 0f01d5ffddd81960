/*
 * Checks the array view base class through subset definitions and a fake that swaps two axes:
 * inverting and inverting back, casts on plain and shared pointers, and the extent mapping with
 * its axis map. Axis maps start out filled with -1, so an entry that was never written shows up.
 * The last test compares definitions of several classes by group number, covering equality and
 * hashing together.
 */
#include "zel/bulkdef/view/array_view_def.h"

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/bulkdef/view/internal/inverse_array_view_def.h"

#include "support/equality_groups.h"
#include "support/extent_print.h"
#include "support/fake_view_defs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using namespace Kova::Tirsel::Zel::BulkDef::View;

using Testing::ext;
using Testing::one;
using Testing::SwapAxes;

namespace {

using E = ExtentImpl<int>;
using AxisExtent = ArrayViewDef::AxisExtent;
using Inverse = ArrayViewDef::InverseArrayViewDef;

TEST(ArrayViewDef, InverseSwapsTheDirectionsAndInvertsBack)
{
    const ArraySubsetDef<1> subset(one(ext(10, 2, 5)));
    const boost::shared_ptr<const ArrayViewDef> inv = subset.inverse();
    const Inverse* wrapper = Inverse::Cast(inv.get());
    ASSERT_NE(wrapper, nullptr);
    // subset lives on the stack, so the inverse must own a clone instead of pointing at it.
    EXPECT_NE(wrapper->wrapped().get(), &subset);
    EXPECT_EQ(inv->getHashCode(), subset.getHashCode());
    EXPECT_FALSE(inv->equals(subset));
    EXPECT_FALSE(subset.equals(*inv));

    // The probe holds 13 to 16, which one direction reads as target coordinates and the other as
    // view indices; only agreement with the swapped method matters.
    const AxisExtent probe(0, ext(13, 1, 4));
    EXPECT_EQ(inv->viewToTargetAxisExtent(probe), subset.targetToViewAxisExtent(probe));
    EXPECT_EQ(inv->targetToViewAxisExtent(probe), subset.viewToTargetAxisExtent(probe));

    const boost::shared_ptr<const ArrayViewDef> back = inv->inverse();
    EXPECT_EQ(back.get(), wrapper->wrapped().get());
    EXPECT_TRUE(back->equals(subset));

    // Inverses compare by what they wrap; copies share it.
    EXPECT_TRUE(inv->equals(*ArraySubsetDef<1>(one(ext(10, 2, 5))).inverse()));
    // A count of 4 instead of 5 in the wrapped subset is enough to make the inverses differ.
    EXPECT_FALSE(inv->equals(*ArraySubsetDef<1>(one(ext(10, 2, 4))).inverse()));
    const boost::shared_ptr<ArrayViewDef> copy = inv->clone();
    EXPECT_EQ(Inverse::Cast(copy.get())->wrapped(), wrapper->wrapped());
}

TEST(ArrayViewDef, CastsOnPointersAndSharedPointers)
{
    const boost::shared_ptr<const ViewDef> subset(new ArraySubsetDef<2>(ExtentK<2, int>()));
    const boost::shared_ptr<const ViewDef> complete = CompleteViewDef::Instance();
    EXPECT_EQ(ArrayViewDef::Cast(subset.get()), subset.get());
    EXPECT_EQ(ArrayViewDef::Cast(complete.get()), nullptr);
    EXPECT_EQ(ArrayViewDef::Cast(static_cast<const ViewDef*>(nullptr)), nullptr);

    const boost::shared_ptr<const ArrayViewDef> shared = ArrayViewDef::Cast(subset);
    EXPECT_EQ(shared.get(), subset.get());
    // Equal counts show a common owner; a pointer with an owner of its own would report 1.
    EXPECT_EQ(shared.use_count(), subset.use_count());
    EXPECT_FALSE(ArrayViewDef::Cast(complete));
    EXPECT_FALSE(ArrayViewDef::Cast(boost::shared_ptr<const ViewDef>()));
}

TEST(ArrayViewDef, ExtentsMapAxisByAxis)
{
    ExtentK<4, int> s(FixedVector<4, int>(0), FixedVector<4, int>(3));
    // Axis 1 covers 20, 18 and 16 while the others cover 0 to 2. Two view indices per axis
    // therefore give 20 and 18 there.
    s[1] = ext(20, -2, 3);
    const ArraySubsetDef<4> def(s);
    ExtentK<4, int> in(FixedVector<4, int>(0), FixedVector<4, int>(2));
    int map[4] = {-1, -1, -1, -1};
    const ExtentK<4, int> out = def.viewToTargetExtents(in, map);
    EXPECT_EQ(out[0], ext(0, 1, 2));
    EXPECT_EQ(out[1], ext(20, -2, 2));
    for (int d = 0; d < 4; ++d) EXPECT_EQ(map[d], d);

    // Axes beyond the subset's come back unchanged; the map may be left out.
    const ArraySubsetDef<1> narrow(one(ext(10, 2, 5)));
    const ExtentK<2, int> two = narrow.viewToTargetExtents(ExtentK<2, int>(ext(1, 1, 2), ext(7, 3, 4)));
    // View indices 1 and 2 become 10 + 1 * 2 = 12 and 14, keeping the subset's step of 2.
    EXPECT_EQ(two[0], ext(12, 2, 2));
    EXPECT_EQ(two[1], ext(7, 3, 4));

    int back[4] = {-1, -1, -1, -1};
    const ExtentK<4, int> view = def.targetToViewExtents(out, back);
    // Targets 20 and 18 return to indices 0 and 1, undoing the mapping above.
    EXPECT_EQ(view[1], ext(0, 1, 2));
    for (int d = 0; d < 4; ++d) EXPECT_EQ(back[d], d);
}

TEST(ArrayViewDef, ExtentsFollowTheAxisMapAndTheLaterAxisWins)
{
    const SwapAxes swap;
    int map[2] = {-1, -1};
    const ExtentK<2, int> out = swap.viewToTargetExtents(ExtentK<2, int>(ext(1, 1, 2), ext(5, 1, 3)), map);
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(map[1], 0);
    EXPECT_EQ(out[0], ext(5, 1, 3));
    EXPECT_EQ(out[1], ext(1, 1, 2));

    // A definition that sends axis 1 off the grid and axis 2 onto axis 0
    // leaves axis 1 empty.
    class Collapse : public SwapAxes
    {
    public:
        AxisExtent viewToTargetAxisExtent(const AxisExtent& e) const override
        {
            // Axis 7 does not exist in a three-axis grid: the map still records it, but its extent
            // is dropped.
            return AxisExtent(e.first == 1 ? 7 : 0, e.second);
        }
    };
    int collapsed[3] = {-1, -1, -1};
    const ExtentK<3, int> c =
        Collapse().viewToTargetExtents(ExtentK<3, int>(FixedVector<3, int>(1), FixedVector<3, int>(4)), collapsed);
    EXPECT_EQ(collapsed[1], 7);
    EXPECT_EQ(c[0], ext(1, 1, 4));
    // Nothing was written to axis 1, so it keeps the default extent with no elements.
    EXPECT_EQ(c[1].count, 0);
    EXPECT_EQ(c[1].step, 1);
}

// View definitions of every kind; entries with the same group are equal, all
// others differ, in both directions, and equal ones hash equally.
TEST(ViewDefProtocol, EqualityAcrossClassesAndHashing)
{
    ExtentK<2, int> s2(ext(0, 1, 4), ext(3, 2, 5));
    ExtentK<4, int> s4(FixedVector<4, int>(0), FixedVector<4, int>(2));
    const ArraySubsetDef<1> a1(one(ext(10, 2, 5)));
    // Group numbers are mere labels. Group 7 hashes like group 2, since an inverse takes over the
    // hash of what it wraps, but must not equal it; an inverse of an inverse falls back into group
    // 2.
    const std::vector<Testing::GroupedDef<ViewDef>> defs = {
        {CompleteViewDef::Instance(), 1},
        {CompleteViewDef().clone(), 1},
        {a1.clone(), 2},
        {boost::shared_ptr<const ViewDef>(new ArraySubsetDef<1>(one(ext(10, 2, 5)))), 2},
        {boost::shared_ptr<const ViewDef>(new ArraySubsetDef<1>(one(ext(10, 2, 4)))), 3},
        {boost::shared_ptr<const ViewDef>(new ArraySubsetDef<2>(s2)), 4},
        {boost::shared_ptr<const ViewDef>(new ArraySubsetDef<3>(ExtentK<3, int>(s4))), 5},
        {boost::shared_ptr<const ViewDef>(new ArraySubsetDef<4>(s4)), 6},
        {a1.inverse(), 7},
        {ArraySubsetDef<1>(one(ext(10, 2, 5))).inverse(), 7},
        {ArraySubsetDef<2>(s2).inverse(), 8},
        {a1.inverse()->inverse(), 2},
        {boost::shared_ptr<const ViewDef>(new SwapAxes), 9},
    };
    Testing::expectEqualityGroups(defs);
}

}
