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
#include <cstdint>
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
// The fast paths serve an index inside the held buffer without a lock or a
// virtual call. They keep the row of the last index: its indices on the axes
// after the first and a pointer to its first sample in the held buffer. An
// access in that row and inside the held box along axis 0 costs a few
// compares and one multiply-add; any other index goes through the
// out-of-line readMiss or writeMiss, which move to another row of the held
// box or fetch a new buffer.
//
// The extent of the held box along axis 0 is atomic (one for reads, one for
// writes, which is 0 while the buffer may not be written): call-backs from an
// accessor's thread set it to 0 to empty the box, which the reader sees at
// the cost of a plain load. Every other field of the fast paths is written by
// the reader's thread only.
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

    // The fetch loops, called on a miss of the fast path. Marked cold so that
    // the compiler keeps a caller's loop state in registers across the rare
    // call instead of in memory.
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
        const unsigned along = static_cast<unsigned>(x[0]) - static_cast<unsigned>(fastBegin_[0]);
        if (__builtin_expect(inRow(x) && along < fastExtent0_.load(std::memory_order_relaxed), 1))
            return readRow_[static_cast<std::ptrdiff_t>(along) * fastStride_[0]];
        return readMiss(toVector(x));
    }

    template <class V>
    void fastSet(const V& x, const T& value)
    {
        const unsigned along = static_cast<unsigned>(x[0]) - static_cast<unsigned>(fastBegin_[0]);
        if (__builtin_expect(inRow(x) && along < writeExtent0_.load(std::memory_order_relaxed), 1))
            writeRow_[static_cast<std::ptrdiff_t>(along) * fastStride_[0]] = value;
        else
            writeMiss(toVector(x), value);
    }

    // The box of the held buffer along axis d as the fast path sees it.
    int heldBegin(int d) const { return fastBegin_[d]; }
    long long heldEnd(int d) const
    {
        return static_cast<long long>(fastBegin_[d])
               + (d == 0 ? fastExtent0_.load(std::memory_order_relaxed) : fastExtent_[d]);
    }
    std::ptrdiff_t heldStride(int d) const { return fastStride_[d]; }

private:
    template <class V>
    bool inRow(const V& x) const
    {
        if constexpr (N == 3) {
            // One compare for both axes; in a loop along axis 0 the key of
            // the caller's row is computed once.
            return rowKey(x[1], x[2]) == rowKey_;
        } else {
            bool in = true;
            for (int d = 1; d < N; ++d)
                in = in && x[d] == row_[d];
            return in;
        }
    }

    static std::uint64_t rowKey(int j, int k)
    {
        return static_cast<std::uint32_t>(j) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(k)) << 32;
    }

    // The index lies in the held box (begin <= x < end on every axis).
    bool inHeldBox(const FixedVector<N, int>& x) const;
    std::ptrdiff_t elementOffset(const FixedVector<N, int>& x) const;
    // Makes the row of x, which lies in the held box, the fast paths' row.
    void selectRow(const FixedVector<N, int>& x) const;
    [[gnu::cold]] const T& readMiss(const FixedVector<N, int>& x) const;
    [[gnu::cold]] void writeMiss(const FixedVector<N, int>& x, T value);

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
    // Takes over the buffer the handle now holds for index i; a write buffer
    // when forWrite is true.
    void adopt(void* buffer, bool forWrite, const FixedVector<N, int>& i) const;
    // The handle still holds buffer and was not invalidated meanwhile.
    bool stillHolds(void* buffer, unsigned resets) const;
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

    // The held box and layout as the fast paths use them: begin and extent
    // (0 for an empty axis) per axis, the extent of axis 0 in fastExtent0_.
    mutable int fastBegin_[N];
    mutable unsigned fastExtent_[N];
    mutable std::atomic<unsigned> fastExtent0_;
    // The same for writes: 0 while the held buffer may not be written.
    mutable std::atomic<unsigned> writeExtent0_;
    // Counts the resets of the handle by releaseBuffer, raised before the
    // reset itself. A fetch that sees it change took its buffer (or the null
    // buffer the reset left) from a handle that was reset meanwhile, and asks
    // again instead of reading that box as null values.
    mutable std::atomic<unsigned> resets_;
    mutable std::ptrdiff_t fastStride_[N];
    // The row: indices on axes 1 to N-1 (row_[0] unused) and its sample at
    // begin along axis 0, for reading and (null while the held buffer may not
    // be written) for writing.
    mutable int row_[N];
    mutable std::uint64_t rowKey_;
    mutable const T* readRow_;
    mutable T* writeRow_;
};

extern template class TypedViewBase<2, float, BoundsCheckViewTraits>;
extern template class TypedViewBase<2, unsigned char, BoundsCheckViewTraits>;
extern template class TypedViewBase<2, char, BoundsCheckViewTraits>;
extern template class TypedViewBase<3, float, BoundsCheckViewTraits>;

}

#endif
