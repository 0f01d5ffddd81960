#ifndef ZEL_FOUNDATION_GEOMETRY_INT1_H
#define ZEL_FOUNDATION_GEOMETRY_INT1_H

namespace Kova::Tirsel::Zel {

// Type identity of 1-bit samples; it carries no value of its own.
struct Int1
{};

}

#endif
