#ifndef ZEL_BULKVIEW_FILTERS_INTERNAL_HANDLE_OFFSETS_H
#define ZEL_BULKVIEW_FILTERS_INTERNAL_HANDLE_OFFSETS_H

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkView::Filters::Internal {

// Whether an offset or stride computed in 64 bits fits the signed 32-bit
// fields of a buffer handle.
inline bool fitsHandle(std::int64_t v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// v as a field of a buffer handle; a value beyond the 32-bit range throws
// std::out_of_range with message, since a wrapped offset or stride would
// point outside the buffer.
inline int toHandleField(std::int64_t v, const char* message)
{
    if (!fitsHandle(v)) throw std::out_of_range(message);
    return static_cast<int>(v);
}

}

#endif
