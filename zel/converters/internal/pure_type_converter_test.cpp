/*
 * Checks widening converters against tables that pair source values with the results they must
 * give. The helper widen builds each converter behind the interface pointer, and the shared checks
 * in Testing run the tables. One test covers eleven type pairs, the other repeats int to float
 * under three directed rounding modes, since it is the one pair here that can be inexact.
 */
#include "zel/converters/internal/converter_families.h"

#include <gtest/gtest.h>

#include <cfenv>

#include "support/converter_checks.h"

namespace Kova::Tirsel::Zel::Converters::Internal {
namespace {

using Testing::ValueCase;

template <class S, class D>
boost::shared_ptr<IValueConverter const> widen()
{
    return boost::shared_ptr<IValueConverter const>(new PureTypeConverter<S, D>());
}

TEST(PureTypeConverter, WidensEveryPair)
{
    // From 2^24 to 2^25 floats step by 2, so p24 + 1 is a tie that goes to p24 and p24 + 3 a tie
    // that goes to p24 + 4.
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
    Testing::expectEachConverts(cases);
}

TEST(PureTypeConverter, IntToFloatRoundsInTheCurrentMode)
{
    // Upward means towards plus infinity, so -16777217 shrinks in magnitude to -16777216.
    const std::vector<Testing::ModeCase> cases = {
        {FE_UPWARD, {"up", widen<int, float>(), {16777217, -16777217}, {16777218, -16777216}}},
        {FE_DOWNWARD, {"down", widen<int, float>(), {2147483647, 16777217}, {2147483520, 16777216}}},
        {FE_TOWARDZERO, {"toward zero", widen<int, float>(), {-16777219, 16777219}, {-16777218, 16777218}}},
    };
    Testing::expectConvertsInModes(cases);
}

}
}
