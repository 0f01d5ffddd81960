#ifndef ZEL_ZEL_H
#define ZEL_ZEL_H

// Umbrella header: every public header of the library.

#include "zel/export.h"

#include "zel/foundation/exceptions/cloneable_exception.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"
#include "zel/foundation/exceptions/cloned_exception.h"
#include "zel/foundation/exceptions/memory_exception.h"
#include "zel/foundation/exceptions/nested_exception.h"
#include "zel/foundation/exceptions/simple_exception.h"

#endif
