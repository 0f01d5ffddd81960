/*
 * Checks a single timer without a pool: its states from construction to reset, the counting of
 * start/stop pairs and of added amounts, the text of its value, and the reading of a number from
 * the environment. Measured times differ from run to run, so those tests compare the timer with
 * its own getLast sums in whole ticks. Where exact amounts matter, they are fed in through add on
 * an idle timer. Limits are tested on both sides, for the tick range, the pair count, the name
 * length and the length of an environment value.
 */
#include "zel/foundation/logging/timer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

using Kova::Tirsel::Zel::Logging::Timer;

namespace {

// The clock rate the tests expect, one tick per nanosecond. The first test checks it against
// getFrequency, and the tick sums and range limits below depend on it.
constexpr double ticksPerSecond = 1e9;

// Seconds come back as doubles, so sums of them can differ in the last bits. Rounding to whole
// ticks first makes an exact comparison possible: 0.0005 s is 500000 ticks.
std::int64_t ticks(double seconds)
{
    return std::llround(seconds * ticksPerSecond);
}

// A timer that has counted nothing and is not running.
Timer idleTimer(const char* name = "idle", int skip = 0)
{
    // An enabled timer is running as soon as it is built. Without the reset, the value texts would
    // end in the "STILL RUNNING" note and a lone stop would count a pair.
    Timer timer(true, name, skip);
    timer.reset();
    return timer;
}

// The sizes are compared first because the subtraction is unsigned and would wrap for a text
// shorter than the ending.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}

TEST(Timer, AnEnabledTimerIsCalibratedAndRunningFromConstruction)
{
    Timer timer(true, "section");
    EXPECT_TRUE(timer.getEnabled());
    EXPECT_TRUE(timer.getRunning());
    EXPECT_STREQ("section", timer.getName());
    EXPECT_EQ(ticksPerSecond, timer.getFrequency());
    EXPECT_GE(timer.getOverhead(), 0.0);
    EXPECT_LT(timer.getOverhead(), 0.001);
    EXPECT_EQ(1, timer.getVerbose());
    EXPECT_EQ(0, timer.getCount());
    EXPECT_STREQ("No calls logged STILL RUNNING (forgot to Stop?)", timer.getValue());
    // No start is needed before this stop: construction has already begun the first pair, so the
    // count becomes 1.
    timer.stop();
    EXPECT_FALSE(timer.getRunning());
    EXPECT_EQ(1, timer.getCount());
}

TEST(Timer, ADisabledTimerIgnoresEverything)
{
    Timer timer(false, "off", 0);
    EXPECT_FALSE(timer.getEnabled());
    EXPECT_FALSE(timer.getRunning());
    EXPECT_EQ(0, timer.getVerbose());
    // A disabled timer does not keep the name it was given.
    EXPECT_STREQ("", timer.getName());
    timer.start();
    timer.stop();
    timer.add(5, 1.0, 1.0);
    EXPECT_EQ(0, timer.getCount());
    EXPECT_EQ(0.0, timer.getTotal());
    EXPECT_FALSE(timer.getRunning());
    EXPECT_STREQ("", timer.getValue());
}

TEST(Timer, NamesAreCutAt255CharactersAndANullNameIsEmpty)
{
    const std::string longName(300, 'n');
    EXPECT_EQ(std::string(255, 'n'), Timer(true, longName.c_str()).getName());
    // 255 characters is the longest name kept whole; the 300 characters above are cut to the same
    // result.
    EXPECT_EQ(std::string(255, 'n'), Timer(true, longName.substr(0, 255).c_str()).getName());
    EXPECT_STREQ("", Timer(true, nullptr).getName());
}

TEST(Timer, SkippedPairsAreCountedButNotTotalled)
{
    // With a skip of 2, pairs 1 and 2 only use up the skip and pair 3 is the first to be totalled,
    // so three pairs give a count of 1.
    Timer timer = idleTimer("warm", 2);
    std::int64_t counted = 0;
    for (int pair = 1; pair <= 3; ++pair) {
        timer.start();
        timer.stop();
        if (pair == 3) counted += ticks(timer.getLast());
    }
    EXPECT_EQ(1, timer.getCount());
    EXPECT_EQ(2, timer.getSkip());
    EXPECT_EQ(counted, ticks(timer.getTotal()));
    const std::string value = timer.getValue();
    EXPECT_TRUE(endsWith(value, " (first 2 not counted)")) << value;
    // A single counted pair is shown without a number of calls; that part appears from the second
    // one on, as checked below.
    EXPECT_EQ(std::string::npos, value.find(" calls")) << value;

    for (int pair = 4; pair <= 5; ++pair) {
        timer.start();
        timer.stop();
        counted += ticks(timer.getLast());
    }
    EXPECT_EQ(3, timer.getCount());
    EXPECT_EQ(counted, ticks(timer.getTotal()));
    EXPECT_TRUE(endsWith(timer.getValue(), " in 3 calls (first 2 not counted)")) << timer.getValue();
}

TEST(Timer, BeforeItsSkipCountIsReachedNothingIsLogged)
{
    Timer timer = idleTimer("warm", 2);
    timer.start();
    timer.stop();
    EXPECT_EQ(0, timer.getCount());
    // getSkip tells how many pairs have been skipped so far, here 1, and not the 2 asked for. The
    // text uses the same number.
    EXPECT_EQ(1, timer.getSkip());
    EXPECT_STREQ("No calls logged (first 1 not counted)", timer.getValue());
}

TEST(Timer, AStopWithoutAStartCountsNothing)
{
    Timer timer = idleTimer();
    timer.stop();
    EXPECT_EQ(0, timer.getCount());
    EXPECT_STREQ("No calls logged", timer.getValue());
}

TEST(Timer, ResetForgetsTheCountsAndStopsTheTimer)
{
    Timer timer(true, "t");
    timer.stop();
    // Together with the stop above this makes three pairs, and the start below leaves the timer
    // running, so the reset has counts, amounts and a running state to clear.
    timer.add(2, 1.0, 0.5);
    timer.start();
    timer.reset();
    EXPECT_EQ(0, timer.getCount());
    EXPECT_EQ(0.0, timer.getTotal());
    EXPECT_EQ(0.0, timer.getLast());
    EXPECT_FALSE(timer.getRunning());
}

TEST(Timer, ValueTextsUseNineCharacterUnits)
{
    struct Case
    {
        int calls;
        double seconds;
        const char* text;
    };
    // The number takes six characters with one decimal, then come a blank and a two-character
    // unit. The unit changes a little below 10 ms and 10 s: 0.009989 s is still "9989.0 us", while
    // 0.00999 s is already "10.0 ms". The seconds unit is padded with a blank, which gives two
    // blanks in "1200.0 s  in 2 calls".
    const Case cases[] = {
        {1, 0.0005, " 500.0 us"},
        {1, 0.5, " 500.0 ms"},
        {1, 12, "  12.0 s "},
        {1, 0.009989, "9989.0 us"},
        {1, 0.00999, "  10.0 ms"},
        {1, 9.98, "9980.0 ms"},
        {1, 9.99, "  10.0 s "},
        {1, 0, "   0.0 us"},
        {3, 0.5, " 500.0 ms in 3 calls"},
        {2, 1200, "1200.0 s  in 2 calls"},
    };
    for (const Case& c : cases) {
        Timer timer = idleTimer();
        timer.add(c.calls, c.seconds, c.seconds);
        EXPECT_STREQ(c.text, timer.getValue()) << c.seconds;
    }
}

TEST(Timer, AddConvertsSecondsToTicks)
{
    Timer timer = idleTimer();
    // Totals add up, 1.5 + 0.5 = 2.0, while the last amount is replaced and may be negative. All
    // these amounts are exact in binary and in ticks, so exact comparison is right.
    timer.add(2, 1.5, 0.25);
    timer.add(1, 0.5, -0.125);
    EXPECT_EQ(3, timer.getCount());
    EXPECT_EQ(2.0, timer.getTotal());
    EXPECT_EQ(-0.125, timer.getLast());
}

TEST(Timer, AddRefusesSecondsThatAreNoNumberOfTicks)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // 2^63 ticks, one past the largest.
    const double tooMany = 9223372036854775808.0 / ticksPerSecond;
    // Each row is a total and a last amount with one of them out of range. One bad amount must
    // refuse the whole call, the pair count included.
    const double amounts[][2] = {{nan, 0}, {0, nan},   {inf, 0},     {-inf, 0},
                                 {0, inf}, {1e300, 0}, {tooMany, 0}, {0, -2 * tooMany}};
    for (const auto& amount : amounts) {
        Timer timer = idleTimer();
        // A good pair first, so that a refused call shows as unchanged values and not merely as
        // zeros.
        timer.add(1, 0.5, 0.25);
        timer.add(1, amount[0], amount[1]);
        EXPECT_EQ(1, timer.getCount()) << amount[0] << " " << amount[1];
        EXPECT_EQ(0.5, timer.getTotal());
        EXPECT_EQ(0.25, timer.getLast());
    }
    Timer timer = idleTimer();
    // The tick range is not symmetric: -2^63 is the smallest 64-bit value and is accepted, while
    // +2^63 above is refused.
    timer.add(1, -tooMany, 0);
    EXPECT_EQ(1, timer.getCount());
    EXPECT_EQ(double(INT64_MIN) / ticksPerSecond, timer.getTotal());
}

