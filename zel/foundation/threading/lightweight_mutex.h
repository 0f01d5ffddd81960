#ifndef ZEL_FOUNDATION_THREADING_LIGHTWEIGHT_MUTEX_H
#define ZEL_FOUNDATION_THREADING_LIGHTWEIGHT_MUTEX_H

#include "zel/export.h"
#include "zel/platform/recursive_mutex.h"

namespace Kova::Tirsel::Zel {

// A process-local mutex, taken through the scoped LightweightMutex::Lock. The
// thread that holds it may take it again (every Lock releases its own hold).
class ZEL_API LightweightMutex
{
public:
    LightweightMutex();
    ~LightweightMutex();
    LightweightMutex(const LightweightMutex&) = delete;
    LightweightMutex& operator=(const LightweightMutex&) = delete;

    // Holds the mutex from construction to destruction.
    class ZEL_API Lock
    {
    public:
        explicit Lock(LightweightMutex& mutex);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        LightweightMutex* mutex_;
    };

private:
    Platform::RecursiveMutex recursiveMutex_;
};

}

#endif
