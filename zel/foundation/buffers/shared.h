#ifndef ZEL_FOUNDATION_BUFFERS_SHARED_H
#define ZEL_FOUNDATION_BUFFERS_SHARED_H

#include "zel/export.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>

namespace Kova::Tirsel::Zel {

class Shared;
void intrusive_ptr_add_ref(const Shared* p) noexcept;
void intrusive_ptr_release(const Shared* p) noexcept;

// Base of objects whose lifetime is governed by an intrusive, atomic use count
// and that are handed around as boost::intrusive_ptr. A new object is owned by
// nobody (use count 0, weak count 1); the first intrusive_ptr that adopts it
// takes the first use reference. When the last use reference goes, dispose()
// runs and the weak reference that the object holds on itself is dropped,
// which destroys it.
class ZEL_API Shared
{
public:
    virtual ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    // True when exactly one owning pointer exists.
    bool isUniqueRef() const;

protected:
    Shared();

    // The number of owning pointers.
    int getReferenceCount() const;

    // A new owning pointer to an object that is already owned. Throws
    // boost::bad_weak_ptr (and leaves the object untouched) when nobody owns
    // it; a null p gives an empty pointer.
    static boost::intrusive_ptr<Shared> createFromPointer(Shared* p);
    // The same, but an unowned object gives an empty pointer.
    static boost::intrusive_ptr<Shared> tryCreateFromPointer(Shared* p);

private:
    friend void intrusive_ptr_add_ref(const Shared* p) noexcept;
    friend void intrusive_ptr_release(const Shared* p) noexcept;

    // Called once when the last owning pointer goes, before destruction.
    virtual void dispose();
    // Ends the object's life once its weak count reaches 0.
    virtual void destroy();

    void releaseLastUse() const noexcept;

    mutable std::atomic<int> useCount_;
    mutable std::atomic<int> weakCount_;
};

inline void intrusive_ptr_add_ref(const Shared* p) noexcept
{
    p->useCount_.fetch_add(1, std::memory_order_relaxed);
}

inline void intrusive_ptr_release(const Shared* p) noexcept
{
    // Release publishes this owner's writes; the thread that drops the last
    // reference acquires all of them before it disposes of the object.
    if (p->useCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) p->releaseLastUse();
}

}

#endif
