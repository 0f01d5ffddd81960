#ifndef ZEL_CONVERTERS_INTERNAL_RULE_CONVERTER_H
#define ZEL_CONVERTERS_INTERNAL_RULE_CONVERTER_H

// The base of the converter families that apply one element rule: the
// three operations forward to the conversion loops with the rule the family
// makes (Family::rule(), called once per operation). The loops of every rule
// must be declared before the calls below, which are looked up here.

#include <typeinfo>

#include "zel/converters/internal/bit_loops.h"
#include "zel/converters/internal/conversion_loops.h"
#include "zel/foundation/i_value_converter.h"
#include "zel/foundation/scale_offset.h"

namespace Kova::Tirsel::Zel::Converters::Internal {

template <class Family, class S, class D>
class RuleConverter : public IValueConverter
{
public:
    const std::type_info& sourceType() const final { return typeid(S); }
    const std::type_info& targetType() const final { return typeid(D); }

    void convertValue(const void* src, void* dst) const final { Kernels::single<S, D>(rule(), src, dst); }

    void convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride,
                        int count) const final
    {
        Kernels::strided<S, D>(rule(), src, srcIndex, srcStride, dst, dstIndex, dstStride, count);
    }

    void convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex, int count) const final
    {
        Kernels::contiguous<S, D>(rule(), src, srcIndex, dst, dstIndex, count);
    }

private:
    auto rule() const { return static_cast<const Family&>(*this).rule(); }
};

// The scaled families keep the ScaleOffset they are built with; their rule
// takes its scale and offset rounded to float, once per operation.
template <class Family, class S, class D>
class ScaledRuleConverter : public RuleConverter<Family, S, D>
{
public:
    explicit ScaledRuleConverter(const ScaleOffset& so) : so_(so) {}

protected:
    Kernels::Affine affine() const { return Kernels::Affine(so_); }

private:
    ScaleOffset so_;
};

}

#endif
