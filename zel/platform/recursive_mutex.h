#ifndef ZEL_PLATFORM_RECURSIVE_MUTEX_H
#define ZEL_PLATFORM_RECURSIVE_MUTEX_H

#include <mutex>

namespace Kova::Tirsel::Zel::Platform {

// Process-local mutex that the thread holding it may enter again; it must be
// left as often as it was entered. This is the lock behind LightweightMutex.
class RecursiveMutex
{
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // Blocks until the calling thread holds the mutex.
    void enter() { mutex_.lock(); }
    // Undoes one enter() of the calling thread.
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

}

#endif
