#ifndef ZEL_FOUNDATION_THREADING_MUTEX_H
#define ZEL_FOUNDATION_THREADING_MUTEX_H

#include "zel/export.h"

#include <boost/noncopyable.hpp>
#include <boost/thread/mutex.hpp>

namespace Kova::Tirsel::Zel::Threading {

// A non-recursive mutex: a thread must not take it twice. It is taken through
// the scoped Mutex::Lock.
class ZEL_API Mutex : private boost::noncopyable
{
public:
    // Scoped lock: locks the mutex on construction and releases it, if still
    // held, on destruction. lock() on a held lock and unlock() on a released
    // one throw boost::lock_error and leave the lock as it was.
    class ZEL_API Lock : private boost::noncopyable
    {
    public:
        explicit Lock(Mutex& mutex);
        ~Lock();

        void lock();
        void unlock();

    private:
        Mutex& mutex_;
        bool locked_;
    };

    Mutex();
    ~Mutex();

private:
    friend class Lock;

    // Token of the state forms, in which a lock hands its state through a
    // wait; this mutex keeps no state beyond its Boost mutex.
    struct cv_state
    {};

    void do_lock();
    void do_unlock();
    void do_lock(cv_state& state);
    void do_unlock(cv_state& state);

    boost::mutex mutex_;
};

}

#endif
