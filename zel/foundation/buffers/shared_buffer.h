#ifndef ZEL_FOUNDATION_BUFFERS_SHARED_BUFFER_H
#define ZEL_FOUNDATION_BUFFERS_SHARED_BUFFER_H

#include "zel/export.h"
#include "zel/foundation/buffers/shared.h"
#include "zel/foundation/threading/lightweight_mutex.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_array.hpp>

#include <atomic>

namespace Kova::Tirsel::Zel {

// A cheap copyable handle on a block of bytes owned by a SharedBuffer::Owner.
// Copies share the owner; a null owner is a null buffer. One handle is used by
// one thread at a time; threads share bytes through handles of their own.
class ZEL_API SharedBuffer
{
public:
    class Owner;
    class BasicArrayOwner;
    class ExternalPointerOwner;

    // A null buffer.
    SharedBuffer();
    SharedBuffer(boost::intrusive_ptr<Owner> owner);

    bool isNull() const;
    // The owner exists and its bytes must not be written.
    bool isReadOnly() const;
    // The owner's byte size; 0 for a null buffer.
    unsigned getBufferByteSize() const;
    // False only for external memory, whose owner cannot share its bytes.
    bool isShareable() const;
    boost::intrusive_ptr<const Owner> getOwner() const;

    // The bytes if they exist, without allocating; null for a null buffer or
    // storage not allocated yet. A non-null byteSize receives the byte size,
    // or 0 when no bytes are returned.
    void* getBufferNoAlloc(unsigned* byteSize = nullptr) const;

    // Bytes for at least size bytes. When the owner holds enough, its bytes
    // (allocated now only if allocate is true). Otherwise null when
    // replaceIfTooSmall is false; when it is true, this handle switches to
    // fresh lazy storage of size bytes (other handles keep the old owner) and
    // returns it the same way.
    void* getBuffer(unsigned size, bool allocate, bool replaceIfTooSmall);

    // A buffer over memory that stays the caller's and is never freed here.
    static SharedBuffer createFromExternal(void* p, unsigned size, bool writable);

private:
    boost::intrusive_ptr<Owner> owner_;
};

// The owner of the bytes behind one or more SharedBuffer handles.
class ZEL_API SharedBuffer::Owner : public Shared
{
public:
    ~Owner() override;

    virtual bool isWritable() const = 0;
    // The number of usable bytes.
    virtual unsigned getByteSize() const = 0;
    // The start of the bytes; with allocate false, an owner that has not
    // allocated yet returns null.
    virtual void* getBuffer(bool allocate) const = 0;
    // A new owner on the same bytes, or null when they cannot be shared.
    virtual boost::intrusive_ptr<Owner> shareStorage() const = 0;

    const void* getBufferRO() const { return getBuffer(false); }

protected:
    Owner() = default;
};

// Bytes allocated by the library on first demand (getBuffer with allocate
// true), uninitialised, and freed with the last owner that shares them.
class ZEL_API SharedBuffer::BasicArrayOwner : public SharedBuffer::Owner
{
public:
    // Announces size bytes; nothing is allocated yet.
    explicit BasicArrayOwner(unsigned size);
    // A deep copy: the same byte size, and a copy of the bytes when the other
    // owner has them already.
    explicit BasicArrayOwner(const Owner& other);
    BasicArrayOwner(const BasicArrayOwner& other);

    bool isWritable() const override;
    unsigned getByteSize() const override;
    // Throws Exceptions::MemoryException when the allocation fails; the owner
    // then stays unallocated.
    void* getBuffer(bool allocate) const override;
    // Shares the bytes if they exist; an unallocated owner gives an owner that
    // will allocate bytes of its own.
    boost::intrusive_ptr<Owner> shareStorage() const override;

private:
    BasicArrayOwner(const boost::shared_array<char>& storage, unsigned size);

    char* allocate() const;

    mutable LightweightMutex lock_;
    // Set once, under lock_.
    mutable boost::shared_array<char> storage_;
    // storage_.get(), published with release once storage_ is set, so that
    // readers outside the lock see either null or complete storage.
    mutable std::atomic<char*> data_;
    const unsigned size_;
};

// Memory that stays the caller's: never allocated, copied or freed here.
class ZEL_API SharedBuffer::ExternalPointerOwner : public SharedBuffer::Owner
{
public:
    ExternalPointerOwner(void* pointer, unsigned size, bool writable);

    bool isWritable() const override;
    unsigned getByteSize() const override;
    // The pointer, whatever allocate says.
    void* getBuffer(bool allocate) const override;
    // Null: external memory cannot be shared.
    boost::intrusive_ptr<Owner> shareStorage() const override;

private:
    void* const pointer_;
    const unsigned size_;
    const bool writable_;
};

}

#endif
