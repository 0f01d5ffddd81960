/*
 * Derives linear transforms from other transforms or from a pair of ranges, and compares them with
 * a tolerance. The functions return new values and share no state but the constant identity. One
 * relative comparison decides both when two transforms are equal and when a range counts as empty,
 * so a change to its epsilon moves both.
 */
#include "zel/foundation/scale_offset.h"

#include <cfloat>
#include <cmath>
#include <stdexcept>

namespace Kova::Tirsel::Zel {

namespace {

// The single-precision epsilon 2^-23.
const double relativeEpsilon = 1.1920928955078125e-07;

// |a - b| / ((|a| + |b|) / 2 + 1) < eps: absolute near zero, relative for
// large values. False whenever a NaN is involved.
bool isRelativelyEqual(double a, double b, double eps)
{
    return std::fabs(a - b) / ((std::fabs(a) + std::fabs(b)) * 0.5 + 1.0) < eps;
}

}

// Constant-initialised: usable by other globals during load.
const ScaleOffset ScaleOffset::identity_(1.0, 0.0);

ScaleOffset ScaleOffset::getInverse() const
{
    // Solves y = scale * x + offset for x: (2, 1) becomes (0.5, -0.5).
    return ScaleOffset(1.0 / scale_, -(offset_ / scale_));
}

const ScaleOffset& ScaleOffset::identity()
{
    return identity_;
}

ScaleOffset ScaleOffset::getComposition(const ScaleOffset& a, const ScaleOffset& b)
{
    // Expands b(a(x)): (2, 1) followed by (3, 4) gives 2 * 3 = 6 and 1 * 3 + 4 = 7.
    return ScaleOffset(a.scale_ * b.scale_, a.offset_ * b.scale_ + b.offset_);
}

ScaleOffset ScaleOffset::getDifference(const ScaleOffset& a, const ScaleOffset& b)
{
    // Undoes the composition: (6, 7) against (3, 4) gives 6 / 3 = 2 and (7 - 4) / 3 = 1.
    return ScaleOffset(a.scale_ / b.scale_, (a.offset_ - b.offset_) / b.scale_);
}

ScaleOffset ScaleOffset::getRangeTransform(const ClosedRange<1, double>& source, const ClosedRange<1, double>& target)
{
    const double targetWidth = target.high - target.low;
    // Tested before the source, so two empty ranges give a transform and do not throw. Widths
    // below about 1.19e-7 count as empty.
    if (isRelativelyEqual(targetWidth, 0.0, relativeEpsilon)) return ScaleOffset(DBL_MIN, target.low);

    const double sourceWidth = source.high - source.low;
    if (isRelativelyEqual(sourceWidth, 0.0, relativeEpsilon))
        throw std::invalid_argument(
            "[ScaleOffset::getRangeTransform] Source value range is empty (and target range is not)");

    const double scale = targetWidth / sourceWidth;
    // Chosen so that source.low lands on target.low: for -1..1 onto 0..1 the scale is 0.5 and the
    // offset 0 + 0.5 = 0.5.
    return ScaleOffset(scale, target.low - scale * source.low);
}

bool operator==(const ScaleOffset& a, const ScaleOffset& b)
{
    // Equal infinities need this exact test, because their difference is NaN and fails the
    // relative one.
    if (a.getScale() == b.getScale() && a.getOffset() == b.getOffset()) return true;
    return isRelativelyEqual(a.getScale(), b.getScale(), relativeEpsilon) &&
           isRelativelyEqual(a.getOffset(), b.getOffset(), relativeEpsilon);
}

}
