/*
 * Builds histograms, reports their statistics and resamples their counts; counting and growth are
 * inline in the class. Constructors start from defaultInit and then set the bins with offset_ and
 * scale_ (lower border and bins per unit), from which range and capacity work out the upper
 * border. A non-null growFn_ is what makes a histogram flexible. Mean and deviation come from the
 * running sums, not from the bins, so bin width does not blur them.
 */
#include "zel/foundation/histogram/histogram.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace Kova::Tirsel::Zel {

namespace {

constexpr unsigned defaultBinCount = 10000;
constexpr float infinity = std::numeric_limits<float>::infinity();

unsigned binCountOr10000(unsigned n)
{
    return n == 0 ? defaultBinCount : n;
}
}

Histogram::Histogram() : Histogram(Flexible(), 0) {}

Histogram::Histogram(Flexible, unsigned n)
{
    defaultInit();
    growFn_ = &Histogram::growFlexible;
    bins_.assign(binCountOr10000(n), 0);
    // NaN marks the range as unset: it fails the bin test in add for every value, and growFlexible
    // looks for it to set the range from the first finite value.
    offset_ = std::numeric_limits<float>::quiet_NaN();
    scale_ = std::numeric_limits<float>::quiet_NaN();
}

Histogram::Histogram(Flexible, float lo, float hi, unsigned n)
{
    defaultInit();
    growFn_ = &Histogram::growFlexible;
    bins_.assign(binCountOr10000(n), 0);
    initFlexibleRange(lo, hi, bins_, offset_, scale_);
}

Histogram::Histogram(Fixed, float lo, float hi, unsigned n)
{
    defaultInit();
    n = binCountOr10000(n);
    // Comes after the bin count is resolved, since the minimum width grows with n, and before the
    // scale, which needs the final borders.
    widenRange(lo, hi, n);
    bins_.assign(n, 0);
    offset_ = lo;
    scale_ = scaleOver(n, lo, hi);
}

Histogram::Histogram(Fixed, float lo, float hi, const std::vector<std::int64_t>& bins, float mean, float stddev,
                     float min, float max)
{
    defaultInit();
    bins_ = bins;
    offset_ = lo;
    scale_ = scaleOver(bins_.size(), lo, hi);
    std::uint64_t total = 0;
    for (std::int64_t count : bins_) total += std::uint64_t(count);
    samples_ = std::uint32_t(total);
    // The inverse of mean and stddev; without samples both sums are 0.
    if (samples_ != 0) {
        sum_ = double(samples_) * mean;
        // For 4 samples, mean 2 and stddev 0.5 the sums are 8 and 64 / 4 + 0.25 * 3 = 16.75, from
        // which stddev() gets the variance 0.25 back.
        sumOfSquares_ = sum_ * sum_ / samples_ + double(stddev) * stddev * (double(samples_) - 1);
    }
    min_ = min;
    max_ = max;
}

void Histogram::defaultInit()
{
    growFn_ = nullptr;
    offset_ = 0;
    scale_ = 1;
    samples_ = 0;
    min_ = infinity;
    max_ = -infinity;
    underflows_ = 0;
    overflows_ = 0;
    underflowMin_ = infinity;
    overflowMax_ = -infinity;
    sum_ = 0;
    sumOfSquares_ = 0;
}

unsigned Histogram::nofSamples(unsigned i) const
{
    return i < bins_.size() ? std::uint32_t(bins_[i]) : 0;
}

float Histogram::range() const
{
    return float(double(bins_.size()) / double(scale_));
}

void Histogram::capacity(float& lo, float& hi) const
{
    lo = offset_;
    hi = range() + offset_;
}

float Histogram::mean() const
{
    return samples_ == 0 ? 0.0f : float(sum_ / samples_);
}

float Histogram::stddev() const
{
    if (samples_ < 2) return 0;
    // Rounding may take the sum of squares just below sum^2 / samples.
    const double variance = (sumOfSquares_ - sum_ * sum_ / samples_) / (double(samples_) - 1);
    return variance > 0 ? float(std::sqrt(variance)) : 0.0f;
}

float Histogram::underflowMin() const
{
    return std::min(min_, underflowMin_);
}

float Histogram::overflowMax() const
{
    return std::max(max_, overflowMax_);
}

std::vector<std::int64_t> Histogram::bins(unsigned cnt, float lo, float hi) const
{
    std::vector<std::int64_t> result(cnt, 0);
    if (cnt == 0) return result;
    if (hi < lo) std::swap(lo, hi);
    const float step = float((double(hi) - lo) / cnt);
    const double half = 1 / (2 * double(scale_));
    const int n = int(bins_.size());
    // Clamping to n, one past the last bin, lets a border serve as an exclusive end. An unset
    // range gives the lowest int, so 0, and all results stay 0.
    auto sourceBin = [&](float border) { return std::clamp(binIndex(border, offset_, scale_), 0, n); };
    int prev = sourceBin(lo);
    for (unsigned j = 0; j < cnt; ++j) {
        // Inner borders lie half a source bin above the result border; the
        // last one a whole source bin above hi.
        double border = double(j + 1) * step + lo + half;
        // With ten unit bins from 0, two result bins over [2, 6] have borders at 4.5 and 7, so
        // they take source bins 2 to 3 and 4 to 6.
        if (j + 1 == cnt) border += half;
        const int cur = sourceBin(float(border));
        for (int b = prev; b < cur; ++b) result[j] += bins_[std::size_t(b)];
        // Keeps the start from moving back, so no source bin is counted twice.
        prev = std::max(prev, cur);
    }
    return result;
}

std::vector<std::int64_t> Histogram::bins(unsigned cnt) const
{
    float lo, hi;
    capacity(lo, hi);
    return bins(cnt, lo, hi);
}

std::vector<float> Histogram::binBorders(int cnt, float lo, float hi) const
{
    if (cnt < 0) return {};
    if (hi < lo) std::swap(lo, hi);
    std::vector<float> borders(std::size_t(cnt) + 1);
    borders[0] = lo;
    if (cnt == 0) return borders;
    const float step = float((double(hi) - lo) / cnt);
    for (std::size_t i = 1; i < borders.size(); ++i) borders[i] = borders[i - 1] + step;
    return borders;
}

std::vector<float> Histogram::binBorders(int cnt) const
{
    float lo, hi;
    capacity(lo, hi);
    return binBorders(cnt, lo, hi);
}

void Histogram::widenRange(float& lo, float& hi, unsigned c)
{
    widen(lo, hi, c);
}

}
