/*
 * Tests the conversion of boxes, arrays, extents and index sets between view indices and target
 * coordinates through a view definition. The first tests pin hand-computed results, exact
 * exception texts, the identity case and the rules for reusing a destination. The model tests then
 * draw random subsets for one to four axes and compare the converter with a slow point-by-point
 * map. checkAgainstModel drives them with one seeded generator per run, which the random draws
 * advance, so a trial depends on the ones before it. Arrays carry null buffers, because what is
 * checked is offset arithmetic and no element is read.
 */
#include "zel/bulkdef/view/array_view_converter.h"

#include "zel/bulkdef/view/array_subset_def.h"
#include "zel/bulkdef/view/complete_view_def.h"
#include "zel/foundation/exceptions/simple_exception.h"

#include "support/allocation_hook.h"
#include "support/extent_print.h"
#include "support/fake_view_defs.h"
#include "support/geometry_builders.h"
#include "support/index_set_model.h"
#include "support/subset_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Kova::Tirsel::Zel;
using namespace Kova::Tirsel::Zel::BulkDef;
using namespace Kova::Tirsel::Zel::BulkDef::View;
using Testing::box;
using Testing::vec;

using Testing::ext;
using Testing::OtherViewDef;
using Testing::SwapAxes;

namespace {

using E = ExtentImpl<int>;
using Ptr = boost::shared_ptr<const ViewDef>;
using Box1 = OpenEndedRange<1, int>;

// View index i stands for target coordinate first + i * step, so subset1(10, 2, 5) covers 10, 12,
// 14, 16 and 18 and is indexed 0 to 4.
Ptr subset1(int first, int step, int count)
{
    ExtentK<1, int> k;
    k[0] = ext(first, step, count);
    return Ptr(new ArraySubsetDef<1>(k));
}

// bufferOffset belongs to the element at begin, not to index 0: with begin 10, stride 1 and offset
// 7, index 12 lies at 7 + 2 = 9.
ArrayConstRef<1> array1(int begin, int end, int stride, int bufferOffset)
{
    return ArrayConstRef<1>(begin, end, stride, nullptr, bufferOffset, typeid(float), 32);
}

// Gives the text alone and drops the exception's type, so a test that cares about the type repeats
// the call under EXPECT_THROW. When f returns normally the placeholder text comes back and the
// comparison fails with a readable message; something not derived from std::exception passes
// straight through.
template <class F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

TEST(ArrayViewConverter, RegionsOfTheView)
{
    const ArrayViewConverter<1> c(subset1(10, 1, 5), false);
    EXPECT_EQ(c.convert(Box1(1, 3)), Box1(11, 13));
    EXPECT_EQ(c.convert(Box1(3, 8)), Box1(13, 15)); // clipped to the view
    EXPECT_TRUE(c.convert(Box1(6, 8)).isEmpty());
    EXPECT_TRUE(c.convert(Box1(3, 1)).isEmpty()); // an inverted box holds no point

    const ArrayViewConverter<1> strided(subset1(10, 2, 5), false);
    // The box spans the lowest to the highest mapped point and fills the gaps: 0 to 4 map to 10,
    // 12, 14, 16 and 18, so the end is 18 + 1 = 19.
    EXPECT_EQ(strided.convert(Box1(0, 5)), Box1(10, 19));

    // Target to view.
    const ArrayViewConverter<1> back = c.inverse();
    EXPECT_EQ(back.convert(Box1(11, 13)), Box1(1, 3));
    EXPECT_TRUE(back.inverse().getViewPtr()->equals(*c.getViewPtr()));
    EXPECT_TRUE(ArrayViewConverter<1>(subset1(10, 1, 5), true).getViewPtr()->equals(*back.getViewPtr()));
    EXPECT_TRUE(ArrayViewConverter<1>(*subset1(10, 1, 5), true).getViewPtr()->equals(*back.getViewPtr()));
}

TEST(ArrayViewConverter, ArraysOfTheView)
{
    const ArrayViewConverter<1> c(subset1(10, 1, 5), false);
    const ArrayConstRef<1> out = c.convert(array1(0, 5, 1, 7));
    EXPECT_EQ(out.begin()[0], 10);
    EXPECT_EQ(out.end()[0], 15);
    EXPECT_EQ(out.strides()[0], 1);
    EXPECT_EQ(out.bufferOffset(), 7);
    EXPECT_EQ(out.offset(12), 9);

    // Backwards: the stride turns, the buffer offset moves to the element of
    // the lowest target coordinate.
    const int s = 3, b = 100;
    // View index 0 is target 14 and index 4 is target 10, so the lowest target element sits at 100
    // + 4 * 3 = 112; from there four steps of -3 lead back to 100 for target 14.
    const ArrayConstRef<1> rev = ArrayViewConverter<1>(subset1(14, -1, 5), false).convert(array1(0, 5, s, b));
    EXPECT_EQ(rev.begin()[0], 10);
    EXPECT_EQ(rev.end()[0], 15);
    EXPECT_EQ(rev.strides()[0], -s);
    EXPECT_EQ(rev.bufferOffset(), b + 4 * s);
    EXPECT_EQ(rev.offset(14), b);

    // A box reaching past the view is clipped, but an array must lie wholly inside it: indices 3
    // to 7 exceed the last view index 4, so the call throws.
    EXPECT_EQ(messageOf([&] { c.convert(array1(3, 8, 1, 0)); }),
              "Unsupported: [ArrayViewConverter::convertArray] Given array is (partially) outside the view.");
    EXPECT_THROW(c.convert(array1(3, 8, 1, 0)), Exceptions::NotSupportedException);
    // With step 2, neighbouring array elements would land two target coordinates apart, which an
    // array over a contiguous index box cannot express.
    EXPECT_EQ(messageOf([] { ArrayViewConverter<1>(subset1(10, 2, 5), false).convert(array1(0, 5, 1, 0)); }),
              "[ArrayViewConverter] Target view is decimated, cannot convert array.");
    EXPECT_THROW(ArrayViewConverter<1>(subset1(10, 2, 5), false).convert(array1(0, 5, 1, 0)), std::invalid_argument);
    const ArrayConstRef<2> a2(vec({0, 0}), vec({2, 2}), vec({1, 2}), nullptr, 0, typeid(float), 32);
    EXPECT_EQ(messageOf([&] { ArrayViewConverter<2>(SwapAxes(), false).convert(a2); }),
              "Not implemented: [ArrayViewConverter] Axis permutation is not yet supported.");
    EXPECT_THROW(ArrayViewConverter<2>(SwapAxes(), false).convert(a2), Exceptions::NotImplementedException);
}

TEST(ArrayViewConverter, ConstructionFromEveryKind)
{
    EXPECT_EQ(messageOf([] { ArrayViewConverter<2>(Ptr(), false); }), "[ArrayViewConverter] null view");
    EXPECT_EQ(messageOf([] { ArrayViewConverter<2>(Ptr(new OtherViewDef), false); }),
              "[ArrayViewConverter] wiew is of unknown type");
    EXPECT_EQ(messageOf([] { ArrayViewConverter<2>(OtherViewDef(), false); }),
              "[ArrayViewConverter] Unknown view type");
    EXPECT_THROW(ArrayViewConverter<2>(Ptr(), true), std::invalid_argument);

    // The reference form holds a clone, the shared form the definition.
    const Ptr def = subset1(10, 1, 5);
    // A definition may have fewer axes than the converter that holds it; here one axis serves a
    // converter for two.
    EXPECT_EQ(ArrayViewConverter<2>(def, false).getViewPtr(), def);
    EXPECT_NE(ArrayViewConverter<2>(*def, false).getViewPtr().get(), def.get());
    EXPECT_TRUE(ArrayViewConverter<2>(*def, false).getViewPtr()->equals(*def));

    for (bool inverse : {false, true}) {
        EXPECT_TRUE(ArrayViewConverter<3>(CompleteViewDef::Instance(), inverse).isIdentity());
        EXPECT_TRUE(ArrayViewConverter<3>(CompleteViewDef(), inverse).isIdentity());
        EXPECT_FALSE(ArrayViewConverter<3>(def, inverse).isIdentity());
    }
    const ArrayViewConverter<3> identity(CompleteViewDef::Instance(), false);
    // The identity is represented by an empty view pointer, so callers must test isIdentity()
    // before dereferencing getViewPtr().
    EXPECT_FALSE(identity.getViewPtr());
    EXPECT_TRUE(identity.inverse().isIdentity());
}

TEST(ArrayViewConverter, TheIdentityReturnsEveryInput)
{
    const ArrayViewConverter<3> c(CompleteViewDef::Instance(), false);
    const ExtentK<3, int> e(ExtentK<4, int>(vec({4, -2, 7, 0}), vec({3, 2, 1, 1})));
    FixedVector<3, int> map(-1);
    EXPECT_EQ(c.convertExtents(e, &map), e);
    EXPECT_EQ(map, vec({0, 1, 2}));
    EXPECT_EQ(c.convert(e), e);

    const OpenEndedRange<3, int> inverted = box({5, 0, 0}, {2, 1, 1});
    EXPECT_EQ(c.convert(inverted), inverted);

    const ArrayConstRef<3> a(vec({1, 2, 3}), vec({4, 5, 6}), vec({-30, 1, 5}), nullptr, 90, typeid(short), 16);
    const ArrayConstRef<3> out = c.convert(a);
    EXPECT_EQ(out.begin(), a.begin());
    EXPECT_EQ(out.end(), a.end());
    EXPECT_EQ(out.strides(), a.strides());
    EXPECT_EQ(out.bufferOffset(), a.bufferOffset());
    EXPECT_EQ(out.originOffset(), a.originOffset());

    IndexSet<3, int> s(box({0, 0, 0}, {2, 2, 2}));
    s.add(box({5, 5, 5}, {6, 7, 8}));
    // This starting point lies outside s, so it would survive a join and make the comparison fail.
    IndexSet<3, int> into(box({-9, -9, -9}, {-8, -8, -8}));
    c.convertRegion(s, &into);
    EXPECT_TRUE(into == s); // replaced, not joined
    // Source and destination are the same set, so clearing the destination before copying would
    // lose everything. The sizes are 2 * 2 * 2 = 8 and 1 * 2 * 3 = 6.
    c.convertRegion(s, &s);
    EXPECT_EQ(s.size(), 8 + 6);
}

TEST(ArrayViewConverter, ExtentsWithoutAnAxisMap)
{
    // No axis map to fill: nothing is written through a null pointer.
    for (const Ptr& def : {Ptr(CompleteViewDef::Instance()), subset1(10, 2, 5)}) {
        const ArrayViewConverter<2> c(def, false);
        const ExtentK<2, int> in(ext(1, 1, 2), ext(3, 1, 4));
        const ExtentK<2, int> out = c.convertExtents(in, nullptr);
        EXPECT_EQ(c.convertExtents(in), out);
        EXPECT_EQ(c.convert(in), out);
        FixedVector<2, int> map(-1);
        EXPECT_EQ(c.convertExtents(in, &map), out);
        EXPECT_EQ(map, vec({0, 1}));
    }
    const ExtentK<2, int> swapped =
        ArrayViewConverter<2>(SwapAxes(), false).convertExtents(ExtentK<2, int>(ext(1, 1, 2), ext(3, 1, 4)), nullptr);
    EXPECT_EQ(swapped[0], ext(3, 1, 4));
}

TEST(ArrayViewConverter, IndexSetsJoinWhatTheDestinationHolds)
{
    const ArrayViewConverter<1> c(subset1(10, 2, 5), false);
    IndexSet<1, int> s(Box1(0, 2));
    s.add(Box1(3, 4));
    IndexSet<1, int> into(Box1(100, 101));
    // Each box becomes the bounding box of its mapped points: 0 and 1 go to 10 and 12, giving [10,
    // 13) with three points, and 3 goes to 16. Unlike the identity, the result is added to what
    // into holds.
    c.convertRegion(s, &into);
    EXPECT_EQ(into.size(), 1 + 3 + 1); // [10, 13) and [16, 17) join [100, 101)
    EXPECT_TRUE(into.contains(100));
    EXPECT_TRUE(into.contains(12));
    EXPECT_TRUE(into.contains(16));
    EXPECT_FALSE(into.contains(13));
    EXPECT_EQ(c.convert(s).size(), 4);
}

// Converting a set into itself gives what converting it into a distinct copy
// of itself gives; walking the set while adding into it must not corrupt it.
TEST(ArrayViewConverter, IndexSetConvertedIntoItself)
{
    std::mt19937 rng(77);
    for (int trial = 0; trial < 100; ++trial) {
        ExtentK<2, int> sub;
        // Even trials run backwards with step -2, odd ones forwards with step 1. Boxes end at 34
        // and 33 at most, within the 40 view indices per axis, so no box is clipped.
        sub[0] = ext(std::uniform_int_distribution<int>(-5, 5)(rng), trial % 2 ? 1 : -2, 40);
        sub[1] = ext(3, 1, 40);
        const ArrayViewConverter<2> c(Ptr(new ArraySubsetDef<2>(sub)), false);
        IndexSet<2, int> s;
        for (int i = 0; i < 12; ++i) {
            const int x = std::uniform_int_distribution<int>(0, 30)(rng);
            const int y = std::uniform_int_distribution<int>(0, 30)(rng);
            s.add(box({x, y}, {x + 1 + i % 4, y + 1 + i % 3}));
        }
        // The copy must be taken and filled before s is converted into itself, since that call
        // changes s. Both then hold the old points joined with the converted ones.
        IndexSet<2, int> distinct = s;
        c.convertRegion(s, &distinct);
        c.convertRegion(s, &s);
        ASSERT_TRUE(s == distinct) << "trial " << trial;
        ASSERT_EQ(Testing::treeFault(s), "") << "trial " << trial;
    }
}

TEST(ArrayViewConverter, BoxesAndArraysConvertWithoutAllocating)
{
    const ArrayViewConverter<2> c(Ptr(new ArraySubsetDef<2>(ExtentK<2, int>(ext(10, -1, 5), ext(0, 1, 9)))), false);
    const ArrayConstRef<2> a(vec({0, 0}), vec({5, 9}), vec({9, 1}), nullptr, 0, typeid(float), 32);
    OpenEndedRange<2, int> r;
    ArrayConstRef<2> out;
    FixedVector<2, int> map;
    bool allocated;
    {
        // The hook covers just the three conversions; its verdict is saved inside the block and
        // checked afterwards, so allocations made by the test framework do not count.
        Testing::FailingAllocation hook(1);
        c.convertRegion(box({1, 1}, {4, 4}), &r);
        c.convertArray(a, &out);
        c.convertExtents(ExtentK<2, int>(ext(0, 1, 2), ext(0, 1, 2)), &map);
        allocated = hook.fired();
    }
    EXPECT_FALSE(allocated);
    EXPECT_EQ(r, box({7, 1}, {10, 4}));
    EXPECT_EQ(out.offset(vec({10, 0})), a.offset(vec({0, 0})));
}

// Property checks against brute-force point maps, for N axes and a random
// subset of 1 to N axes with steps of both signs.
template <int N>
class ConverterModel
{
public:
    using Point = FixedVector<N, int>;
    using Box = OpenEndedRange<N, int>;
    using Points = std::set<std::vector<int>>;

