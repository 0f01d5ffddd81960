#ifndef ZEL_CONVERTERS_INTERNAL_COPY_CONVERTER_TABLE_H
#define ZEL_CONVERTERS_INTERNAL_COPY_CONVERTER_TABLE_H

#include "zel/foundation/i_value_converter.h"

#include <boost/shared_ptr.hpp>

namespace Kova::Tirsel::Zel::Converters::Internal {

// The entry of ValueConverterFactory::copy_converters_ for a size in bits:
// the copy converter of that size (1, 8, 16, 32 and 64 bits), empty for
// every other size.
boost::shared_ptr<const IValueConverter> makeCopyConverter(int bits);

}

#endif
