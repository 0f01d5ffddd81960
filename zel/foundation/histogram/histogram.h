#ifndef ZEL_FOUNDATION_HISTOGRAM_HISTOGRAM_H
#define ZEL_FOUNDATION_HISTOGRAM_HISTOGRAM_H

#include "zel/export.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Kova::Tirsel::Zel {

// Counts float values into equal-width bins and keeps running statistics of
// the binned values (count, minimum, maximum, sum, sum of squares) and the
// number and extremes of the values below and above the bins. A Fixed
// histogram keeps its range; a Flexible one sets its range at the first value
// and widens it, by merging adjacent bins in place, to take in every finite
// value. The number of bins never changes after construction. NaN values are
// ignored. A plain value: one thread at a time.
class ZEL_API Histogram
{
public:
    // Tags that select a constructor: Histogram(Histogram::Fixed(), 0, 10, 10).
    enum Fixed
    {
    };
    enum Flexible
    {
    };

    // The constructors' bin count 0 means 10000 bins.

    // Flexible, 10000 bins, range set by the first value.
    Histogram();
    // Flexible, range set by the first value.
    Histogram(Flexible, unsigned n);
    // Flexible, range first set around [lo, hi] (in either order).
    Histogram(Flexible, float lo, float hi, unsigned n);
    // Fixed over [lo, hi] (in either order), widened to at least n bins of
    // about one float epsilon of the values' magnitude.
    Histogram(Fixed, float lo, float hi, unsigned n);
    // Fixed: restores a stored histogram from its bins over [lo, hi) and its
    // statistics; the sums are rebuilt from the mean and standard deviation.
    Histogram(Fixed, float lo, float hi, const std::vector<std::int64_t>& bins, float mean, float stddev, float min,
              float max);

    // Counts one value; a finite value outside the bins of a Flexible
    // histogram first widens the range. Inlined into the host whole, growth
    // included, so that a host's loop over add makes no call: a call anywhere
    // in the loop, even one taken rarely, would make the compiler store and
    // reload the running count and sums for every value instead of keeping
    // them in registers.
    [[gnu::always_inline]] void add(float v)
    {
        // The common case first: a value at or above the offset whose scaled
        // distance truncates into the bins, where binIndex is the truncation.
        const std::size_t n = bins_.size();
        const float x = float((double(v) - offset_) * scale_);
        std::size_t i = 0;
        bool inBin = x >= 0.0f && x < 2147483648.0f && !(offset_ > v) && (i = std::size_t(int(x))) < n;
        if (!inBin && !std::isnan(v)) inBin = addOutside(v, i);
        if (inBin) {
            ++bins_[i];
            if (v < min_) min_ = v;
            if (v > max_) max_ = v;
        }
        // The count and the sums are stored for every value, NaN included:
        // the compiler keeps a member in a register over a host's loop only
        // when every pass of the loop stores it.
        double sum = sum_;
        double sumOfSquares = sumOfSquares_;
        if (inBin) {
            sum += v;
            sumOfSquares += double(v) * v;
        }
        samples_ += unsigned(inBin);
        sum_ = sum;
        sumOfSquares_ = sumOfSquares;
    }

    // Values counted in a bin; the count of bin i (its low 32 bits), 0 past
    // the last bin.
    unsigned nofSamples() const { return samples_; }
    unsigned nofSamples(unsigned i) const;

    unsigned resolution() const { return unsigned(bins_.size()); }
    // Width of the bin range, and the range [lo, hi) itself.
    float range() const;
    void capacity(float& lo, float& hi) const;

    bool empty() const { return samples_ == 0; }

    // Statistics of the binned values.
    float sum() const { return float(sum_); }
    float mean() const;
    float stddev() const;
    float min() const { return min_; }
    float max() const { return max_; }

    // Extremes of all values seen, binned or not.
    float underflowMin() const;
    float overflowMax() const;

    unsigned underflows() const { return underflows_; }
    unsigned overflows() const { return overflows_; }

    // The counts resampled into cnt bins over [lo, hi] (in either order), or
    // over the capacity: every source bin goes to the result bin holding its
    // centre; the first result bin starts with the source bin holding lo, the
    // last ends with the one holding hi. Underflows and overflows never count.
    std::vector<std::int64_t> bins(unsigned cnt, float lo, float hi) const;
    std::vector<std::int64_t> bins(unsigned cnt) const;

    // The cnt + 1 borders matching bins with the same arguments, as a running
    // float sum from lo; empty for a negative cnt.
    std::vector<float> binBorders(int cnt, float lo, float hi) const;
    std::vector<float> binBorders(int cnt) const;

    // Bin of v: (v - offset) * scale, computed in double (the difference of
    // two floats may exceed the floats) and rounded to float, truncated toward
    // zero and saturated to the int range (NaN gives the lowest int), one
    // lower when v lies below the offset, so that -0.5 gives -1 and -1.0
    // gives -2 for offset 0, scale 1.
    static int binIndex(float v, float offset, float scale)
    {
        const float x = float((double(v) - offset) * scale);
        int index;
        if (!(x > -2147483648.0f))
            index = INT_MIN;
        else if (x >= 2147483648.0f)
            index = INT_MAX;
        else
            index = int(x);
        if (offset > v && index != INT_MIN) --index;
        return index;
    }

    // Orders lo and hi and widens the range, symmetrically about its middle,
    // to span at least c float epsilons of the larger magnitude (at least
    // twice the smallest normal float); a wider range is unchanged.
    static void widenRange(float& lo, float& hi, unsigned c);

private:
    using GrowFunction = void (*)(int index, float value, std::vector<std::int64_t>* bins, float* offset, float* scale);

