/*
 * Joins converters into one ChainedConverter, returned as a plain IValueConverter so that callers
 * need not know the internal class; the three pointers are passed on in the order given.
 */
#include "zel/converters/composite_converter.h"

#include "zel/converters/internal/chained_converter.h"

namespace Kova::Tirsel::Zel::Converters {

boost::shared_ptr<const IValueConverter>
CompositeConverter::getCompositeConverter(const boost::shared_ptr<const IValueConverter>& conv1,
                                          const boost::shared_ptr<const IValueConverter>& conv2,
                                          const boost::shared_ptr<const IValueConverter>& inv_conv2)
{
    return boost::shared_ptr<const IValueConverter>(new ChainedConverter(conv1, conv2, inv_conv2));
}

}