    // converter_ is built from model_, so model_ has to stay declared before it.
    explicit ConverterModel(std::mt19937& rng, int maxStep)
        : rng_(rng),
          model_(Testing::randomSubset(rng, N, maxStep)),
          converter_(model_.def(), false)
    {
    }

    // A box reaching up to two elements beyond the view on each side, now
    // and then empty.
    Box randomBox()
    {
        Box r;
        for (int d = 0; d < N; ++d) {
            // Axes past the subset have no count, so 4 is used to size the box there. For a count
            // of 5, begin lies in -2 to 6 and the length in 0 to 6.
            const int count = d < model_.axes ? model_.count[d] : 4;
            r.begin[d] = pick(-2, count + 1);
            r.end[d] = r.begin[d] + pick(0, count + 1);
        }
        return r;
    }

    // The bounding box of the mapped points of r, or false when none maps.
    bool mappedBounds(const Box& r, Box* bounds) const
    {
        bool any = false;
        Testing::PointModel<N>::forEach(r, [&](const Point& v) {
            if (!model_.inView(v)) return;
            const Point t = model_.map(v);
            // The first mapped point seeds the box, so bounds needs no initial value and stays
            // untouched when nothing maps.
            if (!any) *bounds = Box(t, t + 1);
            any = true;
            for (int d = 0; d < N; ++d) {
                bounds->begin[d] = std::min(bounds->begin[d], t[d]);
                bounds->end[d] = std::max(bounds->end[d], t[d] + 1);
            }
        });
        return any;
    }

