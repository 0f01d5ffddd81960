#include "zel/bulkview/typed_view_base.h"

#include "zel/bulkview/view_exceptions.h"
#include "zel/foundation/internal/wrapping.h"
#include "zel/platform/type_name.h"

#include <algorithm>
#include <limits>
#include <string>

namespace Kova::Tirsel::Zel::BulkView {

namespace {

template <int N>
FixedVector<4, int> padded(const FixedVector<N, int>& v)
{
    FixedVector<4, int> r;
    for (int d = 0; d < 4; ++d) r[d] = d < N ? v[d] : 0;
    return r;
}

// Box on the view's N axes, [0, 1) on the others.
template <int N>
OpenEndedRange<4, int> viewBox(const FixedVector<N, int>& begin, const FixedVector<N, int>& end)
{
    OpenEndedRange<4, int> box;
    for (int d = 0; d < 4; ++d) {
        box.begin[d] = d < N ? begin[d] : 0;
        box.end[d] = d < N ? end[d] : 1;
    }
    return box;
}

}

// What an accessor left in the handle, taken once so that every test and
// the adoption see the same fields.
template <int N, class T, class Traits>
struct TypedViewBase<N, T, Traits>::Delivery
{
    void* buffer;
    BufferHandle::ArrayInfo info;
    const std::type_info* elementType;
};

template <int N, class T, class Traits>
TypedViewBase<N, T, Traits>::TypedViewBase()
    : readBase_(nullptr),
      writeBase_(nullptr),
      originOffset_(0),
      size_(0),
      readAt_(nullptr),
      writeAt_(nullptr),
      readExtent0_(0),
      writeExtent0_(0),
      generation_(0),
      changing_(0)
{
    for (int d = 0; d < N; ++d) {
        heldBegin_[d] = 0;
        heldExtent_[d] = 0;
        heldStride_[d] = 0;
    }
}

template <int N, class T, class Traits>
TypedViewBase<N, T, Traits>::~TypedViewBase()
{
    dispose();
}

template <int N, class T, class Traits>
TypedViewBase<N, T, Traits>& TypedViewBase<N, T, Traits>::operator=(const TypedViewBase& other)
{
    if (this != &other) {
        releaseHandle();
        ViewBase::operator=(other);
        dropBufferAndReadSize();
    }
    return *this;
}

template <int N, class T, class Traits>
const std::type_info& TypedViewBase<N, T, Traits>::valueType() const
{
    return typeid(T);
}

template <int N, class T, class Traits>
const T& TypedViewBase<N, T, Traits>::nullValue()
{
    // Constant-initialised: built without a lock, never written.
    static const T value = std::numeric_limits<T>::has_quiet_NaN ? std::numeric_limits<T>::quiet_NaN() : T(0);
    return value;
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::init(std::unique_ptr<IBufferAccessor> a)
{
    if (a != nullptr) releaseHandle();
    ViewBase::init(std::move(a));
    dropBufferAndReadSize();
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::dispose()
{
    releaseHandle();
    ViewBase::dispose();
    dropBufferAndReadSize();
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::emptyFastBox() const
{
    readExtent0_.store(0, std::memory_order_relaxed);
    writeExtent0_.store(0, std::memory_order_relaxed);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::releaseHandle() const
{
    emptyFastBox();
    handle_.reset(true);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::dropBufferAndReadSize()
{
    releaseHandle();
    readBase_ = nullptr;
    writeBase_ = nullptr;
    originOffset_ = 0;
    readAt_ = nullptr;
    writeAt_ = nullptr;
    for (int d = 0; d < N; ++d) {
        heldBegin_[d] = 0;
        heldExtent_[d] = 0;
        heldStride_[d] = 0;
        size_[d] = 0;
    }
    if (IBufferAccessor* a = accessorPtr()) {
        const FixedVector<4, int> s = a->getSize();
        for (int d = 0; d < N; ++d) size_[d] = s[d];
    }
}

template <int N, class T, class Traits>
bool TypedViewBase<N, T, Traits>::indexWithinBounds(const FixedVector<N, int>& i) const
{
    for (int d = 0; d < N; ++d) {
        if (!(static_cast<unsigned>(i[d]) < static_cast<unsigned>(size_[d]))) return false;
    }
    return true;
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::servedOffset(const FixedVector<N, int>& x) const
{
    std::ptrdiff_t off = originOffset_;
    for (int d = 0; d < N; ++d) off += heldStride_[d] * x[d];
    return off;
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::readMissOffset(const FixedVector<N, int>& x) const
{
    getReadBuffer(x);
    return servedOffset(x) - (readAt_ - readBase_);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::writeMiss(const FixedVector<N, int>& x, T value)
{
    getWriteBuffer(x);
    writeBase_[servedOffset(x)] = value;
}

template <int N, class T, class Traits>
bool TypedViewBase<N, T, Traits>::takeDelivery(const Watch& watch, bool forWrite, const FixedVector<N, int>& i) const
{
    const Delivery delivery{handle_.buffer(), handle_.loadInfo(), &handle_.elementType()};
    if (stillHolds(delivery.buffer, watch)) {
        try {
            checkDelivery(delivery, i);
        } catch (...) {
            releaseHandle();
            throw;
        }
        adopt(delivery, forWrite, i);
        if (stillHolds(delivery.buffer, watch)) return true;
    }
    releaseHandle();
    return false;
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::checkDelivery(const Delivery& delivery, const FixedVector<N, int>& i) const
{
    const std::type_info& type = *delivery.elementType;
    if (type != typeid(void) && type != typeid(T)) {
        throw ViewAccessorException(accessor(), "Delivered samples of type " + Platform::readableTypeName(type) +
                                                    " to a view of " + Platform::readableTypeName(typeid(T)) +
                                                    " samples.");
    }
    if (delivery.buffer == nullptr) return;
    for (int d = 0; d < N; ++d) {
        if (!(delivery.info.begin[d] <= i[d] && i[d] < delivery.info.end[d]))
            throw ViewAccessorException(accessor(), "Delivered a buffer whose box does not hold the index ", padded(i));
    }
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::adopt(const Delivery& delivery, bool forWrite, const FixedVector<N, int>& i) const
{
    const BufferHandle::ArrayInfo& info = delivery.info;
    unsigned extent[N];
    bool holdsIndex = true;
    for (int d = 0; d < N; ++d) {
        heldBegin_[d] = info.begin[d];
        extent[d] = info.begin[d] < info.end[d]
                        ? static_cast<unsigned>(info.end[d]) - static_cast<unsigned>(info.begin[d])
                        : 0u;
        heldExtent_[d] = extent[d];
        holdsIndex = holdsIndex && static_cast<unsigned>(i[d]) - static_cast<unsigned>(info.begin[d]) < extent[d];
    }
    if (delivery.buffer == nullptr) {
        // A box without data: every index of it reads the null value; writes
        // go to the scratch element, and only when the buffer was handed out
        // for writing. A box fetched for reading keeps writeBase null, so
        // that a set asks the accessor for storage.
        readBase_ = &nullValue();
        writeBase_ = forWrite ? &nullScratch_ : nullptr;
        originOffset_ = 0;
        readAt_ = readBase_;
        writeAt_ = writeBase_;
        for (int d = 0; d < N; ++d) heldStride_[d] = 0;
    } else {
        readBase_ = static_cast<const T*>(delivery.buffer);
        writeBase_ = forWrite ? static_cast<T*>(delivery.buffer) : nullptr;
        std::ptrdiff_t origin = info.bufferOffset;
        for (int d = 0; d < N; ++d) {
            heldStride_[d] = info.strides[d];
            origin -= static_cast<std::ptrdiff_t>(info.strides[d]) * info.begin[d];
        }
        originOffset_ = origin;
        readAt_ = readBase_ + info.bufferOffset;
        writeAt_ = writeBase_ != nullptr ? writeBase_ + info.bufferOffset : nullptr;
    }
    // A null buffer whose box misses the index serves it once, as the null
    // value, without a fast path into that box.
    if (!holdsIndex) return;
    // Published last: a call-back marks the handle stale, fences and then
    // empties the box. Either its emptying comes after these stores and wins,
    // or the fetch loop, which fences after them, sees the stale handle in
    // stillHolds.
    readExtent0_.store(extent[0], std::memory_order_relaxed);
    writeExtent0_.store(writeBase_ != nullptr ? extent[0] : 0u, std::memory_order_relaxed);
}

template <int N, class T, class Traits>
struct TypedViewBase<N, T, Traits>::Watch
{
    unsigned generation;
    bool quiet;
};

// Marks a call-back that may change the handle as in progress.
template <int N, class T, class Traits>
class TypedViewBase<N, T, Traits>::CallBackScope
{
public:
    explicit CallBackScope(std::atomic<unsigned>& changing) : changing_(changing)
    {
        changing_.fetch_add(1, std::memory_order_seq_cst);
    }
    ~CallBackScope() { changing_.fetch_sub(1, std::memory_order_release); }
    CallBackScope(const CallBackScope&) = delete;
    CallBackScope& operator=(const CallBackScope&) = delete;

private:
    std::atomic<unsigned>& changing_;
};

template <int N, class T, class Traits>
typename TypedViewBase<N, T, Traits>::Watch TypedViewBase<N, T, Traits>::watchHandle() const
{
    // A call-back raises changing_ before the generation: one whose raise of
    // the generation this load misses is either seen in progress below or
    // finished, with all its changes visible.
    const unsigned generation = generation_.load(std::memory_order_seq_cst);
    return Watch{generation, changing_.load(std::memory_order_seq_cst) == 0};
}

template <int N, class T, class Traits>
bool TypedViewBase<N, T, Traits>::stillHolds(const void* buffer, const Watch& watch) const
{
    // The fence orders every load of the delivery before these tests: a
    // change that any of those loads saw has raised the generation visibly.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    return watch.quiet && !handle_.isInvalidated() && handle_.buffer() == buffer &&
           generation_.load(std::memory_order_relaxed) == watch.generation;
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::getReadBuffer(const FixedVector<N, int>& i) const
{
    for (;;) {
        IBufferAccessor& a = accessor();
        if (!indexWithinBounds(i)) throw ViewBoundsException(padded(i), padded(size_), N, ZelEnums::ACCESS_READ);
        emptyFastBox();
        const Watch watch = watchHandle();
        a.getBuffer(padded(i), ZelEnums::ACCESS_READ, handle_);
        if (takeDelivery(watch, false, i)) return;
    }
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::getWriteBuffer(const FixedVector<N, int>& i)
{
    for (;;) {
        IBufferAccessor& a = accessor();
        if (!indexWithinBounds(i)) throw ViewBoundsException(padded(i), padded(size_), N, ZelEnums::ACCESS_READ_WRITE);
        const Watch watch = watchHandle();
        bool held =
            writeBase_ == nullptr && handle_.buffer() != nullptr && handle_.access() == ZelEnums::ACCESS_READ_WRITE;
        for (int d = 0; held && d < N; ++d) held = heldBegin_[d] <= i[d] && i[d] < heldEnd(d);
        if (!held) {
            // Not a buffer fetched for reading that was granted read-write
            // anyway: ask for one to write.
            emptyFastBox();
            a.getBuffer(padded(i), ZelEnums::ACCESS_READ_WRITE, handle_);
        }
        if (takeDelivery(watch, true, i)) return;
    }
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::accessorUpdated()
{
    const FixedVector<4, int> s = accessor().getSize();
    for (int d = 0; d < N; ++d) size_[d] = s[d];
    bufferInvalidated(handle_.owner().get());
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::bufferInvalidated(const BufferHandle::Owner* owner)
{
    if (!handle_.isOwnedBy(owner)) return;
    CallBackScope scope(changing_);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    // A real buffer stops being read at once; a box without data stays
    // readable as null values.
    const bool realBuffer = handle_.buffer() != nullptr;
    handle_.invalidate(realBuffer);
    if (realBuffer) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        emptyFastBox();
    }
}

template <int N, class T, class Traits>
bool TypedViewBase<N, T, Traits>::prepareBufferRelease(const void* buffer, int& value)
{
    if (handle_.buffer() != buffer) return false;
    CallBackScope scope(changing_);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    value = std::max(value, 10000);
    handle_.invalidate(true);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    emptyFastBox();
    return true;
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner)
{
    // The fast path stops using the buffer: the box is emptied before the
    // reset and again after it, in case the reader fetched in between. The
    // reset counts itself in progress and raises the generation under the
    // owner's guard, exactly when it happens: the reader may have filled the
    // handle with the buffer after the test here.
    if (handle_.buffer() == buffer && handle_.isOwnedBy(owner.get())) emptyFastBox();
    if (handle_.tryThreadSafeReset(buffer, owner.get(), &changing_, &generation_)) emptyFastBox();
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::getIterator(TypedViewIterBase<N, T, Traits>& it, const FixedVector<N, int>& start,
                                              const FixedVector<N, int>& count) const
{
    it.view = this;
    for (int d = 0; d < N; ++d) {
        it.box.begin[d] = start[d];
        it.box.end[d] = Internal::wrappingAdd(start[d], count[d]);
        it.position[d] = start[d];
    }
    it.position[N - 1] = Internal::wrappingAdd(start[N - 1], -1);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::getIterator(TypedViewIterBase<N, T, Traits>& it) const
{
    getIterator(it, FixedVector<N, int>(0), size_);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::setPrefetchHint(const FixedVector<N, int>& start, const FixedVector<N, int>& count)
{
    IBufferAccessor& a = accessor();
    FixedVector<N, int> end;
    for (int d = 0; d < N; ++d) end[d] = Internal::wrappingAdd(start[d], count[d]);
    OpenEndedRange<4, int> box = viewBox<N>(start, end);
    box.intersect(viewBox<N>(FixedVector<N, int>(0), size_));
    a.setHint(IBufferAccessor::HINT_PREFETCH, box, 1.0f);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::cancelPrefetch()
{
    accessor().setHint(IBufferAccessor::HINT_CANCEL_PREFETCH, OpenEndedRange<4, int>(), 1.0f);
}

template <int N, class T, class Traits>
void TypedViewBase<N, T, Traits>::setCacheHint(bool on)
{
    IBufferAccessor& a = accessor();
    a.setHint(IBufferAccessor::HINT_CACHE, on ? viewBox<N>(FixedVector<N, int>(0), size_) : OpenEndedRange<4, int>(),
              1.0f);
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(int i, int j, int k, int l) const
{
    const int x[4] = {i, j, k, l};
    std::ptrdiff_t off = originOffset_;
    for (int d = 0; d < N; ++d) off += heldStride_[d] * x[d];
    // Axes beyond the view's use the handle's strides.
    const BufferHandle::ArrayInfo info = handle_.loadInfo();
    for (int d = N; d < 4; ++d) off += static_cast<std::ptrdiff_t>(info.strides[d]) * x[d];
    return off;
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(int i) const
{
    return offset(i, 0, 0, 0);
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(int i, int j) const
{
    return offset(i, j, 0, 0);
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(int i, int j, int k) const
{
    return offset(i, j, k, 0);
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(const FixedVector<2, int>& x) const
{
    return offset(x[0], x[1], 0, 0);
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(const FixedVector<3, int>& x) const
{
    return offset(x[0], x[1], x[2], 0);
}

template <int N, class T, class Traits>
std::ptrdiff_t TypedViewBase<N, T, Traits>::offset(const FixedVector<4, int>& x) const
{
    return offset(x[0], x[1], x[2], x[3]);
}

template class TypedViewBase<2, float, BoundsCheckViewTraits>;
template class TypedViewBase<2, unsigned char, BoundsCheckViewTraits>;
template class TypedViewBase<2, char, BoundsCheckViewTraits>;
template class TypedViewBase<3, float, BoundsCheckViewTraits>;

}
