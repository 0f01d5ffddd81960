// A view header that reaches a converter and an internal header.
#include "zel/converters/internal/kernel.h"
#include "zel/foundation/base.h"
