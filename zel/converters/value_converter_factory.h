#ifndef ZEL_CONVERTERS_VALUE_CONVERTER_FACTORY_H
#define ZEL_CONVERTERS_VALUE_CONVERTER_FACTORY_H

#include <boost/shared_ptr.hpp>
#include <typeinfo>

#include "zel/export.h"
#include "zel/foundation/i_value_converter.h"
#include "zel/foundation/scale_offset.h"

namespace Kova::Tirsel::Zel::Converters {

// Chooses or builds the converter for a source type, a target type and a
// scale and offset. An empty result means that no conversion is needed.
// Every call builds a new converter, except the copy converters, which are
// shared (one per value size in bits).
//
// The supported sample types are unsigned char, char (signed), unsigned
// short, short, int and float; double, Int1 and any other type only convert
// to themselves. Missing conversions throw Exceptions::NotImplementedException.
class ZEL_API ValueConverterFactory
{
public:
    // The plain type change from source to target; empty when they are equal.
    static boost::shared_ptr<const IValueConverter> getTypeConverter(const std::type_info& source,
                                                                     const std::type_info& target);

    // The conversion y = so(x) from source to target. An identity so (within
    // the tolerance of ScaleOffset equality) gives the plain type change, or,
    // for equal types, the copy converter of their size when forceConverter
    // is set and an empty pointer otherwise.
    static boost::shared_ptr<const IValueConverter> getTypeConverter(const std::type_info& source,
                                                                     const std::type_info& target,
                                                                     const ScaleOffset& so, bool forceConverter);

    // A converter from source through conv: the conversion from source to
    // conv's source type chained before conv, or conv itself when none is
    // needed. Throws std::invalid_argument for an empty conv.
    static boost::shared_ptr<const IValueConverter>
    prependTypeConverter(const std::type_info& source, const ScaleOffset& so,
                         const boost::shared_ptr<const IValueConverter>& conv);
    static boost::shared_ptr<const IValueConverter>
    prependTypeConverter(const std::type_info& source, const boost::shared_ptr<const IValueConverter>& conv);

    // A converter through conv on to target: conv chained before the
    // conversion from conv's target type to target, or conv itself when none
    // is needed. withInverse adds the inverse conversion, which pre-loads the
    // intermediate values from the destination. Throws std::invalid_argument
    // for an empty conv.
    static boost::shared_ptr<const IValueConverter>
    appendTypeConverter(const boost::shared_ptr<const IValueConverter>& conv, bool withInverse,
                        const std::type_info& target, const ScaleOffset& so);
    static boost::shared_ptr<const IValueConverter>
    appendTypeConverter(const boost::shared_ptr<const IValueConverter>& conv, bool withInverse,
                        const std::type_info& target);

    // The shared bit-exact copy converter for values of the given size: 1, 8,
    // 16, 32 or 64 bits. Its source and target types are those of the class
    // serving the size (Int1, char, short, float, double).
    static boost::shared_ptr<const IValueConverter> getCopyConverter(int bits);

    // The same converter by reference, valid until the library is unloaded.
    static const IValueConverter& getCopyConverterRef(int bits);

private:
    [[noreturn]] static boost::shared_ptr<const IValueConverter> makeCopyConverter(int bits);

    // Indexed by value size in bits.
    static boost::shared_ptr<const IValueConverter> copy_converters_[65];
};

}

#endif
