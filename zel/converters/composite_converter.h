#ifndef ZEL_CONVERTERS_COMPOSITE_CONVERTER_H
#define ZEL_CONVERTERS_COMPOSITE_CONVERTER_H

#include <boost/shared_ptr.hpp>

#include "zel/export.h"
#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel::Converters {

// Joins two converters into one.
class ZEL_API CompositeConverter
{
public:
    // A converter that converts every element with conv1 (S to M), then with
    // conv2 (M to D), through intermediate values of type M. When inv_conv2
    // (D to M) is given, it first fills the intermediate values from the
    // destination, so that elements conv1 leaves unwritten keep the
    // destination's value converted there and back.
    //
    // Throws std::invalid_argument when conv1 or conv2 is empty or the types
    // do not chain, and the std::runtime_error of TypeRegister when M is not
    // registered.
    static boost::shared_ptr<const IValueConverter>
    getCompositeConverter(const boost::shared_ptr<const IValueConverter>& conv1,
                          const boost::shared_ptr<const IValueConverter>& conv2,
                          const boost::shared_ptr<const IValueConverter>& inv_conv2);

    class ChainedConverter;
};

}

#endif
