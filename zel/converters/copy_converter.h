#ifndef ZEL_CONVERTERS_COPY_CONVERTER_H
#define ZEL_CONVERTERS_COPY_CONVERTER_H

// Copies samples of T bit for bit (NaN payloads included). The copy table
// serves every type of the same size with one of these.

#include <typeinfo>

#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel::Converters {

template <class T>
class CopyConverter : public IValueConverter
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
