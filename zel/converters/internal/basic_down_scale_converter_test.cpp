/*
 * Checks the unscaled narrowing converters against tables of inputs and expected outputs. Each
 * case joins a label, a converter from the factory, the inputs and the results, and the shared
 * helpers run the table. One test covers rounding and saturation for the type pairs, the other
 * repeats a few conversions under directed rounding modes.
 */
#include "zel/converters/internal/converter_families.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

#include "support/converter_checks.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

using Testing::ValueCase;

template <class S, class D>
boost::shared_ptr<IValueConverter const> narrow()
{
    // Handing out the interface type lets converters of different S and D share one table.
    return boost::shared_ptr<IValueConverter const>(new BasicDownScaleConverter<S, D>());
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
// As a double, p31 - 1 is exactly 2147483647; in float it would round back to 2^31, which no int
// holds.
const double p31 = 2147483648.0;
// Floats just below 2^31 are 128 apart, so this is the last one that fits an int. It therefore
// clips to the top of the target, while p31 ends at the bottom.
const double belowP31 = 2147483520.0; // the largest float below 2^31

TEST(BasicDownScaleConverter, RoundsAndSaturatesEveryPair)
{
    // Rounding comes before clipping: 255.5 rounds to 256 and is stored as 255, and -1.5 rounds to
    // -2 and is stored as 0 in an unsigned char. Integer sources need no rounding, so their cases
    // show clipping and values that pass unchanged.
    const std::vector<ValueCase> cases = {
        // Ties go to even; NaN, infinities and 2^31 or more become the lowest
        // int first and so the lowest target value.
        {"float>uchar",
         narrow<float, unsigned char>(),
         {254.5, 255.5, -0.5, -1.5, 0.5, 1.5, 100.49, 256, nan, inf, -inf, 3.0e9},
         {254, 255, 0, 0, 0, 2, 100, 255, 0, 0, 0, 0}},
        {"float>char",
         narrow<float, char>(),
         {126.5, 127.5, -128.5, -0.5, nan, inf, -inf, 1.0e10, -1.0e10},
         {126, 127, -128, 0, -128, -128, -128, -128, -128}},
        {"float>short",
         narrow<float, short>(),
         {2.5, 3.5, 32768, -32768.5, 32767.25, nan, belowP31, p31, -p31, -1e20},
         {2, 4, 32767, -32768, 32767, -32768, 32767, -32768, -32768, -32768}},
        {"float>ushort",
         narrow<float, unsigned short>(),
         {65535.5, 40000.5, 32768, -1, nan, belowP31, p31, inf},
         {65535, 40000, 32768, 0, 0, 65535, 0, 0}},
        {"ushort>uchar", narrow<unsigned short, unsigned char>(), {0, 255, 256, 65535}, {0, 255, 255, 255}},
        {"ushort>char", narrow<unsigned short, char>(), {127, 200, 65535}, {127, 127, 127}},
        {"short>uchar", narrow<short, unsigned char>(), {-1, 255, 256, -32768}, {0, 255, 255, 0}},
        {"short>char", narrow<short, char>(), {-129, -128, 127, 128}, {-128, -128, 127, 127}},
        {"int>ushort", narrow<int, unsigned short>(), {-1, 65536, 40000, -p31, p31 - 1}, {0, 65535, 40000, 0, 65535}},
        {"int>short", narrow<int, short>(), {-40000, 40000, -32768, 32767}, {-32768, 32767, -32768, 32767}},
        {"int>uchar", narrow<int, unsigned char>(), {-p31, 256, 255}, {0, 255, 255}},
        {"int>char", narrow<int, char>(), {-200, 200, -5}, {-128, 127, -5}},
        {"char>uchar", narrow<char, unsigned char>(), {-5, -128, 127}, {0, 0, 127}},
        {"uchar>char", narrow<unsigned char, char>(), {200, 128, 127}, {127, 127, 127}},
        {"short>ushort", narrow<short, unsigned short>(), {-1, 32767, -32768}, {0, 32767, 0}},
        {"ushort>short", narrow<unsigned short, short>(), {40000, 32767, 32768}, {32767, 32767, 32767}},
    };
    Testing::expectEachConverts(cases);
}

// The mode acts on the rounding step, and clipping follows as before: downward, 255.75 gives 255
// and fits, while -0.25 gives -1 and is clipped to 0.
TEST(BasicDownScaleConverter, RoundsInTheCurrentMode)
{
    // Ties too are rounded by the mode: 2.5 gives 3 upward and 2 toward zero.
    const std::vector<Testing::ModeCase> cases = {
        {FE_UPWARD, {"up", narrow<float, short>(), {2.25, -2.75, 2.5}, {3, -2, 3}}},
        {FE_DOWNWARD, {"down", narrow<float, unsigned char>(), {2.75, 255.75, -0.25}, {2, 255, 0}}},
        {FE_TOWARDZERO, {"toward zero", narrow<float, char>(), {-2.75, 126.75, 2.5}, {-2, 126, 2}}},
    };
    Testing::expectConvertsInModes(cases);
}

}
}
