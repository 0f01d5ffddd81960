/*
 * Each Lock enters the platform's recursive mutex when built and leaves it once when destroyed, so
 * nested scopes keep the two balanced.
 */
#include "zel/foundation/threading/lightweight_mutex.h"

namespace Kova::Tirsel::Zel {

LightweightMutex::LightweightMutex() = default;

LightweightMutex::~LightweightMutex() = default;

LightweightMutex::Lock::Lock(LightweightMutex& mutex) : mutex_(&mutex)
{
    mutex_->recursiveMutex_.enter();
}

LightweightMutex::Lock::~Lock()
{
    mutex_->recursiveMutex_.leave();
}

}
