/*
 * Checks the algebra of transforms, the rounding of the float and double conversions, the tolerant
 * equality and the mapping between ranges. Results are compared field by field and exactly, with
 * inputs chosen so that the expected values can be represented. The rounding tests use sums of
 * powers of two in which a single rounding step, left out or moved, changes the result.
 */
#include "zel/foundation/scale_offset.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
using Zel::ScaleOffset;
using Range = Zel::ClosedRange<1, double>;

namespace {

Range range(double low, double high)
{
    Range r;
    r.low = low;
    r.high = high;
    return r;
}

// Compares the fields exactly; operator== on the transforms would also accept small deviations.
void expectFields(double scale, double offset, const ScaleOffset& actual)
{
    EXPECT_EQ(scale, actual.getScale());
    EXPECT_EQ(offset, actual.getOffset());
}

}

TEST(ScaleOffset, DefaultAndIdentityAreOneZero)
{
    expectFields(1.0, 0.0, ScaleOffset());
    expectFields(1.0, 0.0, ScaleOffset::identity());
    // Both ways to the identity lead to the same object, not to a copy.
    EXPECT_EQ(&ScaleOffset::identity_, &ScaleOffset::identity());
}

TEST(ScaleOffset, InverseCompositionAndDifference)
{
    // Used throughout this test with (3, 4): 5 goes to 11 and then to 37, which the composed (6,
    // 7) reaches in one step as 6 * 5 + 7.
    const ScaleOffset so(2.0, 1.0);
    expectFields(0.5, -0.5, so.getInverse());
    expectFields(6.0, 7.0, ScaleOffset::getComposition(so, ScaleOffset(3.0, 4.0)));
    // Takes the composition from the line above apart again and gets the first transform back.
    expectFields(2.0, 1.0, ScaleOffset::getDifference(ScaleOffset(6.0, 7.0), ScaleOffset(3.0, 4.0)));
    // Composition applies its first argument first.
    EXPECT_EQ(ScaleOffset(3.0, 4.0).convertDouble(so.convertDouble(5.0)),
              ScaleOffset::getComposition(so, ScaleOffset(3.0, 4.0)).convertDouble(5.0));

    // A zero scale raises no error: 1 / 0 gives infinity in the inverse, and 0 / 0 gives NaN in
    // the difference.
    const ScaleOffset zero(0.0, 1.0);
    EXPECT_TRUE(std::isinf(zero.getInverse().getScale()));
    EXPECT_TRUE(std::isnan(ScaleOffset::getDifference(ScaleOffset(0.0, 1.0), ScaleOffset(0.0, 1.0)).getScale()));
}

