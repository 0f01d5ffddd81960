#ifndef ZEL_CONVERTERS_BASIC_DOWN_SCALE_CONVERTER_H
#define ZEL_CONVERTERS_BASIC_DOWN_SCALE_CONVERTER_H

// Saturating narrowing: the source becomes an int (floats rounded in the
// current mode, NaN, infinities and values beyond the int range giving
// -2147483648), which then saturates to the range of D.

#include <typeinfo>

#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel::Converters {

template <class S, class D>
class BasicDownScaleConverter : public IValueConverter
{
public:
    const std::type_info& sourceType() const override;
    const std::type_info& targetType() const override;
    void convertValue(const void* src, void* dst) const override;
    void convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride,
                        int count) const override;
    void convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex, int count) const override;
};

}  // namespace Kova::Tirsel::Zel::Converters

#endif
