#ifndef ZEL_ZEL_H
#define ZEL_ZEL_H

// Umbrella header: every public header of the library.

#include "zel/export.h"

#endif
