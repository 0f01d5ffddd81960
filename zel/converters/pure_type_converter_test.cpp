/*
 * Checks the widening converters through the IValueConverter interface, comparing converted values
 * with tables of expected ones. Each case carries its own converter, made by widen, so the loops
 * need no knowledge of the types. The first test also tries empty counts, and the second sets a
 * rounding mode around each int to float case.
 */
#include "zel/converters/pure_type_converter.h"

#include <gtest/gtest.h>

#include "support/converter_checks.h"
#include "support/rounding_mode.h"

namespace Kova::Tirsel::Zel::Converters {
namespace {

using Testing::ValueCase;

template <class S, class D>
boost::shared_ptr<IValueConverter const> widen()
{
    return boost::shared_ptr<IValueConverter const>(new PureTypeConverter<S, D>());
}

TEST(PureTypeConverter, WidensEveryPair)
{
    // Just below p31 floats step by 128, so 2147483647 has p31 as its nearest float, while -p31 is
    // a power of two and converts exactly.
    const double p24 = 16777216.0, p31 = 2147483648.0;
    const std::vector<ValueCase> cases = {
        // int to float takes the nearest float, ties to even.
        {"int>float",
         widen<int, float>(),
         {p24 + 1, p24 + 3, 2147483647, -p31, -1, 0},
         {p24, p24 + 4, p31, -p31, -1, 0}},
        {"uchar>float", widen<unsigned char, float>(), {0, 128, 255}, {0, 128, 255}},
        {"char>float", widen<char, float>(), {-128, -1, 127}, {-128, -1, 127}},
        {"ushort>float", widen<unsigned short, float>(), {0, 40000, 65535}, {0, 40000, 65535}},
        {"short>float", widen<short, float>(), {-32768, -1, 32767}, {-32768, -1, 32767}},
        {"uchar>short", widen<unsigned char, short>(), {0, 200, 255}, {0, 200, 255}},
        {"char>short", widen<char, short>(), {-128, -1, 127}, {-128, -1, 127}},
        {"uchar>int", widen<unsigned char, int>(), {0, 255}, {0, 255}},
        {"char>int", widen<char, int>(), {-1, -128, 127}, {-1, -128, 127}},
        {"ushort>int", widen<unsigned short, int>(), {65535, 32768}, {65535, 32768}},
        {"short>int", widen<short, int>(), {-32768, -1, 32767}, {-32768, -1, 32767}},
    };
    for (const ValueCase& c : cases) {
        Testing::expectConverts(c);
        // Runs for each pair, since each is a separate template instantiation.
        Testing::expectNothingForEmptyCounts(*c.conv);
    }
}

TEST(PureTypeConverter, IntToFloatRoundsInTheCurrentMode)
{
    struct Case
    {
        int mode;
        ValueCase values;
    };
    const std::vector<Case> cases = {
        {FE_UPWARD, {"up", widen<int, float>(), {16777217, -16777217}, {16777218, -16777216}}},
        {FE_DOWNWARD, {"down", widen<int, float>(), {2147483647, 16777217}, {2147483520, 16777216}}},
        {FE_TOWARDZERO, {"toward zero", widen<int, float>(), {-16777219, 16777219}, {-16777218, 16777218}}},
    };
    for (const Case& c : cases) {
        // Declared inside the loop body, so the mode is set before the conversion and the object
        // is destroyed before the next case sets its own.
        Testing::RoundingMode mode(c.mode);
        Testing::expectConverts(c.values);
    }
}

}  // namespace
}  // namespace Kova::Tirsel::Zel::Converters
