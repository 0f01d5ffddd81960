#ifndef ZEL_CONVERTERS_PURE_TYPE_CONVERTER_H
#define ZEL_CONVERTERS_PURE_TYPE_CONVERTER_H

// Widening type change y = D(x): integers extend, int to float rounds in the
// current rounding mode.

#include <typeinfo>

#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel::Converters {

template <class S, class D>
class PureTypeConverter : public IValueConverter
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
