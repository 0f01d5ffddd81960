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
#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkView {

// Traits argument of the typed views that selects bounds-tested access.
struct ZEL_API BoundsCheckViewTraits
{
};

template <int N, class T, class Traits = BoundsCheckViewTraits> class TypedViewBase;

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
            if (box.begin[d] >= box.end[d])
                return false;
        }
        for (int d = N - 1; d >= 0; --d) {
            if (++position[d] < box.end[d]) {
                ++visited;
                return true;
            }
            if (d == 0)
                return false;
            position[d] = box.begin[d];
        }
        return false;
    }

    const T& value() const { return view->get(position); }
};

// Handle, fast paths, fetch loops, call-backs and hints of the typed views
// with N axes and sample type T.
//
// The fast path serves an index inside the held buffer with N compares and
// one multiply-add per axis: no lock, no virtual call. It tests a copy of the
// held box that the view keeps next to the handle. The extent of axis 0 of
// that copy is atomic: call-backs from an accessor's thread set it to 0 to
// empty the box, which the reader sees at the cost of a plain load. Every
// other field of the fast path is written by the reader's thread only.
template <int N, class T, class Traits>
class ZEL_API TypedViewBase : public ViewBase
{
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

    // The fetch loops, called on a miss of the fast path.
    void getReadBuffer(const FixedVector<N, int>& i) const;
    void getWriteBuffer(const FixedVector<N, int>& i);

    // Client call-backs.
    void accessorUpdated() override;
    void bufferInvalidated(const BufferHandle::Owner* owner) override;
    bool prepareBufferRelease(const void* buffer, int& value) override;
    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) override;

    template <class V>
    const T& fastGet(const V& x) const
    {
        if (__builtin_expect(!hits(x), 0))
            getReadBuffer(toVector(x));
        return readBase_[elementOffset(x)];
    }

    template <class V>
    void fastSet(const V& x, const T& value)
    {
        if (__builtin_expect(writeBase_ == nullptr || !hits(x), 0))
            getWriteBuffer(toVector(x));
        writeBase_[elementOffset(x)] = value;
    }

    // The box of the held buffer along axis d as the fast path sees it.
    int heldBegin(int d) const { return fastBegin_[d]; }
    long long heldEnd(int d) const
    {
        return static_cast<long long>(fastBegin_[d])
               + (d == 0 ? fastExtent0_.load(std::memory_order_relaxed) : fastExtent_[d]);
    }
    int heldStride(int d) const { return fastStride_[d]; }

private:
    template <class V>
    bool hits(const V& x) const
    {
        // begin <= x < end per axis, as one unsigned compare against the
        // extent; the compares are combined so that a hit takes one branch.
        bool in = static_cast<unsigned>(x[0]) - static_cast<unsigned>(fastBegin_[0])
                  < fastExtent0_.load(std::memory_order_relaxed);
        for (int d = 1; d < N; ++d)
            in &= static_cast<unsigned>(x[d]) - static_cast<unsigned>(fastBegin_[d]) < fastExtent_[d];
        return in;
    }

    template <class V>
    std::ptrdiff_t elementOffset(const V& x) const
    {
        std::ptrdiff_t off = originOffset_;
        for (int d = 0; d < N; ++d)
            off += static_cast<std::ptrdiff_t>(fastStride_[d]) * x[d];
        return off;
    }

    static const FixedVector<N, int>& toVector(const FixedVector<N, int>& x) { return x; }
    static FixedVector<N, int> toVector(const int (&x)[N])
    {
        FixedVector<N, int> v;
        for (int d = 0; d < N; ++d)
            v[d] = x[d];
        return v;
    }

    static const T& nullValue();

    bool indexWithinBounds(const FixedVector<N, int>& i) const;
    // Takes over the buffer the handle now holds; a write buffer when
    // forWrite is true.
    void adopt(void* buffer, bool forWrite) const;
    // The handle still holds buffer and was not invalidated meanwhile.
    bool stillHolds(void* buffer) const;
    void emptyFastBox() const;
    // Resets the handle, releasing its owner, before anything else happens
    // to the chain (its owner may write back into the chain).
    void releaseHandle() const;
    void updateRedundant();

    mutable BufferHandle handle_;
    mutable const T* readBase_;
    mutable T* writeBase_;
    mutable std::ptrdiff_t originOffset_;
    FixedVector<N, int> size_;
    mutable T nullScratch_;

    mutable int fastBegin_[N];
    mutable unsigned fastExtent_[N];
    mutable std::atomic<unsigned> fastExtent0_;
    mutable int fastStride_[N];
};

extern template class TypedViewBase<2, float, BoundsCheckViewTraits>;
extern template class TypedViewBase<2, unsigned char, BoundsCheckViewTraits>;
extern template class TypedViewBase<2, char, BoundsCheckViewTraits>;
extern template class TypedViewBase<3, float, BoundsCheckViewTraits>;

}

#endif
