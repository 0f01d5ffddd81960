/*
 * Keeps the pointer, index box, strides, owner and access of one handed-out buffer, so that a
 * reader can test and locate samples while another thread marks the handle stale or resets it.
 * Changes such as reset, update, setOwner and editInfo first build an OwnerGuard, which locks an
 * owner that has locking enabled, and then store the new fields. Queries such as contains and
 * offset load the fields one at a time and take no lock. assignOwner writes the owner pointer and
 * its atomic mirror together, and guards and ownership tests read the mirror. Copying, destruction
 * and invalidate work without the guard.
 */
#include "zel/bulkview/buffer_handle.h"

#include "zel/foundation/internal/wrapping.h"

#include <limits>

namespace Kova::Tirsel::Zel::BulkView {

namespace {

// The box and layout are plain ints so that filters can edit them in place
// through info(); invalidate and tryThreadSafeReset may write them from
// another thread. Every access the handle itself makes goes through these
// atomic loads and stores (relaxed: each field is a value of its own, and
// the flags order the rest), so those writes never race with the reader.
inline int load(const int& x)
{
    return __atomic_load_n(&x, __ATOMIC_RELAXED);
}

inline void store(int& x, int v)
{
    __atomic_store_n(&x, v, __ATOMIC_RELAXED);
}

}

// Holds the owner's lock for the duration of a change when the owner has
// locking enabled. It keeps its own reference, so the owner stays alive until
// unlock even when the change releases the handle's reference.
class BufferHandle::OwnerGuard
{
public:
    // Does nothing for a null owner or one without locking: owner_ then stays null and the
    // destructor has nothing to unlock.
    explicit OwnerGuard(Owner* o)
    {
        if (o != nullptr && o->lockingEnabled_) {
            // The reference is taken before lock(), and owner_ receives it only afterwards: if
            // lock() throws, keep drops the reference and no unlock() follows.
            boost::intrusive_ptr<Owner> keep(o);
            o->lock();
            owner_.swap(keep);
        }
    }

    ~OwnerGuard()
    {
        // The body unlocks first. The member owner_ drops its reference only after the body has
        // run, so the owner is still alive during unlock().
        if (owner_)
            owner_->unlock();
    }