    // The points of r inside the view.
    Box clipped(const Box& r) const
    {
        Box c = r;
        for (int d = 0; d < N && d < model_.axes; ++d) {
            c.begin[d] = std::max(c.begin[d], 0);
            c.end[d] = std::min(c.end[d], model_.count[d]);
        }
        // A box entirely outside can come back inverted, such as [6, 8) with count 5 becoming [6,
        // 5), so callers must treat the result as possibly empty.
        return c;
    }

    // A larger step leaves gaps between mapped points, which converted boxes fill and arrays
    // cannot represent, so the checks that match point for point run under this condition.
    bool unitSteps() const
    {
        for (int d = 0; d < model_.axes; ++d)
            if (model_.step[d] != 1 && model_.step[d] != -1) return false;
        return true;
    }

    static void addPoints(const Box& r, Points* points)
    {
        Testing::PointModel<N>::forEach(r, [&](const Point& p) { points->insert(std::vector<int>(&p[0], &p[0] + N)); });
    }

    // Equal size plus membership of each point proves equality, because the points are distinct;
    // membership alone would miss surplus points in s.
    static bool holdsExactly(const IndexSet<N, int>& s, const Points& points)
    {
        if (s.size() != static_cast<std::int64_t>(points.size())) return false;
        for (const std::vector<int>& p : points) {
            Point q;
            for (int d = 0; d < N; ++d) q[d] = p[d];
            if (!s.contains(q)) return false;
        }
        return true;
    }

