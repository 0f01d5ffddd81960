/*
 * Checks the scoped lock's error cases, its release at scope end and the exclusion of other
 * threads; a lock wrongly kept would mostly show as a test that hangs.
 */
#include "zel/foundation/threading/mutex.h"

#include <gtest/gtest.h>

#include <boost/thread/exceptions.hpp>

#include <atomic>
#include <chrono>
#include <thread>

using Kova::Tirsel::Zel::Threading::Mutex;

TEST(Mutex, LockStateErrorsLeaveTheLockAsItWas)
{
    Mutex mutex;
    Mutex::Lock lock(mutex);
    // Must throw before the mutex is reached, because this thread already holds it and the mutex
    // is not recursive.
    EXPECT_THROW(lock.lock(), boost::lock_error);
    lock.unlock();
    EXPECT_THROW(lock.unlock(), boost::lock_error);
    lock.lock();
    lock.unlock();
    // Released, so the destructor must not unlock again, and the mutex is
    // free for the next lock.
}

TEST(Mutex, ScopeEndReleasesAHeldLock)
{
    Mutex mutex;
    {
        Mutex::Lock lock(mutex);
    }
    // Can be taken only if the scope above has released the mutex.
    Mutex::Lock again(mutex);
    again.unlock();
    {
        Mutex::Lock released(mutex);
        released.unlock();
    }
    Mutex::Lock last(mutex);
}

TEST(Mutex, ExcludesOtherThreadsWhileHeld)
{
    Mutex mutex;
    std::atomic<bool> entered(false);
    Mutex::Lock lock(mutex);
    std::thread other([&] {
        Mutex::Lock inner(mutex);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(entered);
    // Has to come before the join, since the other thread cannot finish until it gets the mutex.
    lock.unlock();
    other.join();
    EXPECT_TRUE(entered);
}
