#ifndef ZEL_CONVERTERS_INTERNAL_CONVERTER_FAMILIES_H
#define ZEL_CONVERTERS_INTERNAL_CONVERTER_FAMILIES_H

// The converter families the factory hands out, each named by its element
// rule (scalar_rules.h, bit_loops.h). The instances that exist are those the
// factory selects.

#include "zel/converters/internal/rule_converter.h"
#include "zel/foundation/geometry/int1.h"

namespace Kova::Tirsel::Zel::Converters::Internal {

// Copies samples of T bit for bit (NaN payloads included). The copy table
// serves every type of the same size with one of these.
template <class T>
class CopyConverter final : public RuleConverter<CopyConverter<T>, T, T>
{
public:
    Kernels::Copy<T> rule() const { return {}; }
};

// Widening type change y = D(x): integers extend, int to float rounds in the
// current rounding mode.
template <class S, class D>
class PureTypeConverter final : public RuleConverter<PureTypeConverter<S, D>, S, D>
{
public:
    Kernels::Widen<S, D> rule() const { return {}; }
};

// Saturating narrowing: the source becomes an int (floats rounded in the
// current mode, NaN, infinities and values beyond the int range giving
// -2147483648), which then saturates to the range of D.
template <class S, class D>
class BasicDownScaleConverter final : public RuleConverter<BasicDownScaleConverter<S, D>, S, D>
{
public:
    Kernels::Narrow<S, D> rule() const { return {}; }
};

// Scaled conversion to float: y = float(s * x + o) computed in double, with
// s and o the scale and offset rounded to float.
template <class T>
class FloatConverter final : public ScaledRuleConverter<FloatConverter<T>, T, float>
{
public:
    using ScaledRuleConverter<FloatConverter<T>, T, float>::ScaledRuleConverter;

    Kernels::ScaleToFloat<T> rule() const { return Kernels::ScaleToFloat<T>(this->affine()); }
};

// Scaled narrowing: the float value of the scaled conversion to float,
// rounded to an int as the saturating narrowing does, saturated to D.
template <class S, class D>
class DownScaleConverter final : public ScaledRuleConverter<DownScaleConverter<S, D>, S, D>
{
public:
    using ScaledRuleConverter<DownScaleConverter<S, D>, S, D>::ScaledRuleConverter;

    Kernels::ScaleNarrow<S, D> rule() const { return Kernels::ScaleNarrow<S, D>(this->affine()); }
};

// Copies 1-bit samples packed eight to a byte.
class Int1CopyConverter final : public RuleConverter<Int1CopyConverter, Int1, Int1>
{
public:
    Kernels::CopyBits rule() const { return {}; }
};

}

#endif
