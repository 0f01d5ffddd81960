#ifndef ZEL_BULKVIEW_TYPED_VIEW_BASE_H
#define ZEL_BULKVIEW_TYPED_VIEW_BASE_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/bulkview/view_base.h"
#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkView {

// Traits argument of the typed views that selects bounds-tested access.
struct ZEL_API BoundsCheckViewTraits
{};

template <int N, class T, class Traits = BoundsCheckViewTraits>
class TypedViewBase;

// Iteration state over a box of a typed view, filled by getIterator. next()
// steps through the box with the last axis fastest; the first call reaches
// the box's first sample.
template <int N, class T, class Traits = BoundsCheckViewTraits>
class TypedViewIterBase
{
public:
    // Number of samples stepped to so far; getIterator leaves it alone.
    int visited = 0;
    FixedVector<N, int> position;
    OpenEndedRange<N, int> box;
    const TypedViewBase<N, T, Traits>* view = nullptr;

    // Steps to the next sample of the box; false once the box is done.
    bool next()
    {
        for (int d = 0; d < N; ++d) {
            if (box.begin[d] >= box.end[d]) return false;
        }
        for (int d = N - 1; d >= 0; --d) {
            if (++position[d] < box.end[d]) {
                ++visited;
                return true;
            }
            if (d == 0) return false;
            position[d] = box.begin[d];
        }
        return false;
    }

    const T& value() const { return view->get(position); }
};

// Handle, fast paths, fetch loops, call-backs and hints of the typed views
// with N axes and sample type T (the instances <2, float>,
// <2, unsigned char>, <2, char> and <3, float>).
//
// The fast paths serve any index inside the box of the held buffer: N
// compares against the box and one multiply-add per axis, inline, without a
// virtual call, a lock or an allocation. Every other index goes through the
// out-of-line fetch loops, which test the bounds, ask the accessor and check
// what it delivered.
//
// A caller's loop loads the box, strides and first sample from the view on
// every access: the miss may change them, and a compiler keeps no value of
// memory it cannot track in a register across a call it cannot see into,
// even one on a path that is never taken. A walk therefore costs about 3N + 1
// loads (most folded into the compares), N compares and N multiplies per
// sample, where a raw loop over the same memory steps its address by one
// add; walks that the memory system bounds cost about the same either way.
//
// The extent of the held box along axis 0 is atomic (one for reads, one for
// writes, which is 0 while the buffer may not be written): call-backs from an
// accessor's thread set it to 0 to empty the box, which the reader sees at
// the cost of a plain load. Every other field of the fast paths is written by
// the reader's thread only.
template <int N, class T, class Traits>
class ZEL_API TypedViewBase : public ViewBase
{
    static_assert((N == 2 &&
                   (std::is_same_v<T, float> || std::is_same_v<T, unsigned char> || std::is_same_v<T, char>)) ||
                      (N == 3 && std::is_same_v<T, float>),
                  "The library builds typed views of two axes for float, unsigned char and char samples and of "
                  "three axes for float samples only.");

public:
    int ndims() const { return N; }
    const FixedVector<N, int>& size() const { return size_; }
    int size(int axis) const { return size_[axis]; }

    const std::type_info& valueType() const override;

    const T& get(const FixedVector<N, int>& i) const { return fastGet(i); }

    void init(std::unique_ptr<IBufferAccessor> a) override;
    void dispose() override;

    // The box [start, start + count), positioned one step before its first
    // sample; without a box, the whole view.
    void getIterator(TypedViewIterBase<N, T, Traits>& it, const FixedVector<N, int>& start,
                     const FixedVector<N, int>& count) const;
    void getIterator(TypedViewIterBase<N, T, Traits>& it) const;

    // The box [start, start + count) clipped to the view is about to be read.
    void setPrefetchHint(const FixedVector<N, int>& start, const FixedVector<N, int>& count);
    void cancelPrefetch();
    // Asks the chain to keep the whole view cached, or to stop doing so.
    void setCacheHint(bool on);

protected:
    TypedViewBase();
    ~TypedViewBase() override;
    TypedViewBase(const TypedViewBase&) = delete;
    TypedViewBase& operator=(const TypedViewBase& other);

    // Element offset of an index in the held buffer: originOffset plus the
    // sum over the components given of stride times component.
    std::ptrdiff_t offset(int i) const;
    std::ptrdiff_t offset(int i, int j) const;
    std::ptrdiff_t offset(int i, int j, int k) const;
    std::ptrdiff_t offset(int i, int j, int k, int l) const;
    std::ptrdiff_t offset(const FixedVector<2, int>& x) const;
    std::ptrdiff_t offset(const FixedVector<3, int>& x) const;
    std::ptrdiff_t offset(const FixedVector<4, int>& x) const;

    // The fetch loops, called on a miss of the fast path: afterwards the
    // held buffer serves index i (the null value or the scratch element for
    // a buffer without data). Marked cold so that the compiler lays them out
    // away from the caller's loop. They throw ViewException for a view
    // without accessor, ViewBoundsException for an index outside the view,
    // and ViewAccessorException when the accessor delivers a buffer whose box
    // does not hold the index or whose samples are not of type T.
    [[gnu::cold]] void getReadBuffer(const FixedVector<N, int>& i) const;
    [[gnu::cold]] void getWriteBuffer(const FixedVector<N, int>& i);

