#ifndef ZEL_CONVERTERS_DOWN_SCALE_CONVERTER_H
#define ZEL_CONVERTERS_DOWN_SCALE_CONVERTER_H

// Scaled narrowing: the float value of the scaled conversion to float,
// rounded to an int as the saturating narrowing does, saturated to D.

#include <typeinfo>

#include "zel/foundation/i_value_converter.h"
#include "zel/foundation/scale_offset.h"

namespace Kova::Tirsel::Zel::Converters {

template <class S, class D>
class DownScaleConverter : public IValueConverter
{
public:
    explicit DownScaleConverter(const ScaleOffset& so) : so_(so) {}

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
