#ifndef ZEL_CONVERTERS_FLOAT_CONVERTER_H
#define ZEL_CONVERTERS_FLOAT_CONVERTER_H

// Scaled conversion to float: y = float(s * x + o) computed in double, with
// s and o the scale and offset rounded to float.

#include <typeinfo>

#include "zel/foundation/i_value_converter.h"
#include "zel/foundation/scale_offset.h"

namespace Kova::Tirsel::Zel::Converters {

template <class T>
class FloatConverter : public IValueConverter
{
public:
    explicit FloatConverter(const ScaleOffset& so) : so_(so) {}

    const std::type_info& sourceType() const override;
    const std::type_info& targetType() const override;
    void convertValue(const void* src, void* dst) const override;
    void convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride,
                        int count) const override;
    void convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex, int count) const override;

private:
    ScaleOffset so_;
};

}  // namespace Kova::Tirsel::Zel::Converters

#endif
