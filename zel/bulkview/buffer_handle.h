#ifndef ZEL_BULKVIEW_BUFFER_HANDLE_H
#define ZEL_BULKVIEW_BUFFER_HANDLE_H

#include "zel/export.h"
#include "zel/foundation/arrays/array_ref.h"
#include "zel/foundation/buffers/shared.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/foundation/zel_enums.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkView {

template <int N, class T, class Traits> class TypedViewBase;

// The description of one buffer that an accessor handed out: the index box it
// holds with the layout that locates every sample of the box, the buffer
// pointer, the object that owns the buffer, the access granted and a flag
// that says the buffer went stale. A handle filled from an array reference
// also knows the element type of its samples; one filled from a bare
// pointer does not (its element type is that of void).
//
// A handle belongs to one reader thread. Another thread (an accessor's worker)
// may call invalidate, tryThreadSafeReset and isOwnedBy on it while the reader
// works with it; the fields those touch are atomic (stores release, loads
// acquire, which cost nothing extra on x86), so the reader's own accesses
// never race with them.
class ZEL_API BufferHandle
{
public:
    // Index box and layout of a buffer. The sample at index i
    // (begin <= i < end) lies at
    // buffer[bufferOffset + sum over d of (i[d] - begin[d]) * strides[d]].
    struct ArrayInfo
    {
        FixedVector<4, int> begin;
        FixedVector<4, int> end;
        FixedVector<4, int> strides;
        int bufferOffset;
    };

    class Owner;

    BufferHandle();
    BufferHandle(const BufferHandle& other);
    BufferHandle& operator=(const BufferHandle& other);
    ~BufferHandle();

    // Reading (no lock taken). Editing the box or layout in place through
    // info() is for the thread that fills the handle.
    const ArrayInfo& info() const { return info_; }
    ArrayInfo& info() { return info_; }
    void* buffer() const { return buffer_.load(std::memory_order_acquire); }
    const boost::intrusive_ptr<Owner>& owner() const { return owner_; }
    ZelEnums::Access access() const { return access_.load(std::memory_order_relaxed); }
    bool isNull() const { return buffer() == nullptr; }
    bool isInvalidated() const { return invalidated_.load(std::memory_order_acquire); }
    // The type of the samples when the handle was filled from an array
    // reference; the type of void when it is not known.
    const std::type_info& elementType() const { return *elementType_.load(std::memory_order_acquire); }

    // Whether o is the handle's owner (two nulls are equal); safe from any
    // thread.
    bool isOwnedBy(const Owner* o) const { return ownerId_.load(std::memory_order_acquire) == o; }

    OpenEndedRange<4, int> range4() const;
    // Product over the four axes of end - begin, wrapping in 32 bits.
    int sampleCount() const;
    // A read request is compatible with every handle; any other request
    // only with a handle of exactly that access.
    bool isCompatibleAccess(ZelEnums::Access a) const;

    // begin[d] <= x[d] < end[d] on the axes given.
    bool contains(int i) const;
    bool contains(int i, int j) const;
    bool contains(int i, int j, int k) const;
    bool contains(int i, int j, int k, int l) const;
    bool contains(const FixedVector<2, int>& x) const;
    bool contains(const FixedVector<3, int>& x) const;
    bool contains(const FixedVector<4, int>& x) const;
    // The boxes share a point on all four axes (boxes that only touch do not).
    bool intersects(const OpenEndedRange<4, int>& r) const;

    // bufferOffset + sum over the given axes of (x[d] - begin[d]) * strides[d],
    // wrapping in 32 bits.
    int offset(int i) const;
    int offset(int i, int j, int k, int l) const;
    int offset(const FixedVector<2, int>& x) const;
    int offset(const FixedVector<3, int>& x) const;
    int offset(const FixedVector<4, int>& x) const;