    OwnerGuard(const OwnerGuard&) = delete;
    OwnerGuard& operator=(const OwnerGuard&) = delete;

private:
    boost::intrusive_ptr<Owner> owner_;
};

BufferHandle::Owner::Owner(const void* userData)
    : userData_(userData), lockingEnabled_(false)
{
}

BufferHandle::Owner::~Owner()
{
    userData_ = nullptr;
}

BufferHandle::BufferHandle()
    : buffer_(nullptr),
      ownerId_(nullptr),
      access_(ZelEnums::ACCESS_NONE),
      invalidated_(false),
      elementType_(&typeid(void))
{
    clearInfo();
}

// The copy takes its own reference to the owner and carries the invalidated flag along, so a copy
// of a stale handle is stale too.
BufferHandle::BufferHandle(const BufferHandle& other)
    : buffer_(other.buffer()),
      owner_(other.owner_),
      ownerId_(other.owner_.get()),
      access_(other.access()),
      invalidated_(other.isInvalidated()),
      elementType_(&other.elementType())
{
    storeInfo(other.loadInfo());
}

BufferHandle& BufferHandle::operator=(const BufferHandle& other)
{
    if (this != &other) {
        storeInfo(other.loadInfo());
        buffer_.store(other.buffer(), std::memory_order_release);
        assignOwner(other.owner_);
        access_.store(other.access(), std::memory_order_relaxed);
        invalidated_.store(other.isInvalidated(), std::memory_order_release);
        elementType_.store(&other.elementType(), std::memory_order_release);
    }
    return *this;
}

BufferHandle::~BufferHandle()
{
    buffer_.store(nullptr, std::memory_order_release);
    assignOwner(nullptr);
}

BufferHandle::ArrayInfo BufferHandle::loadInfo() const
{
    ArrayInfo r;
    for (int d = 0; d < 4; ++d) {
        r.begin[d] = load(info_.begin[d]);
        r.end[d] = load(info_.end[d]);
        r.strides[d] = load(info_.strides[d]);
    }
    r.bufferOffset = load(info_.bufferOffset);
    return r;
}

void BufferHandle::storeInfo(const ArrayInfo& info)
{
    for (int d = 0; d < 4; ++d) {
        store(info_.begin[d], info.begin[d]);
        store(info_.end[d], info.end[d]);
        store(info_.strides[d], info.strides[d]);
    }
    store(info_.bufferOffset, info.bufferOffset);
}

void BufferHandle::clearInfo()
{
    for (int d = 0; d < 4; ++d) {
        store(info_.begin[d], 0);
        store(info_.end[d], 0);
        store(info_.strides[d], 0);
    }
    store(info_.bufferOffset, 0);
}

void BufferHandle::updateInfo(const ArrayConstRef<4>& a)
{
    ArrayInfo info;
    info.begin = a.begin();
    info.end = a.end();
    info.strides = a.strides();
    // This call is made for the offset it writes; updateRO and update fetch the pointer
    // themselves.
    a.buffer(&info.bufferOffset);
    storeInfo(info);
    elementType_.store(&a.elementType(), std::memory_order_release);
}

void BufferHandle::assignOwner(const boost::intrusive_ptr<Owner>& o)
{
    // The pointer is written before its mirror is published: a thread that
    // sees the new mirror also sees the write.
    owner_ = o;
    ownerId_.store(o.get(), std::memory_order_release);
}

OpenEndedRange<4, int> BufferHandle::range4() const
{
    ArrayInfo info = loadInfo();
    return OpenEndedRange<4, int>(info.begin, info.end);
}

// With begin (2, 3, 0, 0) and end (6, 8, 1, 1) the product is 4 * 5 * 1 * 1 = 20. In a cleared
// handle begin equals end, which gives 0.
int BufferHandle::sampleCount() const
{
    int n = 1;
    for (int d = 0; d < 4; ++d)
        n = Internal::wrappingMul(n, Internal::wrappingSub(load(info_.end[d]), load(info_.begin[d])));
    return n;
}

// ACCESS_READ passes even when the handle's own access is ACCESS_NONE, as in a default handle, so
// a true result does not mean that there is a buffer.
bool BufferHandle::isCompatibleAccess(ZelEnums::Access a) const
{
    return a == access() || a == ZelEnums::ACCESS_READ;
}

bool BufferHandle::contains(int i) const
{
    return load(info_.begin[0]) <= i && i < load(info_.end[0]);
}

bool BufferHandle::contains(int i, int j) const
{
    return contains(i) && load(info_.begin[1]) <= j && j < load(info_.end[1]);
}

bool BufferHandle::contains(int i, int j, int k) const
{
    return contains(i, j) && load(info_.begin[2]) <= k && k < load(info_.end[2]);
}

bool BufferHandle::contains(int i, int j, int k, int l) const
{
    return contains(i, j, k) && load(info_.begin[3]) <= l && l < load(info_.end[3]);
}

bool BufferHandle::contains(const FixedVector<2, int>& x) const
{
    return contains(x[0], x[1]);
}

bool BufferHandle::contains(const FixedVector<3, int>& x) const
{
    return contains(x[0], x[1], x[2]);
}

bool BufferHandle::contains(const FixedVector<4, int>& x) const
{
    return contains(x[0], x[1], x[2], x[3]);
}

// Two half-open ranges overlap when each begins before the other ends. For [2, 6) against [6, 9),
// 2 < 9 holds but 6 < 6 fails, so they only touch. One failing axis settles the answer.
bool BufferHandle::intersects(const OpenEndedRange<4, int>& r) const
{
    for (int d = 0; d < 4; ++d) {
        if (!(load(info_.begin[d]) < r.end[d] && r.begin[d] < load(info_.end[d])))
            return false;
    }
    return true;
}

// Axes that are not given add nothing, as if x lay at begin there. With begin (2, 3), strides (1,
// 4) and bufferOffset 7, x = (5, 5) gives 7 + 3 * 1 + 2 * 4 = 18. x is not checked against the
// box.
int BufferHandle::offsetOn(const int* x, int axes) const
{
    int r = load(info_.bufferOffset);
    for (int d = 0; d < axes; ++d) {
        const int along = Internal::wrappingSub(x[d], load(info_.begin[d]));
        r = Internal::wrappingAdd(r, Internal::wrappingMul(along, load(info_.strides[d])));
    }
    return r;
}

int BufferHandle::offset(int i) const
{
    return offsetOn(&i, 1);
}

int BufferHandle::offset(int i, int j, int k, int l) const
{
    const int x[4] = {i, j, k, l};
    return offsetOn(x, 4);
}

int BufferHandle::offset(const FixedVector<2, int>& x) const
{
    const int c[2] = {x[0], x[1]};
    return offsetOn(c, 2);
}

int BufferHandle::offset(const FixedVector<3, int>& x) const
{
    const int c[3] = {x[0], x[1], x[2]};
    return offsetOn(c, 3);
}

int BufferHandle::offset(const FixedVector<4, int>& x) const
{
    return offset(x[0], x[1], x[2], x[3]);
}

// With releaseOwner false the handle keeps its owner, so the next update still runs under that
// owner's guard.
void BufferHandle::reset(bool releaseOwner)
{
    OwnerGuard guard(guardedOwner());
    clearInfo();
    elementType_.store(&typeid(void), std::memory_order_release);
    buffer_.store(nullptr, std::memory_order_release);
    if (releaseOwner)
        assignOwner(nullptr);
    access_.store(ZelEnums::ACCESS_NONE, std::memory_order_relaxed);
    invalidated_.store(false, std::memory_order_release);
}

// The guard belongs to the owner being replaced, not to o: the first owner given to a fresh handle
// is assigned without a lock.
void BufferHandle::setOwner(Owner* o)
{
    OwnerGuard guard(guardedOwner());
    assignOwner(boost::intrusive_ptr<Owner>(o));
}

void BufferHandle::update(void* buffer, const ArrayInfo& info, ZelEnums::Access access)
{
    OwnerGuard guard(guardedOwner());
    storeInfo(info);
    elementType_.store(&typeid(void), std::memory_order_release);
    buffer_.store(buffer, std::memory_order_release);
    access_.store(access, std::memory_order_relaxed);
}

void BufferHandle::updateBufferAndResetInfo(void* buffer, ZelEnums::Access access)
{
    OwnerGuard guard(guardedOwner());
    clearInfo();
    elementType_.store(&typeid(void), std::memory_order_release);
    buffer_.store(buffer, std::memory_order_release);
    access_.store(access, std::memory_order_relaxed);
}

void BufferHandle::updateRO(const ArrayConstRef<4>& a)
{
    OwnerGuard guard(guardedOwner());
    updateInfo(a);
    // The handle stores one non-const pointer for every kind of access, so const is cast away
    // here; the ACCESS_READ stored next is what records that the samples are for reading.
    buffer_.store(const_cast<void*>(a.buffer(nullptr)), std::memory_order_release);
    access_.store(ZelEnums::ACCESS_READ, std::memory_order_relaxed);
}

void BufferHandle::update(const ArrayRef<4>& a, ZelEnums::Access access)
{
    OwnerGuard guard(guardedOwner());
    updateInfo(a);
    buffer_.store(a.buffer(nullptr), std::memory_order_release);
    access_.store(access, std::memory_order_relaxed);
}

void BufferHandle::invalidate(bool empty)
{
    invalidated_.store(true, std::memory_order_release);
    access_.store(ZelEnums::ACCESS_NONE, std::memory_order_relaxed);
    if (empty) {
        // Raising begin matters as much as lowering end: on an axis [-5, 10), end 0 alone would
        // still admit -5 to -1. With begin at the largest int, no index satisfies both bounds.
        for (int d = 0; d < 4; ++d) {
            store(info_.begin[d], std::numeric_limits<int>::max());
            store(info_.end[d], 0);
        }
    }
}

bool BufferHandle::tryThreadSafeReset(const void* buffer, boost::intrusive_ptr<Owner> o)
{
    return tryThreadSafeReset(buffer, o.get(), nullptr, nullptr);
}

bool BufferHandle::tryThreadSafeReset(const void* buffer, Owner* o, std::atomic<unsigned>* changing,
                                      std::atomic<unsigned>* generation)
{
    // The guard is built on o, so the tests below already run under its lock. Testing first and
    // locking later would let another guarded change slip in between.
    OwnerGuard guard(o);
    // A null o matches a handle that has no owner; no lock is taken in that case.
    if (!isOwnedBy(o) || this->buffer() != buffer)
        return false;
    if (changing != nullptr)
        changing->fetch_add(1, std::memory_order_seq_cst);
    if (generation != nullptr) {
        // Ordered before every store of the reset: a reader that loads any of
        // them and then fences sees the raised generation.
        generation->fetch_add(1, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
    }
    clearInfo();
    elementType_.store(&typeid(void), std::memory_order_release);
    buffer_.store(nullptr, std::memory_order_release);
    assignOwner(nullptr);
    access_.store(ZelEnums::ACCESS_NONE, std::memory_order_relaxed);
    invalidated_.store(false, std::memory_order_release);
    // Lowered last and with release order, so a thread that acquires the lowered count also sees
    // the stores of the reset.
    if (changing != nullptr)
        changing->fetch_sub(1, std::memory_order_release);
    return true;
}

bool BufferHandle::editInfo(const void* buffer, void (*edit)(ArrayInfo& info, const void* context),
                            const void* context)
{
    OwnerGuard guard(guardedOwner());
    if (this->buffer() != buffer)
        return false;
    // edit works on a local copy, so nothing reaches info_ if it throws, and the guard's
    // destructor still unlocks on that path.
    ArrayInfo info = loadInfo();
    edit(info, context);
    storeInfo(info);
    return true;
}

}
