#ifndef ZEL_FOUNDATION_I_VALUE_CONVERTER_H
#define ZEL_FOUNDATION_I_VALUE_CONVERTER_H

#include "zel/export.h"

#include <typeinfo>

namespace Kova::Tirsel::Zel {

// Converts sample values of one type into another.
//
// Indices, strides and counts are in elements of the respective sample type,
// never in bytes; src and dst point at element 0. For the 1-bit type Int1 an
// element is one bit: element i is bit i % 8 (least significant first) of
// byte i / 8, and a converter writes only the bits it converts. Strides are
// signed and may be 0 (a source stride of 0 repeats one value). Source and
// destination must not overlap.
//
// Converters are held as boost::shared_ptr<IValueConverter const>; an empty
// pointer means that no conversion is needed, and callers then copy instead
// of calling through it.
class ZEL_API IValueConverter
{
public:
    IValueConverter() = default;
    virtual ~IValueConverter();

    virtual const std::type_info& sourceType() const = 0;
    virtual const std::type_info& targetType() const = 0;

    // Converts the one sample at src into the one sample at dst.
    virtual void convertValue(const void* src, void* dst) const = 0;

    // For i = 0 to count - 1: source element srcIndex + i * srcStride goes to
    // destination element dstIndex + i * dstStride.
    virtual void convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride,
                                int count) const = 0;

    // convertStrided with both strides 1.
    virtual void convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex, int count) const = 0;

protected:
    IValueConverter(const IValueConverter&) = default;
    IValueConverter& operator=(const IValueConverter&) = default;
};

}

#endif