    void checkBoxes()
    {
        for (int i = 0; i < 20; ++i) {
            const Box r = randomBox();
            Box want;
            const Box got = converter_.convert(r);
            if (!mappedBounds(r, &want)) {
                EXPECT_TRUE(got.isEmpty()) << r << " gave " << got;
                continue;
            }
            EXPECT_EQ(got, want) << r;
            // Back from target to view: the part of r inside the view.
            EXPECT_EQ(converter_.inverse().convert(got), clipped(r)) << r << " gave " << got;
        }
    }

    void checkIndexSets()
    {
        IndexSet<N, int> s;
        for (int i = 0; i < 6; ++i) s.add(randomBox());
        const IndexSet<N, int> got = converter_.convert(s);
        ASSERT_EQ(Testing::treeFault(got), "");

        Points leafUnion;
        // Converting leaf by leaf goes through the box path that checkBoxes verifies. The union
        // depends on how s splits into leaves: with step 3, indices 0 and 1 in one leaf fill 4
        // targets, but in two leaves only 2.
        Kova::Tirsel::Zel::Internal::IndexSetIterator<N> leaves(s);
        while (leaves.next()) addPoints(converter_.convert(*leaves.current), &leafUnion);
        EXPECT_TRUE(holdsExactly(got, leafUnion)) << "union of the converted leaves";

        if (!unitSteps()) return;
        Points mapped;
        Testing::PointModel<N>::forEach(s.bounds(), [&](const Point& v) {
            if (s.contains(v) && model_.inView(v)) addPoints(Box(model_.map(v), model_.map(v) + 1), &mapped);
        });
        EXPECT_TRUE(holdsExactly(got, mapped)) << "mapped points";
    }

