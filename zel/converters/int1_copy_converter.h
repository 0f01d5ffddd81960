#ifndef ZEL_CONVERTERS_INT1_COPY_CONVERTER_H
#define ZEL_CONVERTERS_INT1_COPY_CONVERTER_H

// Copies 1-bit samples packed eight to a byte (sample i is bit i % 8 of byte
// i / 8, least significant first). Indices, strides and counts count bits;
// the other bits of a destination byte keep their values.

#include <typeinfo>

#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel::Converters {

class Int1CopyConverter : public IValueConverter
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
