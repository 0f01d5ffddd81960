/*
 * Checks the view definition algebra against hand-computed extents and against a plain model of
 * the same mapping. Fixed cases cover composition with complete and array views, both inverse
 * overloads, difference, and the exceptions for unsupported kinds. A seeded random test then
 * builds a subset a and a subset b inside a's view, composes them, and compares the result point
 * by point with applying b and then a. Extents are written as first, step and count, so ext(10, 2,
 * 5) holds 10, 12, 14, 16 and 18.
 */
#include "zel/bulkdef/view/composite_view_def.h"

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/foundation/exceptions/simple_exception.h"

#include "support/extent_print.h"
#include "support/fake_view_defs.h"
#include "support/geometry_builders.h"
#include "support/index_set_model.h"
#include "support/subset_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <typeinfo>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using namespace Kova::Tirsel::Zel::BulkDef::View;

using Testing::ext;
using Testing::one;
using Testing::OtherViewDef;

namespace {

using E = ExtentImpl<int>;
using Ptr = boost::shared_ptr<const ViewDef>;

TEST(CompositeViewDefCompose, WithTheCompleteViewGivesAClone)
{
    const ArraySubsetDef<1> a(one(ext(10, 2, 5)));
    const CompleteViewDef complete;
    // The complete view changes nothing in either argument position, so the result equals a, yet
    // it must be a separate object that does not depend on the lifetime of the local a.
    for (const Ptr& r : {CompositeViewDef::compose(complete, a), CompositeViewDef::compose(a, complete)}) {
        ASSERT_NE(ArraySubsetDef<1>::Cast(r.get()), nullptr);
        EXPECT_NE(r.get(), &a);
        EXPECT_TRUE(r->equals(a));
    }
    const Ptr both = CompositeViewDef::compose(complete, *CompleteViewDef::Instance());
    EXPECT_NE(CompleteViewDef::Cast(both.get()), nullptr);
    EXPECT_NE(both.get(), CompleteViewDef::Instance().get());
}

TEST(CompositeViewDefCompose, ExamplesOfThePart)
{
    // Axis 0 goes through both definitions, axis 1 only through a.
    const ArraySubsetDef<2> a2(ExtentK<2, int>(ext(10, 2, 5), ext(0, 1, 8)));
    const Ptr r2 = CompositeViewDef::compose(a2, ArraySubsetDef<1>(one(ext(1, 2, 2))));
    const ArraySubsetDef<2>* s2 = ArraySubsetDef<2>::Cast(r2.get());
    ASSERT_NE(s2, nullptr);
    // b picks a's indices 1 and 3, which a maps to 10 + 2*1 = 12 and 10 + 2*3 = 16: first 12, step
    // 2*2 = 4, count 2.
    EXPECT_EQ(s2->subset()[0], ext(12, 4, 2));
    EXPECT_EQ(s2->subset()[1], ext(0, 1, 8));

    // The reversed order of b survives.
    const Ptr r1 =
        CompositeViewDef::compose(ArraySubsetDef<1>(one(ext(0, 1, 100))), ArraySubsetDef<1>(one(ext(99, -1, 100))));
    ASSERT_NE(ArraySubsetDef<1>::Cast(r1.get()), nullptr);
    EXPECT_EQ(ArraySubsetDef<1>::Cast(r1.get())->subset()[0], ext(99, -1, 100));
    // Checking the step by itself pins the direction without relying on how extent equality treats
    // a reversed run.
    EXPECT_EQ(ArraySubsetDef<1>::Cast(r1.get())->subset()[0].step, -1);

    // b = inverse(a) reaches outside a's view; the result is a again.
    const ArraySubsetDef<1> a1(one(ext(10, 2, 5)));
    const Ptr ra = CompositeViewDef::compose(a1, *CompositeViewDef::inverse(a1));
    ASSERT_NE(ArraySubsetDef<1>::Cast(ra.get()), nullptr);
    EXPECT_EQ(ArraySubsetDef<1>::Cast(ra.get())->subset()[0], ext(10, 2, 5));

    // b on an axis that a leaves alone: the result has b's axes.
    const Ptr r3 = CompositeViewDef::compose(
        a1, ArraySubsetDef<3>(ExtentK<3, int>(ExtentK<4, int>(FixedVector<4, int>(1), FixedVector<4, int>(2)))));
    const ArraySubsetDef<3>* s3 = ArraySubsetDef<3>::Cast(r3.get());
    ASSERT_NE(s3, nullptr);
    // Axis 0 starts at 10 + 2*1 = 12 with step 2*1 = 2, while axis 2 keeps b's own extent because
    // a has one axis only.
    EXPECT_EQ(s3->subset()[0], ext(12, 2, 2));
    EXPECT_EQ(s3->subset()[2], ext(1, 1, 2));
}

TEST(CompositeViewDefCompose, UnknownKindsThrowBadCast)
{
    const ArraySubsetDef<1> a(one(ext(10, 2, 5)));
    const OtherViewDef other;
    EXPECT_THROW(CompositeViewDef::compose(a, other), std::bad_cast);
    EXPECT_THROW(CompositeViewDef::compose(other, a), std::bad_cast);
    EXPECT_THROW(CompositeViewDef::inverse(other), std::bad_cast);
    // With the complete view on one side, the other is only cloned.
    EXPECT_NO_THROW(CompositeViewDef::compose(CompleteViewDef(), other));
}

TEST(CompositeViewDefInverse, ForwardsOrReturnsTheArgument)
{
    const Ptr empty;
    EXPECT_EQ(CompositeViewDef::inverse(empty), empty);
    const Ptr complete = CompleteViewDef::Instance();
    // The pointer overload hands back the pointer it was given; the reference overload below has
    // no shared ownership to pass on, so it clones.
    EXPECT_EQ(CompositeViewDef::inverse(complete).get(), complete.get());
    const Ptr completeClone = CompositeViewDef::inverse(*complete);
    EXPECT_NE(completeClone.get(), complete.get());
    EXPECT_TRUE(completeClone->equals(*complete));

    const Ptr subset(new ArraySubsetDef<1>(one(ext(10, 2, 5))));
    const Ptr inv = CompositeViewDef::inverse(subset);
    EXPECT_FALSE(inv->equals(*subset));
    const Ptr back = CompositeViewDef::inverse(inv);
    EXPECT_TRUE(back->equals(*subset));
    // The first inversion wraps a clone of the subset and the second unwraps it, so the value
    // comes back but not the original object.
    EXPECT_NE(back.get(), subset.get());
}

TEST(CompositeViewDefDifference, OnlyWithACompleteView)
{
    const ArraySubsetDef<1> a(one(ext(10, 2, 5)));
    const CompleteViewDef complete;
    const Ptr same = CompositeViewDef::difference(a, complete);
    EXPECT_NE(same.get(), &a);
    EXPECT_TRUE(same->equals(a));
    EXPECT_TRUE(CompositeViewDef::difference(complete, a)->equals(*a.inverse()));
    // Caught by hand rather than with EXPECT_THROW so that the text can be compared; FAIL is
    // reached only when nothing is thrown.
    try {
        CompositeViewDef::difference(a, a);
        FAIL() << "no exception";
    } catch (const Exceptions::NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "Not implemented: CompositeViewDef::difference is not fully implemented");
    }
}

