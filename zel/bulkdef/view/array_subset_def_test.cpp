/*
 * Checks the strided subset view against hand-computed extents in both directions, then its
 * equality, hash, cloning and refusal of zero steps. The mapping tests share one fixture whose
 * grid has five points, and each table row names an axis and extent with the axis and extent
 * expected back. Axes 1 and -1 lie outside a one-axis subset and exercise the pass-through.
 */
#include "zel/bulkdef/view/array_subset_def.h"

#include "support/extent_print.h"
#include "support/fake_view_defs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef::View;

using Testing::ext;
using Testing::one;

namespace {

using E = ExtentImpl<int>;
using AxisExtent = ArrayViewDef::AxisExtent;

// Subset {10, 2, 5}: target coordinates 10, 12, 14, 16, 18.
class ArraySubsetDef1 : public ::testing::Test
{
protected:
    const ArraySubsetDef<1> def{one(ext(10, 2, 5))};
};

TEST_F(ArraySubsetDef1, ViewToTarget)
{
    struct Case
    {
        int axis;
        E in;
        int outAxis;
        E out;
    };
    // Steps multiply: {1, 2, 2} holds view indices 1 and 3, which land on 12 and 16, hence the
    // output step 2*2 = 4.
    const std::vector<Case> cases = {
        {0, ext(1, 2, 2), 0, ext(12, 4, 2)},    {0, ext(3, 1, 5), 0, ext(16, 2, 2)}, // clipped to view indices 3 and 4
        {0, ext(4, -1, 3), 0, ext(18, -2, 3)},                                       // inside: keeps its order
        {0, ext(6, -1, 4), 0, ext(16, 2, 2)},                                        // clipped: comes out ascending
        {0, ext(5, 1, 3), 0, ext(10, 2, 0)},                                         // nothing inside
        {1, ext(6, -1, 4), 1, ext(6, -1, 4)},                                        // other axes unchanged
        {-1, ext(6, -1, 4), -1, ext(6, -1, 4)},
    };
    for (const Case& c : cases) {
        const AxisExtent r = def.viewToTargetAxisExtent(AxisExtent(c.axis, c.in));
        EXPECT_EQ(r.first, c.outAxis) << c.in;
        EXPECT_EQ(r.second, c.out) << c.in << " gave " << r.second;
        // The step is compared separately because extent equality can disregard it, as the count-1
        // axis in EqualityHashAndClone shows.
        EXPECT_EQ(r.second.step, c.out.step) << c.in;
    }
}

TEST_F(ArraySubsetDef1, TargetToView)
{
    struct Case
    {
        int axis;
        E in;
        int outAxis;
        E out;
    };
    // The extent {11, 2, 3} holds 11, 13 and 15, none of them on the even grid, so nothing is
    // shared. The extent {20, -1, 21} runs down from 20 to 0 and meets 18, 16, 14, 12, 10, which
    // are view indices 4 down to 0.
    const std::vector<Case> cases = {
        {0, ext(0, 1, 100), 0, ext(0, 1, 5)}, {0, ext(13, 1, 4), 0, ext(2, 1, 2)},
        {0, ext(11, 2, 3), 0, E()},           {0, ext(20, -1, 21), 0, ext(4, -1, 5)},
        {1, ext(11, 2, 3), 1, ext(11, 2, 3)}, {-1, ext(11, 2, 3), -1, ext(11, 2, 3)},
    };
    for (const Case& c : cases) {
        const AxisExtent r = def.targetToViewAxisExtent(AxisExtent(c.axis, c.in));
        EXPECT_EQ(r.first, c.outAxis) << c.in;
        EXPECT_EQ(r.second, c.out) << c.in << " gave " << r.second;
        // An empty result may carry any step, so the step is checked only where elements exist.
        EXPECT_TRUE(c.out.isEmpty() || r.second.step == c.out.step) << c.in << " gave " << r.second;
    }
}

TEST(ArraySubsetDef, EqualityHashAndClone)
{
    ExtentK<2, int> s(ext(0, 1, 4), ext(7, 3, 1));
    ExtentK<2, int> t(ext(0, 1, 4), ext(7, -5, 1)); // differs only in the step of a count-1 axis
    const ArraySubsetDef<2> a(s), b(t);
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.getHashCode(), 19);

    // Axis 0 has four elements, so here the step counts: 0, 1, 2, 3 against 0, 2, 4, 6.
    t[0].step = 2;
    const ArraySubsetDef<2> c(t);
    EXPECT_FALSE(a.equals(c));
    EXPECT_EQ(c.getHashCode(), 19);

    const boost::shared_ptr<ArrayViewDef> clone = a.clone();
    const ArraySubsetDef<2>* cl = ArraySubsetDef<2>::Cast(clone.get());
    ASSERT_NE(cl, nullptr);
    EXPECT_NE(cl, &a);
    EXPECT_EQ(cl->subset(), s);
    // Each N is a distinct class, so the cast to another N yields null.
    EXPECT_EQ(ArraySubsetDef<3>::Cast(&a), nullptr);
}

TEST(ArraySubsetDef, RejectsAZeroStep)
{
    ExtentK<3, int> s(FixedVector<3, int>(0), FixedVector<3, int>(4));
    s[2].step = 0;
    EXPECT_THROW(ArraySubsetDef<3>{s}, std::invalid_argument);

    ArraySubsetDef<3> def(ExtentK<3, int>(FixedVector<3, int>(0), FixedVector<3, int>(4)));
    // A copy is needed: subset() returns a reference to the member, and comparing that with itself
    // would prove nothing.
    const ExtentK<3, int> before = def.subset();
    EXPECT_THROW(def.setSubset(s), std::invalid_argument);
    EXPECT_EQ(def.subset(), before);

    // The rejected extent is accepted once its step is nonzero, even when negative.
    s[2].step = -3;
    def.setSubset(s);
    EXPECT_EQ(def.subset()[2].step, -3);
}

}