TEST(ScaleOffset, ConvertFloatRoundsFieldsToFloatAndTheResultOnce)
{
    // Half the distance from 1 to the next float. 1 + 2^-24 therefore lies exactly between two
    // floats, and the smallest excess decides which one is returned.
    const double tiny = std::ldexp(1.0, -24);
    struct Case
    {
        const char* name;
        double scale;
        double offset;
        float x;
        float expected;
    };
    // In the first two cases an unrounded field would leave an extra 2^-50, lifting the sum above
    // the tie and giving 1 + 2^-23 in place of 1.
    const std::vector<Case> cases = {
        // The offset loses its 2^-50 part as a float; 1 + 2^-24 is then a tie
        // that rounds to even.
        {"offset rounded to float", 1.0, tiny + std::ldexp(1.0, -50), 1.0f, 1.0f},
        {"scale rounded to float", 1.0 + std::ldexp(1.0, -50), tiny, 1.0f, 1.0f},
        // (1 + 2^-23)^2 - (1 + 2^-22) is 2^-46 in double; a float product
        // would round it away.
        {"product kept in double", 1.0 + std::ldexp(1.0, -23), -(1.0 + std::ldexp(1.0, -22)),
         1.0f + std::ldexp(1.0f, -23), std::ldexp(1.0f, -46)},
        {"plain", 2.0, 0.5, 3.0f, 6.5f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, ScaleOffset(c.scale, c.offset).convertFloat(c.x)) << c.name;

    // The counterpart in double: the 2^-50 that the float conversion drops is kept, as the sum
    // fits into a double's 53 bits.
    EXPECT_EQ(1.0 + tiny + std::ldexp(1.0, -50), ScaleOffset(1.0, tiny + std::ldexp(1.0, -50)).convertDouble(1.0));
}

TEST(ScaleOffset, ConvertDoubleRoundsTheProductBeforeTheSum)
{
    // (1 + 2^-30)^2 = 1 + 2^-29 + 2^-60: the 2^-60 is lost when the product
    // is rounded to double, and kept by a fused multiply-add.
    const double x = 1.0 + std::ldexp(1.0, -30);
    // The rounded product 1 + 2^-29 cancels against the offset and leaves exactly 0. A build that
    // fuses the multiplication and the addition would return 2^-60 and fail here.
    EXPECT_EQ(0.0, ScaleOffset(x, -(1.0 + std::ldexp(1.0, -29))).convertDouble(x));
}

TEST(ScaleOffset, EqualityToleratesSinglePrecisionEpsilon)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        ScaleOffset a;
        ScaleOffset b;
        bool equal;
    };
    // The limit is about 1.19e-7, so 1e-8 passes and 1e-6 does not. At 1e10 the same relative
    // steps are differences of 100 and 10000, which shows that the tolerance grows with the
    // values. An offset of 2e-7 against 0 is judged almost absolutely and is too far off.
    const std::vector<Case> cases = {
        {{1.0, 0.0}, {1.0 + 1e-8, 1e-8}, true},
        {{1.0, 0.0}, {1.0 + 1e-6, 0.0}, false},
        {{1e10, 0.0}, {1e10 * (1.0 + 1e-8), 0.0}, true},
        {{1e10, 0.0}, {1e10 * (1.0 + 1e-6), 0.0}, false},
        {{1.0, 0.0}, {1.0, 2e-7}, false},
        {{inf, 0.0}, {inf, 0.0}, true},
        {{inf, 0.0}, {-inf, 0.0}, false},
        {{nan, 0.0}, {nan, 0.0}, false},
        {{1.0, nan}, {1.0, nan}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.equal, c.a == c.b) << c.a.getScale() << "," << c.a.getOffset() << " vs " << c.b.getScale() << ","
                                       << c.b.getOffset();
        // Equality must not depend on the order of its operands.
        EXPECT_EQ(c.equal, c.b == c.a);
    }
}

TEST(ScaleOffset, RangeTransform)
{
    struct Case
    {
        Range source;
        Range target;
        double scale;
        double offset;
    };
    // A reversed target gives a negative scale: (100 - 200) / 10 = -10, with offset 200. A target
    // 1e-8 wide is treated as empty, just like 5..5, and the last row shows that an empty target
    // decides before an empty source can throw. The long literal is the value of DBL_MIN.
    const std::vector<Case> cases = {
        {range(0, 10), range(100, 200), 10.0, 100.0},
        {range(0, 10), range(200, 100), -10.0, 200.0},
        {range(-1, 1), range(0, 1), 0.5, 0.5},
        {range(0, 10), range(5, 5), 2.2250738585072014e-308, 5.0},
        {range(0, 10), range(5, 5 + 1e-8), DBL_MIN, 5.0},
        {range(3, 3), range(7, 7), DBL_MIN, 7.0},
    };
    for (const Case& c : cases) {
        const ScaleOffset so = ScaleOffset::getRangeTransform(c.source, c.target);
        EXPECT_EQ(c.scale, so.getScale()) << c.source.low << ".." << c.source.high;
        EXPECT_EQ(c.offset, so.getOffset()) << c.source.low << ".." << c.source.high;
    }

    // The second source has a width of 1e-8 and must be refused like the exactly empty one, since
    // the target 0..1 is not empty.
    for (const Range& source : {range(3, 3), range(3, 3 + 1e-8)}) {
        // Written out as try and catch so that the message can be compared too; reaching the line
        // after the call is reported as a failure.
        try {
            ScaleOffset::getRangeTransform(source, range(0, 1));
            ADD_FAILURE() << "no exception for an empty source";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(
                std::string("[ScaleOffset::getRangeTransform] Source value range is empty (and target range is not)"),
                e.what());
        }
    }
}
