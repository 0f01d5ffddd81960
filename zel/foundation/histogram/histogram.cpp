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
constexpr float largestFloat = std::numeric_limits<float>::max();
constexpr float smallestNormalFloat = std::numeric_limits<float>::min();
// 2^-23, the float epsilon.
constexpr float floatEpsilon = std::numeric_limits<float>::epsilon();

unsigned binCountOr10000(unsigned n)
{
    return n == 0 ? defaultBinCount : n;
}

// n bins over [lo, hi), computed in double and rounded to float. A scale too
// large for the floats (a range about 0 that is empty or nearly so) is the
// largest float instead of infinity, which would send every value, those of
// the range included, past the bins.
float scaleOver(std::size_t n, float lo, float hi)
{
    const float scale = float(double(n) / (double(hi) - double(lo)));
    return std::isfinite(scale) ? scale : largestFloat;
}
}

Histogram::Histogram() : Histogram(Flexible(), 0) {}

Histogram::Histogram(Flexible, unsigned n)
{
    defaultInit();
    growFn_ = &Histogram::growFlexible;
    bins_.assign(binCountOr10000(n), 0);
    offset_ = std::numeric_limits<float>::quiet_NaN();
    scale_ = std::numeric_limits<float>::quiet_NaN();
}

Histogram::Histogram(Flexible, float lo, float hi, unsigned n)
{
    defaultInit();
    growFn_ = &Histogram::growFlexible;
    initFlexibleRange(lo, hi, n, bins_, offset_, scale_);
}

Histogram::Histogram(Fixed, float lo, float hi, unsigned n)
{
    defaultInit();
    n = binCountOr10000(n);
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

void Histogram::addOutside(float v, int i)
{
    const auto n = std::int64_t(bins_.size());
    if (std::isinf(v)) {
        // By its sign, also while a growing range is still unset.
        i = v > 0 ? INT_MAX : -1;
    } else if (growFn_) {
        growFn_(i, v, &bins_, &offset_, &scale_);
        i = binIndex(v, offset_, scale_);
        if (i >= 0 && i < n) {
            countInBin(v, i);
            return;
        }
    }
    if (i < 0) {
        ++underflows_;
        underflowMin_ = std::min(underflowMin_, v);
    } else {
        ++overflows_;
        overflowMax_ = std::max(overflowMax_, v);
    }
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
    auto sourceBin = [&](float border) { return std::clamp(binIndex(border, offset_, scale_), 0, n); };
    int prev = sourceBin(lo);
    for (unsigned j = 0; j < cnt; ++j) {
        // Inner borders lie half a source bin above the result border; the
        // last one a whole source bin above hi.
        double border = double(j + 1) * step + lo + half;
        if (j + 1 == cnt) border += half;
        const int cur = sourceBin(float(border));
        for (int b = prev; b < cur; ++b) result[j] += bins_[std::size_t(b)];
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
    if (hi < lo) std::swap(lo, hi);
    const float mid = (lo + hi) * 0.5f;
    const float m = std::max(std::fabs(lo), std::fabs(hi));
    const float eps = std::max(0.5f * float(c) * m * floatEpsilon, smallestNormalFloat);
    lo = std::min(lo, mid - eps);
    hi = std::max(hi, mid + eps);
}

void Histogram::initFlexibleRange(float lo, float hi, unsigned n, std::vector<std::int64_t>& bins, float& offset,
                                  float& scale)
{
    n = binCountOr10000(n);
    widenRange(lo, hi, std::max(n / 10, 10u));
    offset = lo;
    scale = scaleOver(n, lo, hi);
    bins.assign(n, 0);
}

void Histogram::growFlexible(int index, float value, std::vector<std::int64_t>* bins, float* offset, float* scale)
{
    const auto n = unsigned(bins->size());
    if (std::isnan(*offset)) {
        initFlexibleRange(value, value, n, *bins, *offset, *scale);
        return;
    }
    // The new range is k times the old one; the factor 1 + 2^-23 keeps a value
    // that sits exactly on the new border inside.
    const double r = double(n) / *scale;
    double t = (double(value) - *offset) / r;
    if (t < 0) t = 1 - t;
    const double k = std::ceil(t * (1 + double(floatEpsilon)));
    // A k below 1 (or NaN) comes only from a range that is not finite; it
    // merges nothing rather than dividing by zero.
    const unsigned groupSize = k >= 4294967295.0 ? 4294967295u : k >= 1 ? unsigned(k) : 1u;
    const unsigned m = mergeBins(*bins, groupSize);
    if (index < 0) {
        // Below the range: the upper border stays, the merged bins move to the end.
        std::copy_backward(bins->begin(), bins->begin() + m, bins->end());
        std::fill(bins->begin(), bins->end() - m, 0);
        // A range wider than the floats would take the offset to -infinity
        // and every later border to NaN; the lowest float keeps all values in.
        const double lowered = *offset - (k - 1) * r;
        *offset = lowered >= -double(largestFloat) ? float(lowered) : -largestFloat;
    }
    *scale = float(*scale / k);
}

unsigned Histogram::mergeBins(std::vector<std::int64_t>& bins, unsigned k)
{
    const std::size_t n = bins.size();
    if (n == 0) return 0;
    const std::size_t m = (n - 1) / k + 1;
    for (std::size_t g = 0; g < m; ++g) {
        const std::size_t first = g * k;
        const std::size_t last = std::min(first + k, n);
        std::int64_t sum = 0;
        for (std::size_t b = first; b < last; ++b) sum += bins[b];
        bins[g] = sum;
    }
    std::fill(bins.begin() + std::ptrdiff_t(m), bins.end(), 0);
    return unsigned(m);
}

}
