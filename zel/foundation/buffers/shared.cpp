/*
 * Implements the counting and teardown behind intrusive owning pointers. The release that takes
 * the use count to 0 enters releaseLastUse, which runs dispose and then gives up the object's weak
 * reference; destroy follows when that was the last one. Raw pointers become owning ones again
 * only through a compare-and-swap that refuses a count of 0.
 */
#include "zel/foundation/buffers/shared.h"

#include <boost/smart_ptr/bad_weak_ptr.hpp>

namespace Kova::Tirsel::Zel {

Shared::Shared() : useCount_(0), weakCount_(1) {}

Shared::~Shared() = default;

bool Shared::isUniqueRef() const
{
    return useCount_.load(std::memory_order_acquire) == 1;
}

int Shared::getReferenceCount() const
{
    return useCount_.load(std::memory_order_acquire);
}

boost::intrusive_ptr<Shared> Shared::tryCreateFromPointer(Shared* p)
{
    if (p == nullptr) return boost::intrusive_ptr<Shared>();
    // Raise the count only while it is not 0: an object whose last owner has
    // gone (or that nobody has adopted yet) must not be revived.
    int count = p->useCount_.load(std::memory_order_relaxed);
    do {
        if (count == 0) return boost::intrusive_ptr<Shared>();
    } while (
        !p->useCount_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    // The loop has already taken the reference, so the pointer must not add another; a second one
    // would keep the object alive forever.
    return boost::intrusive_ptr<Shared>(p, false);
}

boost::intrusive_ptr<Shared> Shared::createFromPointer(Shared* p)
{
    boost::intrusive_ptr<Shared> result = tryCreateFromPointer(p);
    if (p != nullptr && !result) throw boost::bad_weak_ptr();
    return result;
}

void Shared::dispose() {}

void Shared::destroy()
{
    delete this;
}

void Shared::releaseLastUse() const noexcept
{
    Shared* self = const_cast<Shared*>(this);
    // dispose comes first, because dropping the weak reference may delete the object.
    self->dispose();
    if (weakCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) self->destroy();
}

}
