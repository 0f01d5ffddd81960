#include "zel/converters/internal/converter_families.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "support/converter_checks.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

using Testing::ValueCase;

template <class S, class D>
boost::shared_ptr<IValueConverter const> scaled(double scale, double offset)
{
    return boost::shared_ptr<IValueConverter const>(new DownScaleConverter<S, D>(ScaleOffset(scale, offset)));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
const double lowInt = -2147483648.0;

TEST(DownScaleConverter, ScalesRoundsAndSaturatesEveryPair)
{
    const std::vector<ValueCase> cases = {
        {"short>short", scaled<short, short>(0.5, 0), {3, 5, 7, -5, 32767}, {2, 2, 4, -2, 16384}},
        {"uchar>uchar", scaled<unsigned char, unsigned char>(2, 10), {100, 200, 0}, {210, 255, 10}},
        {"char>char", scaled<char, char>(-1, 0), {-128, 127}, {127, -127}},
        {"ushort>ushort", scaled<unsigned short, unsigned short>(1, -1), {0, 65535}, {0, 65534}},
        // 2.5 + 2^-30 rounds to the float 2.5 before the tie goes to even.
        {"float>uchar tie after float", scaled<float, unsigned char>(1, std::ldexp(1.0, -30)), {2.5, 3.5}, {2, 4}},
        {"float>uchar", scaled<float, unsigned char>(1, 0.5), {254, 255, nan, inf, -inf}, {254, 255, 0, 0, 0}},
        // 0.5625 * x is exactly 2.5 + 2^-23, halfway between two floats; the
        // double sum with 2^-60 rounds back to that tie, which goes to the even
        // 2.5 and so to 2 (a single rounding of the exact sum would give 3).
        {"float>uchar double rounding",
         scaled<float, unsigned char>(0.5625, std::ldexp(1.0, -60)),
         {std::ldexp(2330169.0, -19)},
         {2}},
        // Zeros, sums far from and near the offset, NaN and huge values mixed
        // within the blocks.
        {"float>uchar mixed",
         scaled<float, unsigned char>(0.5, 10),
         {0, 0.3, 1, 100, nan, inf, 1e30, -7, 491, -21, 1e-30},
         {10, 10, 10, 60, 0, 0, 0, 6, 255, 0, 10}},
        {"short>short offset 0", scaled<short, short>(0.75, 0), {3, -3, 32767, 0, 1}, {2, -2, 24575, 0, 1}},
        {"float>char", scaled<float, char>(-1, 0), {128, -128, nan}, {-128, 127, -128}},
        {"float>ushort", scaled<float, unsigned short>(1, 0), {65535.25, nan, 3e9}, {65535, 0, 0}},
        {"float>short", scaled<float, short>(2, 0), {16383.75, -16384.25, 1.25, nan}, {32767, -32768, 2, -32768}},
        {"ushort>uchar", scaled<unsigned short, unsigned char>(1.0 / 256, 0), {65535, 640, 896}, {255, 2, 4}},
        {"ushort>char", scaled<unsigned short, char>(-1, 0), {200, 100}, {-128, -100}},
        {"short>uchar", scaled<short, unsigned char>(1, 100), {-100, -101, 155}, {0, 0, 255}},
        {"short>char", scaled<short, char>(0.5, 0), {255, -257}, {127, -128}},
        // 2147483647 / 2 is 1073741823.5, which as a float is 2^30.
        {"int>ushort", scaled<int, unsigned short>(0.5, 0), {lowInt, 2147483647, 1001}, {0, 65535, 500}},
        {"int>short", scaled<int, short>(std::ldexp(1.0, -16), 0), {2147483647, -2147483647}, {32767, -32768}},
        {"int>uchar", scaled<int, unsigned char>(1, 0), {300, -1}, {255, 0}},
        {"int>char", scaled<int, char>(1, 0), {-300, 300}, {-128, 127}},
        {"char>uchar", scaled<char, unsigned char>(-1, 0), {-128, 1}, {128, 0}},
        {"uchar>char", scaled<unsigned char, char>(1, -128), {0, 255}, {-128, 127}},
        {"short>ushort", scaled<short, unsigned short>(-1, 0), {-32768, 1}, {32768, 0}},
        {"ushort>short", scaled<unsigned short, short>(1, -32768), {65535, 0}, {32767, -32768}},
        {"uchar>ushort", scaled<unsigned char, unsigned short>(300, 0), {255, 1}, {65535, 300}},
        {"char>ushort", scaled<char, unsigned short>(1, 0), {-1, 127}, {0, 127}},
        {"uchar>short", scaled<unsigned char, short>(-200, 0), {200, 1}, {-32768, -200}},
        {"char>short", scaled<char, short>(256, 0), {127, -128}, {32512, -32768}},
        // Beyond the int range the result is the lowest int; nothing saturates.
        {"uchar>int", scaled<unsigned char, int>(1e7, 0.5), {255, 100}, {lowInt, 1e9}},
        {"char>int", scaled<char, int>(1048576, 0), {-128, 127}, {-134217728, 133169152}},
        {"ushort>int", scaled<unsigned short, int>(0.5, 0), {65535, 3}, {32768, 2}},
        {"short>int", scaled<short, int>(1e10, 0), {1, -1, 0}, {lowInt, lowInt, 0}},
    };
    Testing::expectEachConverts(cases);
}

TEST(DownScaleConverter, RoundsInTheCurrentMode)
{
    // Upward, 0.1 becomes 0.10000000149 and 10 * 0.10000000149 rounds up to 2;
    // downward, 0.099999994 gives 0.99999994, which rounds down to 0.
    const std::vector<Testing::ModeCase> cases = {
        {FE_UPWARD, {"up", scaled<unsigned char, unsigned char>(0.1, 0), {10, 0}, {2, 0}}},
        {FE_DOWNWARD, {"down", scaled<unsigned char, unsigned char>(0.1, 0), {10, 20}, {0, 1}}},
    };
    Testing::expectConvertsInModes(cases);
}

}
}