    // Changing. Each runs under the owner guard of the owner the handle holds
    // when the call starts: that owner's lock is held when it has locking
    // enabled.
    //
    // Info zeroed, buffer null, access none, invalidated false; the owner is
    // released when releaseOwner is true.
    void reset(bool releaseOwner);
    void setOwner(Owner* o);
    // Buffer, box, layout and access; owner and invalidated flag unchanged.
    // The element type becomes unknown, except through the updates from an
    // array reference, which take the array's.
    void update(void* buffer, const ArrayInfo& info, ZelEnums::Access access);
    void updateBufferAndResetInfo(void* buffer, ZelEnums::Access access);
    void updateRO(const ArrayConstRef<4>& a);
    void update(const ArrayRef<4>& a, ZelEnums::Access access);

    // Callable from another thread. Marks the handle stale (invalidated true,
    // then access none) and, when empty is true, empties its box: begin
    // 2147483647 and end 0 on every axis. Takes no lock and touches neither
    // buffer nor owner.
    void invalidate(bool empty);
    // Callable from another thread. Under the owner guard of o: when the
    // handle's owner is o and its buffer is the given one, resets the handle
    // completely (owner released) and returns true; otherwise changes nothing
    // and returns false.
    bool tryThreadSafeReset(const void* buffer, boost::intrusive_ptr<Owner> o);

private:
    template <int N, class T, class Traits> friend class TypedViewBase;

    class OwnerGuard;

    // tryThreadSafeReset that, when it resets, counts itself in changing for
    // as long as the reset goes on and raises generation before any field
    // changes, all under the owner guard: a reader that took the handle's
    // fields meanwhile can tell (the typed views' fetch loops).
    bool tryThreadSafeReset(const void* buffer, Owner* o, std::atomic<unsigned>* changing,
                            std::atomic<unsigned>* generation);

    // A consistent copy of the box and layout, read with atomic loads.
    ArrayInfo loadInfo() const;
    void storeInfo(const ArrayInfo& info);
    void clearInfo();
    // bufferOffset + sum over the first axes of (x[d] - begin[d]) * strides[d].
    int offsetOn(const int* x, int axes) const;
    void updateInfo(const ArrayConstRef<4>& a);
    void assignOwner(const boost::intrusive_ptr<Owner>& o);
    // The owner whose guard a change takes, read through the atomic mirror:
    // tryThreadSafeReset may replace the pointer itself from another thread
    // (under that owner's lock) while the reader starts a change.
    Owner* guardedOwner() const { return const_cast<Owner*>(ownerId_.load(std::memory_order_acquire)); }

    ArrayInfo info_;
    std::atomic<void*> buffer_;
    boost::intrusive_ptr<Owner> owner_;
    // The raw owner pointer, mirrored for comparisons from other threads.
    std::atomic<const Owner*> ownerId_;
    std::atomic<ZelEnums::Access> access_;
    std::atomic<bool> invalidated_;
    std::atomic<const std::type_info*> elementType_;

public:
    // For a filter that renumbers in place the box and layout its target just
    // filled in. Under the owner guard of the owner the handle holds, when
    // the handle still holds buffer: edit is called with a copy of the box
    // and layout and with context, and what it leaves is stored; the result
    // is true. Otherwise (a reset from another thread came first) nothing
    // changes and the result is false. A reset under the same owner's lock
    // (tryThreadSafeReset) therefore comes wholly before or after the edit.
    // An exception of edit leaves the handle unchanged and passes through.
    bool editInfo(const void* buffer, void (*edit)(ArrayInfo& info, const void* context), const void* context);
};

// Reference-counted base of the objects that own handed-out buffers. A
// subclass that can lock calls enableLocking once; from then on every change
// of a handle that it owns runs between its lock and unlock.
class ZEL_API BufferHandle::Owner : public Shared
{
public:
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

    const void* getUserData() const { return userData_; }

    virtual void lock() = 0;
    virtual void unlock() = 0;

protected:
    explicit Owner(const void* userData = nullptr);
    ~Owner() override;

    void enableLocking() { lockingEnabled_ = true; }
    bool lockingEnabled() const { return lockingEnabled_; }

private:
    friend class BufferHandle;

    const void* userData_;
    bool lockingEnabled_;
};

}

#endif
