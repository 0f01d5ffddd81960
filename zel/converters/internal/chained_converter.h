#ifndef ZEL_CONVERTERS_INTERNAL_CHAINED_CONVERTER_H
#define ZEL_CONVERTERS_INTERNAL_CHAINED_CONVERTER_H

#include <boost/shared_ptr.hpp>

#include "zel/converters/composite_converter.h"
#include "zel/export.h"

namespace Kova::Tirsel::Zel::Converters {

// conv1, then conv2, in passes of at most passSize elements through
// intermediate values of conv1's target type.
//
// The intermediate values live in scratch space of each call (on the stack
// for element types up to 64 bits), never in the object, so one chained
// converter may serve several threads at once, as the converters it chains
// may.
//
// Nested in an exported class, it would be exported too; it stays internal
// and is reached only through IValueConverter.
class ZEL_HIDDEN CompositeConverter::ChainedConverter : public IValueConverter
{
public:
    static constexpr int passSize = 1024;

    ChainedConverter(const boost::shared_ptr<const IValueConverter>& conv1,
                     const boost::shared_ptr<const IValueConverter>& conv2,
                     const boost::shared_ptr<const IValueConverter>& inv_conv2);

    const std::type_info& sourceType() const override;
    const std::type_info& targetType() const override;
    void convertValue(const void* src, void* dst) const override;
    void convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride,
                        int count) const override;
    void convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex, int count) const override;

private:
    boost::shared_ptr<const IValueConverter> conv1;
    boost::shared_ptr<const IValueConverter> conv2;
    boost::shared_ptr<const IValueConverter> inv_conv2;
    int tempElementBits; // size of one intermediate element
    int sourceBits;      // sizes of the outer elements, 0 when not registered
    int targetBits;
};

}

#endif