    // With unit steps, every element of an array inside the view keeps its
    // place under its target index.
    void checkArrays()
    {
        if (!unitSteps()) return;
        // Clipped first because converting an array that reaches outside the view throws.
        const Box r = clipped(randomBox());
        if (r.isEmpty()) return;
        Point strides;
        for (int d = 0; d < N; ++d) strides[d] = pick(-50, 50);
        const ArrayConstRef<N> in(r.begin, r.end, strides, nullptr, pick(0, 1000), typeid(int), 32);
        const ArrayConstRef<N> out = converter_.convert(in);
        Testing::PointModel<N>::forEach(
            r, [&](const Point& v) { EXPECT_EQ(out.offset(model_.map(v)), in.offset(v)) << v; });
        Box bounds;
        ASSERT_TRUE(mappedBounds(r, &bounds));
        EXPECT_EQ(out.begin(), bounds.begin);
        EXPECT_EQ(out.end(), bounds.end);
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::mt19937& rng_;
    Testing::SubsetModel model_;
    ArrayViewConverter<N> converter_;
};

template <int N>
void checkAgainstModel(int maxStep)
{
    std::mt19937 rng(4000 + N * 10 + maxStep);
    // HasFailure looks at the whole running test, so a failure at one axis count also skips the
    // trials of the following ones.
    for (int trial = 0; trial < 150 && !::testing::Test::HasFailure(); ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        ConverterModel<N> m(rng, maxStep);
        m.checkBoxes();
        m.checkIndexSets();
        m.checkArrays();
    }
}

TEST(ArrayViewConverterModel, UnitStepsOfBothSigns)
{
    checkAgainstModel<1>(1);
    checkAgainstModel<2>(1);
    checkAgainstModel<3>(1);
    checkAgainstModel<4>(1);
}

TEST(ArrayViewConverterModel, AnyStepsOfBothSigns)
{
    // Subsets drawn with a step other than 1 or -1 are checked for boxes and leaf unions alone.
    checkAgainstModel<1>(3);
    checkAgainstModel<2>(3);
    checkAgainstModel<3>(3);
    checkAgainstModel<4>(3);
}

}
