#ifndef ZEL_PLATFORM_MONOTONIC_CLOCK_H
#define ZEL_PLATFORM_MONOTONIC_CLOCK_H

#include <cstdint>
#include <ctime>

namespace Kova::Tirsel::Zel::Platform {

// The high-resolution counter of the timers: a monotonic clock that never
// steps back, read in ticks of one nanosecond.
constexpr std::int64_t monotonicTicksPerSecond = 1000000000;

inline std::int64_t monotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * monotonicTicksPerSecond + now.tv_nsec;
}

}

#endif
