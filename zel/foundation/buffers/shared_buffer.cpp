/*
 * Implements a copyable buffer handle and the two kinds of owner behind it. The handle forwards to
 * its owner and changes owner only in getBuffer, when asked to replace one that is missing or too
 * small. BasicArrayOwner allocates on first demand and publishes the pointer atomically, so later
 * calls skip the lock; ExternalPointerOwner just returns the pointer it was given.
 */
#include "zel/foundation/buffers/shared_buffer.h"

#include "zel/foundation/exceptions/memory_exception.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Kova::Tirsel::Zel {

SharedBuffer::SharedBuffer() = default;

SharedBuffer::SharedBuffer(boost::intrusive_ptr<Owner> owner) : owner_(std::move(owner)) {}

bool SharedBuffer::isNull() const
{
    return !owner_;
}

bool SharedBuffer::isReadOnly() const
{
    return owner_ && !owner_->isWritable();
}

unsigned SharedBuffer::getBufferByteSize() const
{
    return owner_ ? owner_->getByteSize() : 0;
}

bool SharedBuffer::isShareable() const
{
    // The cast of a null owner is null as well, so a null handle counts as shareable.
    return dynamic_cast<const ExternalPointerOwner*>(owner_.get()) == nullptr;
}

boost::intrusive_ptr<const SharedBuffer::Owner> SharedBuffer::getOwner() const
{
    return owner_;
}

void* SharedBuffer::getBufferNoAlloc(unsigned* byteSize) const
{
    void* p = owner_ ? owner_->getBuffer(false) : nullptr;
    // The size follows the bytes, not the owner: a lazy owner of 64 bytes reports 0 here until it
    // has allocated.
    if (byteSize != nullptr) *byteSize = p != nullptr ? owner_->getByteSize() : 0;
    return p;
}

void* SharedBuffer::getBuffer(unsigned size, bool allocate, bool replaceIfTooSmall)
{
    // The test uses the announced size, so an owner that is large enough but unallocated is kept,
    // and may still return null when allocate is false.
    if (owner_ && size <= owner_->getByteSize()) return owner_->getBuffer(allocate);
    if (!replaceIfTooSmall) return nullptr;
    // Only this handle moves to the new storage; the old bytes are not copied
    // and stay alive for every other handle that shares them.
    owner_ = new BasicArrayOwner(size);
    return owner_->getBuffer(allocate);
}

SharedBuffer SharedBuffer::createFromExternal(void* p, unsigned size, bool writable)
{
    return SharedBuffer(new ExternalPointerOwner(p, size, writable));
}

SharedBuffer::Owner::~Owner() = default;

SharedBuffer::BasicArrayOwner::BasicArrayOwner(unsigned size) : data_(nullptr), size_(size) {}

SharedBuffer::BasicArrayOwner::BasicArrayOwner(const Owner& other) : data_(nullptr), size_(other.getByteSize())
{
    const void* source = other.getBufferRO();
    // Without source bytes the copy stays lazy and only takes over the size.
    if (source != nullptr) std::memcpy(getBuffer(true), source, size_);
}

// The cast selects the deep-copy constructor above; without it this constructor would delegate to
// itself. It has to be written out because the atomic member makes an implicit copy constructor
// unavailable.
SharedBuffer::BasicArrayOwner::BasicArrayOwner(const BasicArrayOwner& other)
    : BasicArrayOwner(static_cast<const Owner&>(other))
{
}

SharedBuffer::BasicArrayOwner::BasicArrayOwner(const boost::shared_array<char>& storage, unsigned size)
    : storage_(storage),
      data_(storage.get()),
      size_(size)
{
}

bool SharedBuffer::BasicArrayOwner::isWritable() const
{
    return true;
}

unsigned SharedBuffer::BasicArrayOwner::getByteSize() const
{
    return size_;
}

void* SharedBuffer::BasicArrayOwner::getBuffer(bool allocate) const
{
    // Acquire pairs with the release store in allocate, so a non-null pointer can be used without
    // taking the lock.
    char* p = data_.load(std::memory_order_acquire);
    if (p == nullptr && allocate) p = this->allocate();
    return p;
}

char* SharedBuffer::BasicArrayOwner::allocate() const
{
    LightweightMutex::Lock lock(lock_);
    // Another thread may have allocated between our test and the lock.
    char* p = data_.load(std::memory_order_relaxed);
    if (p != nullptr) return p;
    // A size of 0 still gets one byte, so that the storage is never null.
    const unsigned n = std::max(size_, 1u);
    try {
        // If new throws, storage_ and data_ are still empty, so a later call can try again.
        storage_.reset(new char[n]);
    } catch (const std::bad_alloc& e) {
        throw Exceptions::MemoryException(e, "SharedBuffer", n);
    }
    p = storage_.get();
    data_.store(p, std::memory_order_release);
    return p;
}

boost::intrusive_ptr<SharedBuffer::Owner> SharedBuffer::BasicArrayOwner::shareStorage() const
{
    boost::shared_array<char> storage;
    {
        // allocate may be setting storage_ on another thread, and a shared_array must not be
        // copied while it is being written. An empty copy makes the new owner lazy.
        LightweightMutex::Lock lock(lock_);
        storage = storage_;
    }
    return new BasicArrayOwner(storage, size_);
}

SharedBuffer::ExternalPointerOwner::ExternalPointerOwner(void* pointer, unsigned size, bool writable)
    : pointer_(pointer),
      size_(size),
      writable_(writable)
{
}

bool SharedBuffer::ExternalPointerOwner::isWritable() const
{
    return writable_;
}

unsigned SharedBuffer::ExternalPointerOwner::getByteSize() const
{
    return size_;
}

void* SharedBuffer::ExternalPointerOwner::getBuffer(bool) const
{
    return pointer_;
}

boost::intrusive_ptr<SharedBuffer::Owner> SharedBuffer::ExternalPointerOwner::shareStorage() const
{
    return boost::intrusive_ptr<Owner>();
}

}
