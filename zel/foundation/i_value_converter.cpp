#include "zel/foundation/i_value_converter.h"

namespace Kova::Tirsel::Zel {

// Defined here so that the interface's type information and virtual table
// live in the library, shared by the library and its hosts.
IValueConverter::~IValueConverter() = default;

}