    // Client call-backs.
    void accessorUpdated() override;
    void bufferInvalidated(const BufferHandle::Owner* owner) override;
    bool prepareBufferRelease(const void* buffer, int& value) override;
    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) override;

    template <class V>
    const T& fastGet(const V& x) const
    {
        // One element access after both paths, so that the caller's load
        // takes its address straight from the held box's first sample.
        std::ptrdiff_t off;
        if (__builtin_expect(!heldOffset(x, readExtent0_, off), 0)) off = readMissOffset(toVector(x));
        return readAt_[off];
    }

    template <class V>
    void fastSet(const V& x, const T& value)
    {
        std::ptrdiff_t off;
        if (__builtin_expect(heldOffset(x, writeExtent0_, off), 1))
            writeAt_[off] = value;
        else
            writeMiss(toVector(x), value);
    }

    // The box of the held buffer along axis d as the last fetch left it.
    int heldBegin(int d) const { return heldBegin_[d]; }
    long long heldEnd(int d) const { return static_cast<long long>(heldBegin_[d]) + heldExtent_[d]; }
    std::ptrdiff_t heldStride(int d) const { return heldStride_[d]; }

private:
    // Whether x lies in the held box, extent0 standing for its extent along
    // axis 0; off receives the element offset of x from the box's first
    // sample.
    template <class V>
    bool heldOffset(const V& x, const std::atomic<unsigned>& extent0, std::ptrdiff_t& off) const
    {
        const unsigned along = static_cast<unsigned>(x[0]) - static_cast<unsigned>(heldBegin_[0]);
        off = static_cast<std::ptrdiff_t>(along) * heldStride_[0];
        if (!(along < extent0.load(std::memory_order_relaxed))) return false;
        for (int d = 1; d < N; ++d) {
            const unsigned a = static_cast<unsigned>(x[d]) - static_cast<unsigned>(heldBegin_[d]);
            if (!(a < heldExtent_[d])) return false;
            off += static_cast<std::ptrdiff_t>(a) * heldStride_[d];
        }
        return true;
    }

    // The element offset of x, which the held buffer serves, without tests.
    std::ptrdiff_t servedOffset(const FixedVector<N, int>& x) const;
    // Fetches for x and returns its element offset from readAt_.
    [[gnu::cold]] std::ptrdiff_t readMissOffset(const FixedVector<N, int>& x) const;
    [[gnu::cold]] void writeMiss(const FixedVector<N, int>& x, T value);

    static const FixedVector<N, int>& toVector(const FixedVector<N, int>& x) { return x; }
    static FixedVector<N, int> toVector(const int (&x)[N])
    {
        FixedVector<N, int> v;
        for (int d = 0; d < N; ++d) v[d] = x[d];
        return v;
    }

    static const T& nullValue();

    struct Delivery;

    bool indexWithinBounds(const FixedVector<N, int>& i) const;
    // Throws ViewAccessorException when the delivery breaks the accessor's
    // contract for index i.
    void checkDelivery(const Delivery& delivery, const FixedVector<N, int>& i) const;
    // Makes the delivery the held buffer, for writing when forWrite is true;
    // publishes the box only when it holds index i.
    void adopt(const Delivery& delivery, bool forWrite, const FixedVector<N, int>& i) const;
    struct Watch;
    class CallBackScope;
    // Starts watching the handle for call-backs, before a fetch.
    Watch watchHandle() const;
    // The handle still holds buffer, was not invalidated, and no call-back
    // changed it since watch began.
    bool stillHolds(const void* buffer, const Watch& watch) const;
    // Takes over what the accessor left in the handle for index i, for
    // writing when forWrite is true: true when the view now holds it; false
    // when a call-back changed the handle meanwhile (the handle is released,
    // and the fetch asks again). Throws ViewAccessorException for a delivery
    // that breaks the accessor's contract.
    bool takeDelivery(const Watch& watch, bool forWrite, const FixedVector<N, int>& i) const;
    void emptyFastBox() const;
    // Resets the handle, releasing its owner, before anything else happens
    // to the chain (its owner may write back into the chain).
    void releaseHandle() const;
    // Drops the held buffer and its layout and reads the size from the
    // accessor (0 without one).
    void dropBufferAndReadSize();

    mutable BufferHandle handle_;
    mutable const T* readBase_;
    mutable T* writeBase_;
    mutable std::ptrdiff_t originOffset_;
    FixedVector<N, int> size_;
    mutable T nullScratch_;

    // The held box and layout as the fast paths use them: begin, extent (0
    // for an empty axis) and stride per axis, and the box's first sample for
    // reading and (null while the held buffer may not be written) for
    // writing. The extent of axis 0 is also in the atomics below.
    mutable int heldBegin_[N];
    mutable unsigned heldExtent_[N];
    mutable std::ptrdiff_t heldStride_[N];
    mutable const T* readAt_;
    mutable T* writeAt_;
    mutable std::atomic<unsigned> readExtent0_;
    // The same for writes: 0 while the held buffer may not be written.
    mutable std::atomic<unsigned> writeExtent0_;
    // Lets a fetch tell whether a call-back from another thread changed the
    // handle while it took the delivery. generation_ is raised by every
    // call-back that invalidates the handle and, under the owner's guard, by
    // every reset of releaseBuffer; changing_ counts those changes while they
    // are in progress. A fetch that saw a call-back in progress, or the generation
    // change, took its buffer (or the null buffer a reset left) from a handle
    // that changed meanwhile, and asks again instead of reading that box as
    // null values.
    mutable std::atomic<unsigned> generation_;
    mutable std::atomic<unsigned> changing_;
};

extern template class TypedViewBase<2, float, BoundsCheckViewTraits>;
extern template class TypedViewBase<2, unsigned char, BoundsCheckViewTraits>;
extern template class TypedViewBase<2, char, BoundsCheckViewTraits>;
extern template class TypedViewBase<3, float, BoundsCheckViewTraits>;

}

#endif
