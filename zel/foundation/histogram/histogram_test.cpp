/*
 * Exercises the histogram from the bin arithmetic upwards: index and range helpers first, then
 * counting in fixed and flexible histograms, statistics, restoring from stored bins, and
 * resampling. Most tests add a few values whose bins can be worked out by hand and compare the
 * whole bin vector through allBins, so a count in the wrong bin shows up as well as a lost one.
 * Growth tests also read the borders through capacity, because merging bins and moving the offset
 * have to agree.
 */
#include "zel/foundation/histogram/histogram.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
using Zel::Histogram;
using Counts = std::vector<std::int64_t>;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
// 2^-23, the float epsilon held as a double, so that expected widths and growth factors are
// computed without float rounding.
constexpr double floatEpsilon = 1.0 / (1 << 23);

// Reads bin by bin through nofSamples(i), not through bins(), so that the resampling tests have an
// independent result to compare with.
Counts allBins(const Histogram& h)
{
    Counts counts;
    for (unsigned i = 0; i < h.resolution(); ++i) counts.push_back(h.nofSamples(i));
    return counts;
}

std::int64_t total(const Counts& counts)
{
    return std::accumulate(counts.begin(), counts.end(), std::int64_t(0));
}

float lowBorder(const Histogram& h)
{
    float lo, hi;
    h.capacity(lo, hi);
    return lo;
}

float highBorder(const Histogram& h)
{
    float lo, hi;
    h.capacity(lo, hi);
    return hi;
}

// Flexible, ten bins of width 1 from 0; bin b holds b + 1 values.
Histogram staircase()
{
    Histogram h(Histogram::Flexible(), 0, 10, 10);
    // Values sit at bin centres, clear of rounding at the borders; 1 + 2 + ... + 10 makes 55
    // samples.
    for (int b = 0; b < 10; ++b)
        for (int i = 0; i <= b; ++i) h.add(b + 0.5f);
    return h;
}

}

