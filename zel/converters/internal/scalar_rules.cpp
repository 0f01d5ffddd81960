#include "zel/converters/internal/scalar_rules.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Kova::Tirsel::Zel::Converters::Internal::Kernels {

ExactSum::ExactSum(const Affine& a)
    : usable(std::isfinite(a.scale) && a.scale != 0 && std::isfinite(a.offset)),
      everyX(a.offset == 0),
      scale(float(a.scale)),
      offset(float(a.offset))
{
    if (!usable || everyX) return;
    // |s * x| from 2^(e-4) up to below 2^(e+29), e the exponent of the
    // offset. One step outwards and inwards covers the rounding of the
    // division in any rounding mode.
    const int e = std::ilogb(a.offset);
    const double magnitude = std::fabs(a.scale);
    const double lowBound = std::nextafter(std::ldexp(1.0, e - 4) / magnitude, HUGE_VAL);
    const double highBound = std::nextafter(std::ldexp(1.0, e + 29) / magnitude, 0.0);
    low = roundToFloat(lowBound);
    while (double(low) < lowBound) low = std::nextafterf(low, HUGE_VALF);
    high = roundToFloat(std::min(highBound, double(FLT_MAX)));
    while (double(high) > highBound) high = std::nextafterf(high, 0.0f);
    if (!(low <= high)) usable = false;
}

}
