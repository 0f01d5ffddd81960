#ifndef ZEL_FOUNDATION_SCALE_OFFSET_H
#define ZEL_FOUNDATION_SCALE_OFFSET_H

#include "zel/export.h"
#include "zel/foundation/geometry/closed_range.h"

namespace Kova::Tirsel::Zel {

// The linear value transform y = scale * x + offset, in doubles.
class ZEL_API ScaleOffset
{
public:
    constexpr ScaleOffset() : scale_(1.0), offset_(0.0) {}
    constexpr ScaleOffset(double scale, double offset) : scale_(scale), offset_(offset) {}

    double getScale() const { return scale_; }
    double getOffset() const { return offset_; }

    // (1 / scale, -(offset / scale)); a zero scale gives infinite or NaN fields.
    ScaleOffset getInverse() const;

    double convertDouble(double x) const { return scale_ * x + offset_; }

    // Scale and offset are rounded to float first; the product and the sum
    // are formed in double (the product of two floats is exact there) and the
    // result is rounded to float once.
    float convertFloat(float x) const
    {
        const double s = static_cast<float>(scale_);
        const double o = static_cast<float>(offset_);
        return static_cast<float>(s * static_cast<double>(x) + o);
    }

    // The transform (1, 0).
    static const ScaleOffset& identity();

    // The transform that applies a, then b.
    static ScaleOffset getComposition(const ScaleOffset& a, const ScaleOffset& b);

    // The transform d for which getComposition(d, b) equals a.
    static ScaleOffset getDifference(const ScaleOffset& a, const ScaleOffset& b);

    // The transform that maps source.low onto target.low and source.high onto
    // target.high. An empty (zero-width) target maps every value onto
    // target.low with the smallest positive normal scale, so the result stays
    // invertible; an empty source with a non-empty target throws
    // std::invalid_argument.
    static ScaleOffset getRangeTransform(const ClosedRange<1, double>& source, const ClosedRange<1, double>& target);

    static const ScaleOffset identity_;

private:
    double scale_;
    double offset_;
};

// Equal when both fields are exactly equal, or when both differ relatively by
// less than the single-precision epsilon 2^-23. NaN fields are never equal.
ZEL_API bool operator==(const ScaleOffset& a, const ScaleOffset& b);

}

#endif