TEST(Timer, CountsAndTotalsStopAtTheEndOfTheirRange)
{
    Timer timer = idleTimer();
    // 9e9 s are 9e18 ticks, just below the limit of about 9.22e18. The second add fits on its own,
    // but the sum of 1.8e19 does not, so the total stays at INT64_MAX and the count at INT_MAX.
    timer.add(INT_MAX, 9e9, 0);
    timer.add(1, 9e9, 0);
    EXPECT_EQ(INT_MAX, timer.getCount());
    EXPECT_EQ(double(INT64_MAX) / ticksPerSecond, timer.getTotal());
    // A measured pair must stop at the same limits as an added one.
    timer.start();
    timer.stop();
    EXPECT_EQ(INT_MAX, timer.getCount());
    EXPECT_EQ(double(INT64_MAX) / ticksPerSecond, timer.getTotal());
    // The largest total is 9223372036.85 s, shown with one decimal. The number outgrows its six
    // characters and is not cut.
    EXPECT_STREQ("9223372036.9 s  in 2147483647 calls", timer.getValue());

    // Three pairs with a skip of 2 counted as 1 above; by the same sum a skip of -1 would give
    // INT_MAX + 1, which an int cannot hold.
    Timer negative = idleTimer("neg", -1);
    negative.add(INT_MAX, 0, 0);
    EXPECT_EQ(INT_MAX, negative.getCount());
}

TEST(TimerNumericEnv, ReadsTheLeadingIntegerSaturated)
{
    const char* variable = "ZEL_TIMER_TEST_VARIABLE";
    // Removes a value inherited from the environment, so that the first check really sees an unset
    // variable.
    unsetenv(variable);
    EXPECT_EQ(-1, Timer::getNumericEnv(variable));
    struct Case
    {
        std::string text;
        int value;
    };
    // An empty value reads as -1, just like an unset one, but text without a number reads as 0.
    // Numbers too large or too small stop at the int limits. The last two rows are 255 and 256
    // characters long: the first is still read, the second gives -1.
    const Case cases[] = {
        {"", -1},
        {"0", 0},
        {"abc", 0},
        {"-1", -1},
        {"3", 3},
        {"  42 and more", 42},
        {"+7", 7},
        {"2147483647", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"5" + std::string(254, ' '), 5},
        {"5" + std::string(255, ' '), -1},
    };
    for (const Case& c : cases) {
        // The 1 makes setenv replace the value left by the case before.
        setenv(variable, c.text.c_str(), 1);
        EXPECT_EQ(c.value, Timer::getNumericEnv(variable)) << '"' << c.text << '"';
    }
    unsetenv(variable);
}
