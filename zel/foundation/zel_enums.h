#ifndef ZEL_FOUNDATION_ZEL_ENUMS_H
#define ZEL_FOUNDATION_ZEL_ENUMS_H

#include "zel/export.h"

namespace Kova::Tirsel::Zel {

class ZEL_API ZelEnums
{
public:
    // What the holder of a buffer may do with it. The underlying type is
    // fixed so that any int value is a valid (if meaningless) Access; the
    // predicates answer false for values outside the enumerators.
    enum Access : int
    {
        ACCESS_NONE = 0,
        ACCESS_READ = 1,
        ACCESS_READ_WRITE = 2,
        ACCESS_WRITE = 3,
        ACCESS_POPULATE = 4
    };

    // read, read-write
    static bool isReadAccess(Access access);
    // read-write, write
    static bool isWriteAccess(Access access);
    // populate
    static bool isPopulateAccess(Access access);
};

}

#endif