TEST(HistogramBinIndex, TruncatesTowardZeroAndLowersValuesBelowTheOffset)
{
    struct Case
    {
        float v, offset, scale;
        int index;
    };
    // For 3.5 with offset 1 and scale 2 the scaled distance is 5. -1.0 truncates to -1 and is then
    // lowered to -2, while -2^31 stays at INT_MIN, where a further decrement would overflow.
    const Case cases[] = {
        {5.5f, 0, 1, 5},
        {0.99f, 0, 1, 0},
        {0, 0, 1, 0},
        {-0.5f, 0, 1, -1},
        {-1.0f, 0, 1, -2},
        {3.5f, 1, 2, 5},
        {2147483648.0f, 0, 1, INT_MAX},
        {1e30f, 0, 1, INT_MAX},
        {-2147483648.0f, 0, 1, INT_MIN},
        {-1e30f, 0, 1, INT_MIN},
        {notANumber, 0, 1, INT_MIN},
        {inf, 0, 1, INT_MAX},
        {-inf, 0, 1, INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, Histogram::binIndex(c.v, c.offset, c.scale)) << c.v << " " << c.offset << " " << c.scale;
}

TEST(HistogramWidenRange, SpansAtLeastTheBinsOfOneEpsilonAndKeepsWiderRanges)
{
    // The half width is 0.5 * 100 * 1 * 2^-23, about 6e-6 on each side of 1.
    float lo = 1, hi = 1;
    Histogram::widenRange(lo, hi, 100);
    EXPECT_GE(double(hi) - lo, 2 * 0.5 * 100 * floatEpsilon);
    EXPECT_LT(lo, 1.0f);
    EXPECT_GT(hi, 1.0f);

    // With magnitude 0 the epsilon term vanishes, so the smallest normal float is used on each
    // side.
    lo = 0, hi = 0;
    Histogram::widenRange(lo, hi, 100);
    EXPECT_EQ(-std::numeric_limits<float>::min(), lo);
    EXPECT_EQ(std::numeric_limits<float>::min(), hi);

    // The borders are swapped first; the span of 13 is already far wider than 100 epsilons of 10
    // and stays exact.
    lo = 10, hi = -3;
    Histogram::widenRange(lo, hi, 100);
    EXPECT_EQ(-3.0f, lo);
    EXPECT_EQ(10.0f, hi);
}

TEST(HistogramFixed, CountsInsideAndKeepsOutsideValuesOutOfTheStatistics)
{
    Histogram h(Histogram::Fixed(), 0, 10, 10);
    EXPECT_EQ(10u, h.resolution());
    EXPECT_FLOAT_EQ(10.0f, h.range());
    h.add(5.5f);
    // The range is half open: 10 scales to index 10, one past the last bin, and overflows. In the
    // next line -0.001 truncates to 0 and only the lowering to -1 makes it an underflow.
    h.add(10);
    h.add(-0.001f);
    h.add(notANumber);
    EXPECT_EQ((Counts{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), allBins(h));
    EXPECT_EQ(1u, h.nofSamples());
    EXPECT_EQ(1u, h.overflows());
    EXPECT_EQ(1u, h.underflows());
    EXPECT_EQ(5.5f, h.sum());
    EXPECT_EQ(5.5f, h.min());
    EXPECT_EQ(5.5f, h.max());
    EXPECT_EQ(10.0f, h.overflowMax());
    EXPECT_EQ(-0.001f, h.underflowMin());
    EXPECT_EQ(0u, h.nofSamples(h.resolution()));
    EXPECT_EQ(0u, h.nofSamples(UINT_MAX));
}

TEST(HistogramFixed, InfinitiesCountByTheirSign)
{
    Histogram h(Histogram::Fixed(), 0, 10, 10);
    h.add(inf);
    h.add(-inf);
    EXPECT_EQ(1u, h.overflows());
    EXPECT_EQ(1u, h.underflows());
    // Values outside the bins leave the sample count alone, so the histogram is still empty
    // although it has seen two values and kept their extremes.
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(inf, h.overflowMax());
    EXPECT_EQ(-inf, h.underflowMin());
}

TEST(HistogramFixed, ReversedBordersAndZeroBinsMeanTheUsualRangeAnd10000Bins)
{
    Histogram h(Histogram::Fixed(), 10, 0, 0);
    EXPECT_EQ(10000u, h.resolution());
    EXPECT_EQ(0.0f, lowBorder(h));
    EXPECT_FLOAT_EQ(10.0f, highBorder(h));
}

TEST(HistogramFixed, AnEmptyRangeKeepsAFiniteScaleAndCountsItsOwnValue)
{
    // About 1 the widening alone gives room for the bins.
    Histogram one(Histogram::Fixed(), 1, 1, 100);
    EXPECT_GE(double(highBorder(one)) - lowBorder(one), 2 * 0.5 * 100 * floatEpsilon);
    // The range is 50 epsilons to each side of 1 and the scale is 2^23, so 1 lands in bin 50.
    one.add(1);
    EXPECT_EQ(1u, one.nofSamples());

    // About 0 the scale over twice the smallest normal float is not finite; it
    // falls back to the largest float, and 0 lands in a bin.
    Histogram zero(Histogram::Fixed(), 0, 0, 100);
    EXPECT_TRUE(std::isfinite(zero.range()));
    EXPECT_GE(double(highBorder(zero)) - lowBorder(zero), 2 * 1.1754943508222875e-38);
    // 0 lies 2^-126 above the offset; times the largest float that is just under 4, so it lands in
    // bin 3.
    zero.add(0);
    EXPECT_EQ(1u, zero.nofSamples());
    EXPECT_EQ(0u, zero.overflows() + zero.underflows());
    zero.add(1);
    zero.add(-1);
    EXPECT_EQ(1u, zero.overflows());
    EXPECT_EQ(1u, zero.underflows());
}

TEST(HistogramFlexible, FirstValueSetsTheRangeAndFarValuesWidenIt)
{
    Histogram h(Histogram::Flexible(), 10u);
    EXPECT_TRUE(std::isnan(lowBorder(h)));
    h.add(1);
    // Ten bins make initFlexibleRange widen by max(10 / 10, 10) = 10 epsilons, hence the 10 here.
    float lo = 1, hi = 1;
    Histogram::widenRange(lo, hi, 10);
    EXPECT_EQ(lo, lowBorder(h));
    EXPECT_FLOAT_EQ(hi, highBorder(h));
    EXPECT_EQ(1, total(allBins(h)));

    // Repeats the arithmetic of growFlexible and must run before the next add, which replaces the
    // range that r and t are taken from.
    const double r = h.range();
    const double t = (1000.0 - lowBorder(h)) / r;
    const double k = std::ceil(t * (1 + floatEpsilon));
    h.add(1000);
    EXPECT_EQ(10u, h.resolution());
    EXPECT_EQ(lo, lowBorder(h));
    EXPECT_NEAR(r * k, h.range(), r * k * 1e-6);
    EXPECT_EQ(2, total(allBins(h)));
    EXPECT_EQ(0u, h.overflows());

    // Growth downwards moves the offset and keeps the upper border, apart from float rounding;
    // growth upwards did the reverse.
    const float upper = highBorder(h);
    h.add(-1000);
    EXPECT_NEAR(upper, highBorder(h), std::fabs(upper) * 1e-5);
    EXPECT_LE(lowBorder(h), -1000.0f);
    EXPECT_EQ(3, total(allBins(h)));
    EXPECT_EQ(3u, h.nofSamples());
    EXPECT_EQ(0u, h.underflows());
    EXPECT_EQ(-1000.0f, h.min());
    EXPECT_EQ(1000.0f, h.max());
    // The merged counts sit in the last bins, the new value below them.
    const Counts counts = allBins(h);
    // The range was about [1, 1000], so -1000 gives t just above 2 and k = 3. Ten bins merge into
    // four groups, moved to bins 6 to 9, and -1000 falls into bin 3 of a range that starts near
    // -1997.
    EXPECT_EQ(2, total(Counts(counts.begin() + 6, counts.end())));
    EXPECT_EQ(1, total(Counts(counts.begin(), counts.begin() + 6)));
}

TEST(HistogramFlexible, UpwardGrowthByAFactorThatDoesNotDivideTheBinsMergesFromBinZero)
{
    Histogram h = staircase();
    h.add(25); // three range widths from the offset: k = 3
    EXPECT_EQ(0.0f, lowBorder(h));
    EXPECT_FLOAT_EQ(30.0f, highBorder(h));
    // Ten bins do not divide by 3, so the fourth group holds old bin 9 alone. The bins are now 3
    // wide, and 25 / 3 truncates to bin 8.
    EXPECT_EQ((Counts{1 + 2 + 3, 4 + 5 + 6, 7 + 8 + 9, 10, 0, 0, 0, 0, 1, 0}), allBins(h));
}

TEST(HistogramFlexible, DownwardGrowthMovesTheMergedGroupsToTheEnd)
{
    // The groups still start at old bin 0, so after a growth by 3 over ten
    // bins the counts sit up to two old bin widths off their values' borders;
    // stored histograms rely on this layout.
    Histogram h = staircase();
    h.add(-15); // t = 1 + 1.5: k = 3
    EXPECT_EQ(-20.0f, lowBorder(h));
    EXPECT_FLOAT_EQ(10.0f, highBorder(h));
    // The offset drops by (k - 1) * 10 = 20, so -15 lies 5 above it and falls into bin 1. The four
    // merged groups keep their order in bins 6 to 9.
    EXPECT_EQ((Counts{0, 1, 0, 0, 0, 0, 1 + 2 + 3, 4 + 5 + 6, 7 + 8 + 9, 10}), allBins(h));
    EXPECT_EQ(0u, h.underflows());
}

TEST(HistogramFlexible, InfinitiesNeverGrowTheRangeAndCountByTheirSignWhileItIsUnset)
{
    Histogram h(Histogram::Flexible(), 10u);
    h.add(inf);
    h.add(-inf);
    h.add(inf);
    EXPECT_EQ(2u, h.overflows());
    EXPECT_EQ(1u, h.underflows());
    EXPECT_TRUE(std::isnan(lowBorder(h)));
    // The first finite value sets the range even though infinities were counted before it.
    h.add(5);
    EXPECT_EQ(1, total(allBins(h)));
    h.add(inf);
    EXPECT_EQ(3u, h.overflows());
    EXPECT_EQ(inf, h.overflowMax());
    EXPECT_EQ(-inf, h.underflowMin());
}

TEST(HistogramFlexible, ExtremeFiniteValuesStayInTheBins)
{
    // Growing below a range as wide as the floats keeps the offset finite.
    Histogram h(Histogram::Flexible(), 10u);
    // The range around 1e-30 is so narrow that 3e38 needs a growth factor far beyond 32 bits, and
    // the group size saturates. The step down to -3e38 would then put the offset near -6e38, so it
    // is held at the lowest float.
    const float values[] = {
        1e-30f, 3e38f, -3e38f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0};
    for (float v : values) h.add(v);
    EXPECT_EQ(6, total(allBins(h)));
    EXPECT_EQ(6u, h.nofSamples());
    EXPECT_EQ(0u, h.underflows() + h.overflows());
    EXPECT_EQ(-std::numeric_limits<float>::max(), lowBorder(h));
}

TEST(HistogramFlexible, ARangeThatIsNotFiniteCountsEveryValueSomewhere)
{
    // Its growth factor is NaN: the bins stay as they are, and no value is lost.
    Histogram h(Histogram::Flexible(), -inf, inf, 10);
    h.add(5);
    h.add(-5);
    h.add(inf);
    // Does not say which counter takes a value, just that each of the three is counted once.
    EXPECT_EQ(3u, h.nofSamples() + h.underflows() + h.overflows());
    EXPECT_EQ(std::int64_t(h.nofSamples()), total(allBins(h)));
}

TEST(HistogramFlexible, CopiesKeepTheGrowingKind)
{
    Histogram h(Histogram::Flexible(), 0, 10, 10);
    Histogram copy(h);
    copy.add(100);
    EXPECT_EQ(0u, copy.overflows());
    Histogram fixed(Histogram::Fixed(), 0, 10, 10);
    // Assignment takes over the growth pointer along with the bins, so the target becomes flexible
    // and -100 widens it instead of underflowing.
    fixed = h;
    fixed.add(-100);
    EXPECT_EQ(0u, fixed.underflows());
    fixed = fixed;
    EXPECT_EQ(1u, fixed.nofSamples());
}

TEST(HistogramStatistics, MeanAndStandardDeviation)
{
    Histogram h(Histogram::Fixed(), 0, 10, 10);
    EXPECT_EQ(0.0f, h.mean());
    EXPECT_EQ(0.0f, h.stddev());
    h.add(2);
    // A single sample returns 0 early, as the divisor samples - 1 would be 0.
    EXPECT_EQ(0.0f, h.stddev());
    h.add(4);
    h.add(4);
    h.add(4);
    h.add(5);
    h.add(5);
    h.add(7);
    h.add(9);
    EXPECT_FLOAT_EQ(5.0f, h.mean());
    // The squared distances from the mean 5 add up to 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16 = 32, divided
    // by 8 - 1 for a sample deviation.
    EXPECT_FLOAT_EQ(float(std::sqrt(32.0 / 7)), h.stddev());
    EXPECT_FLOAT_EQ(40.0f, h.sum());
}

TEST(HistogramStatistics, EqualValuesHaveNoSpread)
{
    // Here rounding leaves the sum of squares below sum^2 / samples.
    Histogram h(Histogram::Fixed(), 0, 200, 10);
    for (int i = 0; i < 39; ++i) h.add(123.456f);
    // The variance comes out slightly negative; without the test for it in stddev the square root
    // would be NaN.
    EXPECT_EQ(0.0f, h.stddev());
}

TEST(HistogramRestore, GivesBackTheStoredStatistics)
{
    // The sample count comes from the bins, 1 + 2 + 1, while minimum and maximum are taken as
    // given because bins cannot tell them exactly.
    Histogram h(Histogram::Fixed(), 1, 4, Counts{1, 2, 1}, 2, 0.5f, 1.2f, 3.1f);
    EXPECT_EQ(4u, h.nofSamples());
    EXPECT_FLOAT_EQ(2.0f, h.mean());
    EXPECT_FLOAT_EQ(0.5f, h.stddev());
    EXPECT_EQ(1.2f, h.min());
    EXPECT_EQ(3.1f, h.max());
    EXPECT_EQ(3u, h.resolution());
    EXPECT_EQ(1.0f, lowBorder(h));
    EXPECT_FLOAT_EQ(4.0f, highBorder(h));
    EXPECT_EQ(0u, h.underflows() + h.overflows());
    h.add(0);
    EXPECT_EQ(1u, h.underflows());
}

TEST(HistogramRestore, WithoutSamplesHasZeroSumsThatLaterValuesBuildOn)
{
    // Mean 2 and stddev 0.5 are passed on purpose: with no samples they must leave no trace in the
    // sums.
    Histogram h(Histogram::Fixed(), 0, 4, Counts{0, 0, 0, 0}, 2, 0.5f, 0, 0);
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(0.0f, h.sum());
    EXPECT_EQ(0.0f, h.mean());
    h.add(1);
    h.add(3);
    EXPECT_FLOAT_EQ(2.0f, h.mean());
    // The sums are 4 and 1 + 9 = 10, so the variance is (10 - 16 / 2) / 1 = 2.
    EXPECT_FLOAT_EQ(float(std::sqrt(2.0)), h.stddev());
}

TEST(HistogramRestore, OverAReversedRangeCountsByTheBinIndexOfItsNegativeScale)
{
    // Borders 10 and 0 give the scale -1: a value below the offset lands one
    // index lower than the truncation, as always, and so lies in the bins.
    Histogram h(Histogram::Fixed(), 10, 0, Counts(10, 0), 0, 0, 0, 0);
    // 5 scales to 5 and is lowered to bin 4; 10.5 gives -0.5, which truncates to bin 0, where 10
    // also goes. 11 gives -1, an underflow, and -1 gives 11, lowered to 10, an overflow.
    const float values[] = {5, 10.5f, 10, 11, -1};
    for (float v : values) h.add(v);
    EXPECT_EQ((Counts{2, 0, 0, 0, 1, 0, 0, 0, 0, 0}), allBins(h));
    EXPECT_EQ(3u, h.nofSamples());
    EXPECT_EQ(1u, h.underflows());
    EXPECT_EQ(1u, h.overflows());
    EXPECT_EQ(10.5f, h.max());
}

TEST(HistogramBins, ResamplesByBinCentres)
{
    Histogram h(Histogram::Fixed(), 0, 10, 10);
    for (int b = 0; b < 10; ++b)
        for (int i = 0; i <= b; ++i) h.add(b + 0.5f);
    // Inner borders at 1.5, 2.5 and so on truncate to 1, 2, ..., so each result bin takes exactly
    // one source bin.
    EXPECT_EQ(allBins(h), h.bins(h.resolution()));
    EXPECT_EQ((Counts{55}), h.bins(1));
    EXPECT_TRUE(h.bins(0).empty());
    EXPECT_EQ((Counts{1 + 2, 3 + 4, 5 + 6, 7 + 8, 9 + 10}), h.bins(5));
    // From the bin holding lo to the one holding hi.
    EXPECT_EQ((Counts{3 + 4, 5 + 6 + 7}), h.bins(2, 2, 6));
    EXPECT_EQ((Counts{3 + 4, 5 + 6 + 7}), h.bins(2, 6, 2));
    // Borders beyond the bins take nothing from outside them.
    EXPECT_EQ((Counts{0, 55, 0}), h.bins(3, -10, 20));
}

TEST(HistogramBins, FullResolutionGivesTheBinsBackAfterGrowthAndOnOddRanges)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> values(-3.7f, 12.1f);
    Histogram fixed(Histogram::Fixed(), -3.7f, 12.1f, 37);
    Histogram flexible(Histogram::Flexible(), 64u);
    for (int i = 0; i < 5000; ++i) {
        const float v = values(random);
        fixed.add(v);
        // The factor i makes the spread rise through the run, so the flexible histogram has to
        // grow repeatedly.
        flexible.add(v * float(i));
    }
    EXPECT_EQ(allBins(fixed), fixed.bins(fixed.resolution()));
    EXPECT_EQ(allBins(flexible), flexible.bins(flexible.resolution()));
    // A single result bin gathers everything, and finite values all stay inside a flexible
    // histogram, so the sum equals its sample count.
    EXPECT_EQ(Counts{std::int64_t(flexible.nofSamples())}, flexible.bins(1));
}

TEST(HistogramBinBorders, RunFromLowInEqualSteps)
{
    Histogram h(Histogram::Fixed(), 0, 8, 8);
    // Steps of 0.25 are exact in binary, so the running float sum can be compared for equality.
    EXPECT_EQ((std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}), h.binBorders(4, 0, 1));
    EXPECT_EQ((std::vector<float>{0, 0.25f, 0.5f, 0.75f, 1}), h.binBorders(4, 1, 0));
    // Zero bins still have one border, the lower one.
    EXPECT_EQ((std::vector<float>{3}), h.binBorders(0, 3, 5));
    EXPECT_TRUE(h.binBorders(-1, 0, 1).empty());
    // Without a range the borders span the capacity, here 0 to 8 in steps of 4.
    EXPECT_EQ((std::vector<float>{0, 4, 8}), h.binBorders(2));
}
