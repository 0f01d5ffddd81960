/*
 * Wraps a Boost mutex and lets Lock track in locked_ whether it holds it, so that misuse throws
 * before the mutex is touched.
 */
#include "zel/foundation/threading/mutex.h"

#include <boost/thread/exceptions.hpp>

namespace Kova::Tirsel::Zel::Threading {

Mutex::Mutex() = default;

Mutex::~Mutex() = default;

void Mutex::do_lock()
{
    mutex_.lock();
}

void Mutex::do_unlock()
{
    mutex_.unlock();
}

void Mutex::do_lock(cv_state&)
{
    mutex_.lock();
}

void Mutex::do_unlock(cv_state&)
{
    mutex_.unlock();
}

Mutex::Lock::Lock(Mutex& mutex) : mutex_(mutex), locked_(false)
{
    lock();
}

Mutex::Lock::~Lock()
{
    if (locked_) mutex_.do_unlock();
}

void Mutex::Lock::lock()
{
    if (locked_) throw boost::lock_error();
    mutex_.do_lock();
    // Set only after do_lock has returned: if that throws, the flag stays false and the destructor
    // releases nothing.
    locked_ = true;
}

void Mutex::Lock::unlock()
{
    if (!locked_) throw boost::lock_error();
    mutex_.do_unlock();
    locked_ = false;
}

}
