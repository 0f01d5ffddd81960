/*
 * Sorts access values by equality, not by bit tests: they are not flags, as 3 is write without
 * read.
 */
#include "zel/foundation/zel_enums.h"

namespace Kova::Tirsel::Zel {

bool ZelEnums::isReadAccess(Access access)
{
    return access == ACCESS_READ || access == ACCESS_READ_WRITE;
}

bool ZelEnums::isWriteAccess(Access access)
{
    return access == ACCESS_READ_WRITE || access == ACCESS_WRITE;
}

bool ZelEnums::isPopulateAccess(Access access)
{
    return access == ACCESS_POPULATE;
}

}