    ZEL_HIDDEN void defaultInit();

    // The rest of add for a value that is not NaN and fails its common case:
    // counts an underflow or overflow, or widens a Flexible histogram first
    // for a finite value outside the bins. Returns whether v lies in a bin,
    // and which (i).
    [[gnu::always_inline]] ZEL_HIDDEN bool addOutside(float v, std::size_t& i)
    {
        const auto n = std::int64_t(bins_.size());
        int index;
        if (std::isinf(v)) {
            // By its sign, also while a growing range is still unset.
            index = v > 0 ? INT_MAX : -1;
        } else {
            index = binIndex(v, offset_, scale_);
            // growFn_ is growFlexible or null; called by name, it is inlined
            // into the host's loop rather than called through the pointer.
            if ((index < 0 || index >= n) && growFn_) {
                growFlexible(index, v, &bins_, &offset_, &scale_);
                index = binIndex(v, offset_, scale_);
            }
        }
        if (index < 0) {
            ++underflows_;
            if (v < underflowMin_) underflowMin_ = v;
            return false;
        }
        if (index >= n) {
            ++overflows_;
            if (v > overflowMax_) overflowMax_ = v;
            return false;
        }
        // Also a value below the offset of a histogram restored over a
        // reversed range, whose scale is negative.
        i = std::size_t(index);
        return true;
    }

    // The growth of a Flexible histogram. Inline like add, and so written
    // without library calls: the bins move in a plain loop.
    [[gnu::always_inline]] ZEL_HIDDEN static void growFlexible(int index, float value, std::vector<std::int64_t>* bins,
                                                               float* offset, float* scale)
    {
        const std::size_t n = bins->size();
        if (std::isnan(*offset)) {
            initFlexibleRange(value, value, *bins, *offset, *scale);
            return;
        }
        // The new range is k times the old one; the factor 1 + 2^-23 keeps a
        // value that sits exactly on the new border inside.
        const double r = double(n) / *scale;
        double t = (double(value) - *offset) / r;
        if (t < 0) t = 1 - t;
        const double k = std::ceil(t * (1 + double(std::numeric_limits<float>::epsilon())));
        // A k below 1 (or NaN) comes only from a range that is not finite; it
        // merges nothing rather than dividing by zero.
        const unsigned groupSize = k >= 4294967295.0 ? 4294967295u : k >= 1 ? unsigned(k) : 1u;
        const std::size_t m = mergeBins(*bins, groupSize);
        if (index < 0) {
            // Below the range: the upper border stays, the merged bins move
            // to the end (backwards, as the ranges may overlap).
            std::int64_t* b = bins->data();
            for (std::size_t j = m; j-- > 0;) b[n - m + j] = b[j];
            std::fill(b, b + (n - m), 0);
            // A range wider than the floats would take the offset to
            // -infinity and every later border to NaN; the lowest float
            // keeps all values in.
            const double lowered = *offset - (k - 1) * r;
            const double lowest = -double(std::numeric_limits<float>::max());
            *offset = lowered >= lowest ? float(lowered) : float(lowest);
        }
        *scale = float(*scale / k);
    }

    // Sums each group of k adjacent bins from bin 0 on into the group's
    // index and clears the bins above; returns the number of groups.
    [[gnu::always_inline]] ZEL_HIDDEN static unsigned mergeBins(std::vector<std::int64_t>& bins, unsigned k)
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

    // Sets the range of a Flexible histogram around [lo, hi] for its bins,
    // which it clears.
    [[gnu::always_inline]] ZEL_HIDDEN static void initFlexibleRange(float lo, float hi, std::vector<std::int64_t>& bins,
                                                                    float& offset, float& scale)
    {
        const std::size_t n = bins.size();
        widen(lo, hi, std::max(unsigned(n / 10), 10u));
        offset = lo;
        scale = scaleOver(n, lo, hi);
        std::fill(bins.begin(), bins.end(), 0);
    }

    // widenRange, inline for the growth.
    [[gnu::always_inline]] ZEL_HIDDEN static void widen(float& lo, float& hi, unsigned c)
    {
        if (hi < lo) std::swap(lo, hi);
        const float mid = (lo + hi) * 0.5f;
        const float m = std::max(std::fabs(lo), std::fabs(hi));
        const float eps =
            std::max(0.5f * float(c) * m * std::numeric_limits<float>::epsilon(), std::numeric_limits<float>::min());
        lo = std::min(lo, mid - eps);
        hi = std::max(hi, mid + eps);
    }

    // n bins over [lo, hi), computed in double and rounded to float. A scale
    // too large for the floats (a range about 0 that is empty or nearly so)
    // is the largest float instead of infinity, which would send every value,
    // those of the range included, past the bins.
    [[gnu::always_inline]] ZEL_HIDDEN static float scaleOver(std::size_t n, float lo, float hi)
    {
        const float scale = float(double(n) / (double(hi) - double(lo)));
        return std::isfinite(scale) ? scale : std::numeric_limits<float>::max();
    }

    GrowFunction growFn_;
    std::vector<std::int64_t> bins_;
    float scale_;
    float offset_;
    std::uint32_t samples_;
    float min_;
    float max_;
    std::uint32_t underflows_;
    std::uint32_t overflows_;
    float underflowMin_;
    float overflowMax_;
    double sum_;
    double sumOfSquares_;
};

}

#endif
