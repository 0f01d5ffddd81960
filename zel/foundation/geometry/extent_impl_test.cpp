#include "zel/foundation/geometry/extent_impl.h"

#include "support/extent_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

using namespace Kova::Tirsel::Zel;

namespace {

using E = ExtentImpl<int>;
using Range1 = OpenEndedRange<1, int>;

// E's constructor takes first, count, step; the tables read {first, step, count}.
E ext(int first, int step, int count)
{
    return E(first, count, step);
}

// The model: the ordered list of coordinates an extent describes, in 64 bits.
std::vector<std::int64_t> points(const E& e)
{
    std::vector<std::int64_t> v;
    for (int i = 0; i < e.count; ++i) v.push_back(std::int64_t(e.first) + std::int64_t(i) * e.step);
    return v;
}

bool isCanonicalEmpty(const E& e)
{
    return e.first == 0 && e.step == 1 && e.count == 0;
}

// Results that find nothing must be the canonical {0, 1, 0}; others must list
// exactly the expected points in the expected order.
void expectPoints(const E& result, const std::vector<std::int64_t>& expected)
{
    if (expected.empty())
        EXPECT_TRUE(isCanonicalEmpty(result)) << result;
    else
        EXPECT_EQ(points(result), expected) << result;
}

TEST(ExtentImpl, ValueConstructorTakesFirstCountStep)
{
    const E e(5, 3, -2);
    EXPECT_EQ(e.first, 5);
    EXPECT_EQ(e.count, 3);
    EXPECT_EQ(e.step, -2);
    EXPECT_TRUE(isCanonicalEmpty(E()));
}

TEST(ExtentImpl, PointAccessorsAndOrder)
{
    const E down = ext(10, -2, 3); // 10, 8, 6
    EXPECT_EQ(down.at(2), 6);
    EXPECT_EQ(down.last(), 6);
    EXPECT_EQ(down.getMin(), 6);
    EXPECT_EQ(down.getMax(), 10);
    EXPECT_EQ(down.bounds().low, 6);
    EXPECT_EQ(down.bounds().high, 10);
    EXPECT_EQ(points(down.ascending()), (std::vector<std::int64_t>{6, 8, 10}));
    EXPECT_EQ(points(down.reversed()), (std::vector<std::int64_t>{6, 8, 10}));
    EXPECT_EQ(down.reversed().step, 2);
    EXPECT_EQ(ext(6, 2, 3).ascending().first, 6);
    // An empty extent keeps its first when reversed.
    EXPECT_EQ(ext(7, 3, 0).reversed().first, 7);
    EXPECT_EQ(ext(7, 3, 0).reversed().step, -3);
    EXPECT_EQ(points(down.indexExtent()), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(points(down.compose(ext(2, -1, 2))), (std::vector<std::int64_t>{6, 8}));
    EXPECT_EQ(points(down.subExtent(Range1(1, 3))), (std::vector<std::int64_t>{8, 6}));
}

TEST(ExtentImpl, Equality)
{
    struct Case
    {
        E a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {ext(7, 3, 0), ext(0, 1, 0), true},                                        // empty: nothing else compared
        {ext(4, 2, 1), ext(4, -5, 1), true},                                       // one element: steps not compared
        {ext(4, 2, 1), ext(5, 2, 1), false}, {ext(0, 1, 2), ext(1, -1, 2), false}, // same points, different order
        {ext(0, 2, 3), ext(0, 2, 3), true},  {ext(0, 2, 3), ext(0, 2, 4), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(c.a != c.b, !c.equal) << c.a << " vs " << c.b;
    }
}

TEST(ExtentImpl, NearestIndex)
{
    struct Case
    {
        E e;
        int x, index;
    };
    const std::vector<Case> cases = {
        {ext(0, 10, 5), 14, 1},
        {ext(0, 10, 5), 15, 2},
        {ext(0, 10, 5), -100, 0},
        {ext(0, 10, 5), 1000, 4},
        {ext(0, 10, 0), 3, -1},
        {ext(40, -10, 5), 14, 3},
        {ext(40, -10, 5), 15, 3},
        {ext(40, -10, 5), 16, 2},
        // The difference x - first exceeds 32 bits.
        {ext(-2000000000, 1000000000, 5), 2000000000, 4},
        {ext(2000000000, -1000000000, 5), -2000000000, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.e.nearestIndex(c.x), c.index) << c.e << " at " << c.x;
}

TEST(ExtentImpl, IntersectTable)
{
    struct Case
    {
        E a, b, expected;
    };
    const std::vector<Case> cases = {
        {ext(0, 2, 10), ext(1, 3, 10), ext(4, 6, 3)},
        {ext(18, -2, 10), ext(1, 3, 10), ext(16, -6, 3)},
        {ext(1, 3, 10), ext(18, -2, 10), ext(4, 6, 3)},
        {ext(0, 2, 5), ext(1, 2, 5), E()},
        {ext(0, 2, 5), ext(0, 1, 0), E()},
        {ext(0, 1, 0), ext(0, 2, 5), E()},
        // The budget of two least common multiples exceeds 32 bits.
        {ext(-1500000000, 1500000000, 3), ext(0, 1500000000, 2), ext(0, 1500000000, 2)},
        // The product of the steps exceeds 32 bits, their lcm does not.
        {ext(0, 65536, 30000), ext(0, 131072, 10), ext(0, 131072, 10)},
        // Far apart firsts: the walk starts next to the later one.
        {ext(INT_MIN, 2, INT_MAX), ext(INT_MAX - 21, 5, 5), ext(INT_MAX - 21, 10, 2)},
    };
    for (const Case& c : cases) {
        const E r = c.a.intersect(c.b);
        EXPECT_EQ(r, c.expected) << c.a << " with " << c.b << " gave " << r;
        EXPECT_TRUE(!r.isEmpty() || isCanonicalEmpty(r)) << r;
    }
}

TEST(ExtentImpl, IntersectOfPointsTooFarApartForAStepThrows)
{
    // Common points -2^31 and 2147418112 are 65536 * 65535 apart.
    const E a = ext(INT_MIN, 65536, 65536);
    const E b = ext(INT_MIN, 65535, 65537);
    EXPECT_THROW(a.intersect(b), std::overflow_error);
    // A single common point at such a spacing is representable.
    const E one = a.intersect(ext(INT_MIN, 65535, 3));
    EXPECT_EQ(points(one), (std::vector<std::int64_t>{INT_MIN}));
}

TEST(ExtentImpl, ContainsAndInverseMapTable)
{
    struct Case
    {
        E e, o;
        bool contains;
        E inverse;
    };
    const E grid = ext(0, 2, 10);
    const std::vector<Case> cases = {
        {grid, ext(4, 4, 3), true, ext(2, 2, 3)},
        {grid, ext(6, 1, 1), true, ext(3, 1, 1)},
        {grid, ext(18, -6, 3), true, ext(9, -3, 3)},
        {grid, ext(4, 2, 10), false, E()}, // past the end
        {grid, ext(1, 2, 3), false, E()},  // off the grid
        {grid, ext(0, 1, 2), false, E()},  // step not a multiple of 2
        {grid, ext(5, 3, 0), true, E()},   // empty maps to the canonical empty
        {ext(0, 1, 0), ext(0, 1, 0), true, E()},
        {ext(0, 1, 0), ext(0, 1, 1), false, E()},
        // The distances from the first exceed 32 bits.
        {ext(-2000000000, 1000000000, 5), ext(2000000000, -2000000000, 2), true, ext(4, -2, 2)},
        {ext(2000000000, -1000000000, 5), ext(-2000000000, 1, 1), true, ext(4, 1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.e.contains(c.o), c.contains) << c.e << " contains " << c.o;
        const E inv = c.e.inverseMap(c.o);
        EXPECT_EQ(inv, c.inverse) << c.e << " inverse of " << c.o << " gave " << inv;
        EXPECT_TRUE(!inv.isEmpty() || isCanonicalEmpty(inv)) << inv;
    }
}

TEST(ExtentImpl, ClipToTable)
{
    struct Case
    {
        E e;
        int lo, hi;
        E expected;
    };
    const std::vector<Case> cases = {
        {ext(0, 3, 10), 4, 20, ext(6, 3, 5)},
        {ext(27, -3, 10), 4, 20, ext(18, -3, 5)},
        {ext(27, -3, 10), 28, 40, E()},
        {ext(27, -3, 10), -10, 2, ext(0, 3, 1)},
        {ext(0, 3, 0), -10, 10, E()},
        {ext(0, 3, 10), 5, 5, E()},
        // Differences beyond 32 bits.
        {ext(-2000000000, 1000000000, 5), 1500000000, INT_MAX, ext(2000000000, 1, 1)},
        {ext(2000000000, -1000000000, 5), INT_MIN, -1500000000, ext(-2000000000, 1, 1)},
        {ext(INT_MAX, INT_MIN, 2), INT_MIN, INT_MAX, ext(-1, 1, 1)},
    };
    for (const Case& c : cases) {
        const E r = c.e.clipTo(Range1(c.lo, c.hi));
        EXPECT_EQ(r, c.expected) << c.e << " to [" << c.lo << ", " << c.hi << ") gave " << r;
        EXPECT_TRUE(!r.isEmpty() || isCanonicalEmpty(r)) << r;
    }
}

// Random extents over the whole 32-bit range: small, medium and large steps of
// either sign, every element representable, often placed near one another so
// that intersections are not all empty.
class RandomExtents
{
public:
    explicit RandomExtents(unsigned seed) : rng_(seed) {}

    std::int64_t uniform(std::int64_t lo, std::int64_t hi)
    {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    }

    std::int64_t stepMagnitude()
    {
        switch (uniform(0, 4)) {
        case 0: return uniform(1, 6);
        case 1: return uniform(1, 1000);
        case 2: return uniform(1 << 16, 1 << 24);
        case 3: return uniform(1 << 24, INT_MAX);
        default: return uniform(0, 9) == 0 ? std::int64_t(1) << 31 : uniform(1, 3);
        }
    }

    // An extent with the given first and step magnitude, of random sign and
    // count, all of whose elements fit in 32 bits.
    E around(std::int64_t first, std::int64_t mag)
    {
        const bool down = mag == (std::int64_t(1) << 31) || uniform(0, 1) == 1;
        const std::int64_t room = down ? first - INT_MIN : std::int64_t(INT_MAX) - first;
        const std::int64_t count = uniform(0, std::min<std::int64_t>(40, room / mag + 1));
        return E(static_cast<int>(first), static_cast<int>(count), static_cast<int>(down ? -mag : mag));
    }

    E any()
    {
        const std::int64_t first = uniform(0, 1) ? uniform(INT_MIN, INT_MAX) : uniform(-100, 100);
        return around(first, stepMagnitude());
    }

    // An extent sharing points with e more often than chance would.
    E related(const E& e)
    {
        if (e.isEmpty() || uniform(0, 2) == 0) return any();
        const std::int64_t mag = e.step < 0 ? -std::int64_t(e.step) : e.step;
        const std::int64_t first = points(e)[uniform(0, e.count - 1)] + (uniform(0, 1) ? 0 : uniform(-3, 3));
        std::int64_t m = mag * uniform(1, 3);
        if (uniform(0, 1)) m = std::max<std::int64_t>(1, mag / uniform(1, 4));
        if (uniform(0, 3) == 0) m = stepMagnitude();
        if (m > (std::int64_t(1) << 31)) m = mag;
        if (first < INT_MIN || first > INT_MAX) return any();
        return around(first, m);
    }

private:
    std::mt19937 rng_;
};

// The reference model of intersect: the two-pointer walk over the common
// points that the library used before, kept as it was. It starts next to the
// later first and is bounded by a budget of two least common multiples, so
// its cost grows with the spacing of the points.
E walkIntersect(const E& e, const E& o)
{
    if (e.isEmpty() || o.isEmpty()) return E();
    const E ea = e.ascending();
    const E oa = o.ascending();
    const bool eFirst = ea.first <= oa.first;
    const E& p = eFirst ? ea : oa;
    const E& q = eFirst ? oa : ea;
    const auto magnitude = [](int v) { return v < 0 ? -std::int64_t(v) : std::int64_t(v); };
    const std::int64_t pStep = magnitude(p.step);
    const std::int64_t qStep = magnitude(q.step);
    std::int64_t a = std::max(pStep, qStep), b = std::min(pStep, qStep);
    while (b != 0) {
        const std::int64_t r = a % b;
        a = b;
        b = r;
    }
    const std::int64_t l = pStep / a * qStep;

    std::int64_t i = p.nearestIndex(q.first);
    std::int64_t j = 0;
    std::int64_t budget = 2 * l;
    std::int64_t pv = p.first + i * pStep;
    std::int64_t qv = q.first;
    bool found = false;
    while (i < p.count) {
        if (j >= q.count || budget < 0) break;
        if (pv == qv) {
            found = true;
            break;
        }
        if (pv > qv) {
            ++j;
            qv += qStep;
            budget -= qStep;
        } else {
            ++i;
            pv += pStep;
            budget -= pStep;
        }
    }
    if (!found) return E();

    const std::int64_t pLast = p.first + (std::int64_t(p.count) - 1) * pStep;
    const std::int64_t qLast = q.first + (std::int64_t(q.count) - 1) * qStep;
    const std::int64_t top = pLast < qLast ? pLast : qLast;
    const std::int64_t n = (top - pv) / l + 1;
    int resultStep;
    if (l <= INT_MAX)
        resultStep = static_cast<int>(l);
    else if (n == 1)
        resultStep = 1;
    else
        throw std::overflow_error("too far apart");
    const E up(static_cast<int>(pv), static_cast<int>(n), resultStep);
    return e.step < 0 ? up.reversed() : up;
}

// The fields of intersect's result, or a mark for std::overflow_error.
struct Fields
{
    int first, step, count;
    bool overflow;
    bool operator==(const Fields& o) const
    {
        return overflow == o.overflow && first == o.first && step == o.step && count == o.count;
    }
};

std::ostream& operator<<(std::ostream& os, const Fields& f)
{
    if (f.overflow) return os << "overflow_error";
    return os << "{first " << f.first << ", step " << f.step << ", count " << f.count << "}";
}

template <class F>
Fields fieldsOf(F&& intersect)
{
    try {
        const E r = intersect();
        return Fields{r.first, r.step, r.count, false};
    } catch (const std::overflow_error&) {
        return Fields{0, 0, 0, true};
    }
}

TEST(ExtentImpl, IntersectGivesExactlyTheWalksFields)
{
    RandomExtents gen(20261219);
    // Extreme extents: steps of +-1, +-2^31 + 1 and -2^31, firsts at the
    // ends of the range, counts up to the range's end.
    const E extremes[] = {ext(INT_MIN, 1, 40),        ext(INT_MAX, -1, 40),         ext(INT_MAX, INT_MIN, 2),
                          ext(-1, INT_MIN, 2),        ext(INT_MIN, INT_MAX, 3),     ext(INT_MAX, -INT_MAX, 3),
                          ext(INT_MIN, 65536, 65536), ext(INT_MIN, 65535, 65537),   ext(0, INT_MAX, 2),
                          ext(INT_MAX - 39, 1, 40),   ext(INT_MIN + 1, INT_MAX, 2), ext(0, 1, 0)};
    std::vector<E> pool(std::begin(extremes), std::end(extremes));
    for (int n = 0; n < 40; ++n) pool.push_back(gen.any());
    for (const E& a : pool)
        for (const E& b : pool)
            ASSERT_EQ(fieldsOf([&] { return a.intersect(b); }), fieldsOf([&] { return walkIntersect(a, b); }))
                << a << " with " << b;

    for (int round = 0; round < 200000; ++round) {
        const E e = gen.any();
        const E o = gen.related(e);
        ASSERT_EQ(fieldsOf([&] { return e.intersect(o); }), fieldsOf([&] { return walkIntersect(e, o); }))
            << e << " with " << o;
    }
}

TEST(ExtentImpl, IntersectOfWidelySpacedPointsTakesFewSteps)
{
    // The walk needs about 2^30 steps for each of these (3 s); a thousand of
    // them stay far inside the test's time limit only in O(log) steps.
    for (int shift = 0; shift < 1000; ++shift) {
        const E dense = ext(-shift, 1, 1 << 30);
        const E sparse = ext(-5 - shift, 1 << 30, 3);
        const E r = dense.intersect(sparse);
        ASSERT_EQ(r, ext((1 << 30) - 5 - shift, 1 << 30, 1)) << shift;
        ASSERT_EQ(sparse.intersect(dense), r) << shift;
    }
    // Coprime steps near 2^31 with long counts: one common point in 2^62.
    EXPECT_EQ(ext(-1, 1, INT_MAX).intersect(ext(-1, INT_MAX, 2)), ext(-1, INT_MAX, 1));
    EXPECT_EQ(ext(0, INT_MAX - 1, 2).intersect(ext(0, INT_MAX, 2)), ext(0, 1, 1));
}

TEST(ExtentImpl, RandomisedAgainstThePointModel)
{
    RandomExtents gen(20261218);
    for (int round = 0; round < 20000; ++round) {
        const E e = gen.any();
        const E o = gen.related(e);
        SCOPED_TRACE(::testing::Message() << "e = " << e << ", o = " << o);
        const std::vector<std::int64_t> pe = points(e), po = points(o);
        const std::set<std::int64_t> se(pe.begin(), pe.end()), so(po.begin(), po.end());

        // ascending and reversed (a step of -2^31 has no 32-bit negation).
        if (e.step != INT_MIN || e.count < 2) {
            std::vector<std::int64_t> rev(pe.rbegin(), pe.rend());
            EXPECT_EQ(points(e.reversed()), rev);
            EXPECT_EQ(points(e.ascending()), std::vector<std::int64_t>(se.begin(), se.end()));
        }

        // intersect: e's points that o holds, in e's order.
        std::vector<std::int64_t> common;
        for (std::int64_t x : pe)
            if (so.count(x)) common.push_back(x);
        const bool representable = common.size() < 2 || std::llabs(common[1] - common[0]) <= INT_MAX;
        if (representable)
            expectPoints(e.intersect(o), common);
        else
            EXPECT_THROW(e.intersect(o), std::overflow_error);

        // contains and inverseMap.
        const bool inside = std::all_of(po.begin(), po.end(), [&](std::int64_t x) { return se.count(x) > 0; });
        EXPECT_EQ(e.contains(o), inside);
        const E inv = e.inverseMap(o);
        if (!inside || o.isEmpty()) {
            EXPECT_TRUE(isCanonicalEmpty(inv)) << inv;
        } else {
            ASSERT_EQ(inv.count, o.count);
            for (int i = 0; i < o.count; ++i) EXPECT_EQ(pe[inv.at(i)], po[i]) << "inverse " << inv << " at " << i;
        }

        // clipTo: e's points inside [lo, hi), in e's order.
        std::int64_t lo = gen.uniform(INT_MIN, INT_MAX), hi = gen.uniform(INT_MIN, INT_MAX);
        if (!pe.empty() && gen.uniform(0, 1)) {
            lo = pe[gen.uniform(0, e.count - 1)] + gen.uniform(-2, 2);
            hi = pe[gen.uniform(0, e.count - 1)] + gen.uniform(-2, 2);
        }
        lo = std::clamp<std::int64_t>(std::min(lo, hi), INT_MIN, INT_MAX);
        hi = std::clamp<std::int64_t>(std::max(lo, hi), INT_MIN, INT_MAX);
        std::vector<std::int64_t> clipped;
        for (std::int64_t x : pe)
            if (lo <= x && x < hi) clipped.push_back(x);
        expectPoints(e.clipTo(Range1(static_cast<int>(lo), static_cast<int>(hi))), clipped);

        // nearestIndex: the element nearest to x, ties to the higher index.
        const int x = static_cast<int>(
            pe.empty() || gen.uniform(0, 1)
                ? gen.uniform(INT_MIN, INT_MAX)
                : std::clamp<std::int64_t>(pe[gen.uniform(0, e.count - 1)] + gen.uniform(-3, 3) * (e.step / 2), INT_MIN,
                                           INT_MAX));
        int best = -1;
        for (int i = 0; i < e.count; ++i)
            if (best < 0 || std::llabs(pe[i] - x) <= std::llabs(pe[best] - x)) best = i;
        EXPECT_EQ(e.nearestIndex(x), best) << "x = " << x;
    }
}

}
