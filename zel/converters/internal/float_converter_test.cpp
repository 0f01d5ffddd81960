#include "zel/converters/internal/converter_families.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/converter_checks.h"
#include "support/rounding_mode.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

using Testing::ValueCase;

template <class T>
boost::shared_ptr<IValueConverter const> scaled(double scale, double offset)
{
    return boost::shared_ptr<IValueConverter const>(new FloatConverter<T>(ScaleOffset(scale, offset)));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double p24 = 16777216.0;

TEST(FloatConverter, ScalesEverySourceType)
{
    const double u = std::ldexp(1.0, -23);
    const std::vector<ValueCase> cases = {
        {"float 2x+1", scaled<float>(2, 1), {1.5, -0.25, nan, inf, -inf}, {4, 0.5, nan, inf, -inf}},
        {"float 0x+1", scaled<float>(0, 1), {inf, 5}, {nan, 1}},
        // The product is formed in double: in float it would round to 1 + 2^-21
        // before the offset and give 2^-21.
        {"float in double", scaled<float>(1 + 3 * u, -1), {1 + u}, {std::ldexp(1.0, -21) + std::ldexp(1.0, -44)}},
        // (1 + 2^-12)^2 is the tie 1 + 2^-11 + 2^-24; the double sum with 2^-60
        // rounds back to it and then to the even 1 + 2^-11.
        {"float double rounding",
         scaled<float>(1 + std::ldexp(1.0, -12), std::ldexp(1.0, -60)),
         {1 + std::ldexp(1.0, -12)},
         {1 + std::ldexp(1.0, -11)}},
        {"float mixed", scaled<float>(0.5, 10), {0, 0.3, 1, -20, 1e30, 3e38}, {10, 10.15f, 10.5, 0, 5e29f, 1.5e38f}},
        // Scale and offset are rounded to float first: 1 + 2^-30 becomes 1 and
        // 2^24 + 1 becomes 2^24.
        {"int scale as float", scaled<int>(1 + std::ldexp(1.0, -30), 0), {16777217, 2147483647}, {p24, 2147483648.0}},
        {"uchar offset as float", scaled<unsigned char>(1, p24 + 1), {1, 3}, {p24, p24 + 4}},
        {"uchar", scaled<unsigned char>(0.5, -5), {10, 255, 0}, {0, 122.5, -5}},
        {"char", scaled<char>(-1, 0), {-128, 127}, {128, -127}},
        {"ushort", scaled<unsigned short>(2, 0), {65535}, {131070}},
        {"short", scaled<short>(1, 0.5), {-32768, 32767}, {-32767.5, 32767.5}},
        {"int", scaled<int>(0.5, 0), {2147483647, -2147483648.0, 3}, {1073741824, -1073741824, 1.5}},
    };
    Testing::expectEachConverts(cases);
}

TEST(FloatConverter, RoundsInTheCurrentMode)
{
    // 0.1 rounds to 0.099999994 downward and to 0.10000000149 to nearest.
    Testing::RoundingMode mode(FE_DOWNWARD);
    Testing::expectConverts({"down", scaled<unsigned char>(0.1, 0), {10}, {0.99999994039535522}});
}

}
}