// b's subset lies inside a's view on the axes a acts on.
Testing::SubsetModel subsetInside(std::mt19937& rng, const Testing::SubsetModel& a)
{
    // Both bounds are included and lo must not exceed hi, which the calls below respect as long as
    // a.count[d] is at least 1.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Testing::SubsetModel b = Testing::randomSubset(rng, 4, 3);
    for (int d = 0; d < std::min(a.axes, b.axes); ++d) {
        const int c = pick(1, a.count[d]);
        // Limits the step so that c points still fit: with a.count[d] = 7 and c = 3 it is at most
        // (7 - 1) / (3 - 1) = 3, a span of 6. A single point has no span, so its step is free and
        // the division by zero is avoided.
        const int s = pick(1, c > 1 ? (a.count[d] - 1) / (c - 1) : 3);
        const int span = (c - 1) * s;
        b.count[d] = c;
        if (pick(0, 1)) {
            b.step[d] = s;
            b.first[d] = pick(0, a.count[d] - 1 - span);
        } else {
            // Running backwards, b ends at first - span, so first must be at least span: for 7
            // points and a span of 4 it lies in 4 to 6.
            b.step[d] = -s;
            b.first[d] = pick(span, a.count[d] - 1);
        }
    }
    return b;
}

// For random a and b inside a's view, the composition maps every point of
// b's view where mapping it through b and then a takes it, and nothing just
// outside b's view anywhere.
TEST(CompositeViewDefCompose, MapsLikeBothDefinitionsInTurn)
{
    // The fixed seed repeats the same trials on every run with the same standard library, so a
    // reported trial number can be reproduced.
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 300; ++trial) {
        const Testing::SubsetModel a = Testing::randomSubset(rng, 4, 3);
        const Testing::SubsetModel b = subsetInside(rng, a);
        const Ptr c = CompositeViewDef::compose(*a.def(), *b.def());
        const ArrayViewDef* cv = ArrayViewDef::Cast(c.get());
        ASSERT_NE(cv, nullptr);

        const int axes = std::max(a.axes, b.axes);
        const FixedVector<4, int> unit(1);
        FixedVector<4, int> lo(0), hi(1);
        for (int d = 0; d < axes; ++d) {
            // The walk goes one index past the view at both ends: a count of 5 gives lo -1 and an
            // open end of 6, hence indices -1 to 5. Axes beyond the used ones stay at the single
            // index 0.
            lo[d] = -1;
            hi[d] = (d < b.axes ? b.count[d] : a.count[d]) + 1;
        }
        Testing::PointModel<4>::forEach(OpenEndedRange<4, int>(lo, hi), [&](const FixedVector<4, int>& v) {
            const ExtentK<4, int> point(v, unit);
            const ExtentK<4, int> t = cv->viewToTargetExtents(point);
            bool inside = true;
            // hi[d] - 1 is the view's count again; lying outside on one axis is enough to expect
            // an empty result.
            for (int d = 0; d < axes; ++d) inside = inside && v[d] >= 0 && v[d] < hi[d] - 1;
            if (!inside) {
                EXPECT_TRUE(t.isEmpty()) << "trial " << trial << " at " << v << " gave " << t;
                return;
            }
            const FixedVector<4, int> want = a.map(b.map(v));
            EXPECT_EQ(t.getCount(), unit) << "trial " << trial << " at " << v;
            EXPECT_EQ(t.getFirst(), want) << "trial " << trial << " at " << v;
        });
        if (::testing::Test::HasFailure()) return;
    }
}

}
