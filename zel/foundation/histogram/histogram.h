#ifndef ZEL_FOUNDATION_HISTOGRAM_HISTOGRAM_H
#define ZEL_FOUNDATION_HISTOGRAM_HISTOGRAM_H

#include "zel/export.h"

#include <climits>
#include <cmath>
#include <cstdint>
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
    // histogram first widens the range. Inline: the hot path of a host's loop.
    void add(float v)
    {
        // The common case first: a value at or above the offset whose scaled
        // distance truncates into the bins, where binIndex is the truncation.
        const float x = float((double(v) - offset_) * scale_);
        if (x >= 0.0f && x < 2147483648.0f && !(offset_ > v)) {
            const auto i = std::size_t(int(x));
            if (i < bins_.size()) {
                countInBin(v, int(i));
                return;
            }
        }
        if (!std::isnan(v)) addOutside(v, binIndex(v, offset_, scale_));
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
    void countInBin(float v, int index)
    {
        ++bins_[std::size_t(index)];
        if (v < min_) min_ = v;
        if (v > max_) max_ = v;
        ++samples_;
        sum_ += v;
        sumOfSquares_ += double(v) * v;
    }
    // add for a value whose first bin index lies outside the bins. Exported:
    // the inline add of a host calls it.
    void addOutside(float v, int index);

    ZEL_HIDDEN static void growFlexible(int index, float value, std::vector<std::int64_t>* bins, float* offset,
                                        float* scale);
    ZEL_HIDDEN static unsigned mergeBins(std::vector<std::int64_t>& bins, unsigned k);
    ZEL_HIDDEN static void initFlexibleRange(float lo, float hi, unsigned n, std::vector<std::int64_t>& bins,
                                             float& offset, float& scale);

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
