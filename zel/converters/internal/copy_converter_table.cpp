/*
 * Picks a copy converter by element width alone and returns a new object on each call.
 */
#include "zel/converters/internal/copy_converter_table.h"

#include "zel/converters/internal/converter_families.h"

namespace Kova::Tirsel::Zel::Converters::Internal {

boost::shared_ptr<const IValueConverter> makeCopyConverter(int bits)
{
    using ConverterPtr = boost::shared_ptr<const IValueConverter>;
    switch (bits) {
    case 1: return ConverterPtr(new Int1CopyConverter());
    case 8: return ConverterPtr(new CopyConverter<char>());
    case 16: return ConverterPtr(new CopyConverter<short>());
    // The type only sets the width: float serves other 32-bit types too, since its rule copies
    // whole runs with memcpy.
    case 32: return ConverterPtr(new CopyConverter<float>());
    case 64: return ConverterPtr(new CopyConverter<double>());
    default: return ConverterPtr();
    }
}

}
