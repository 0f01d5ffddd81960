#include "zel/bulkview/old/controller_adapter.h"

#include "zel/foundation/exceptions/internal/text_exception.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Old {

namespace {

const char* const SingleViewText =
    "[ControllerAdapter::open] ControllerAdapter instances may only be used by a single view.";
const char* const SmallDatasetsText = "The controller adapter only supports small datasets, and should be phased out.";
const char* const NotOpenText = "[ControllerAdapter::buffer] The controller is not open.";
const char* const BrickRangeText = "[ControllerAdapter::buffer] Brick number is out of range.";
const char* const OutsideAccessorText = "[ControllerAdapter::buffer] The sample lies outside the accessor's data.";
const char* const BrokenContractText =
    "[ControllerAdapter::buffer] The accessor handed out a buffer that does not hold the sample.";
const char* const OffsetText = "[ControllerAdapter::buffer] The sample's byte offset does not fit in 64 bits.";

// The product of the brick counts of the three axes, saturated at 2^62 (far
// above every limit it is compared with).
long long brickProduct(const long long (&n)[3])
{
    long long product = 1;
    for (long long count : n) {
        if (__builtin_mul_overflow(product, count, &product)) return 1LL << 62;
    }
    return product;
}

std::ptrdiff_t checkedMulAdd(std::ptrdiff_t sum, long long a, long long b)
{
    long long term;
    if (__builtin_mul_overflow(a, b, &term) || __builtin_add_overflow(sum, term, &sum))
        throw std::runtime_error(OffsetText);
    return sum;
}

}

ControllerAdapter::ControllerAdapter(std::unique_ptr<IBufferAccessor> accessor, int vtSize)
    : accessor_(std::move(accessor)),
      dataSize_(0),
      brickSize_(1),
      vtSize_(vtSize),
      bricksPerRow_(0),
      bricksPerSlice_(0),
      opened_(false),
      counted_(false),
      brickCount_(0),
      accessorSize_(0),
      sizeStale_(false),
      held_(),
      heldBuffer_(nullptr),
      heldAccess_(ZelEnums::ACCESS_NONE),
      rowI0_(0),
      rowEnd_(0),
      rowFirst_(0),
      rowSpan_(0),
      rowBase_(nullptr),
      rowStep_(0),
      releasesStarted_(0),
      releasesFinished_(0),
      fetcher_(std::thread::id())
{
    if (accessor_ == nullptr) throw std::invalid_argument("[ControllerAdapter] Accessor is null.");
    accessorSize_ = accessor_->getSize();
    for (int d = 0; d < 3; ++d) dataSize_[d] = accessorSize_[d];
    accessor_->setClient(this);
}

ControllerAdapter::~ControllerAdapter()
{
    dropHeld();
    releaseHandle();
    destroyAccessor();
}

void* ControllerAdapter::buffer(int, MemoryModel model, void*, int b, ZelEnums::Access access)
{
    if (model != MEMORY_MODEL_DEFAULT) return nullptr;
    // The held row: no accessor call, no division.
    const unsigned along = static_cast<unsigned>(b) - static_cast<unsigned>(rowFirst_);
    if (__builtin_expect(along < rowSpan_.load(std::memory_order_relaxed) && access == heldAccess_, 1))
        return rowBase_ + static_cast<std::ptrdiff_t>(along) * rowStep_;
    return serve(b, access);
}

int ControllerAdapter::vtsize()
{
    return vtSize_;
}

int ControllerAdapter::size(int axis)
{
    return dataSize_.at(axis);
}

int ControllerAdapter::brick(int, int i, int j, int k)
{
    if (!counted_) throw Exceptions::Internal::TextException("[ControllerAdapter::brick] The controller is not open.");
    checkInData("[ControllerAdapter::brick]", i, j, k);
    return static_cast<int>(brickID(i, j, k));
}

int ControllerAdapter::offset(int, int i, int j, int k)
{
    checkInData("[ControllerAdapter::offset]", i, j, k);
    const long long inBrick =
        ((static_cast<long long>(i % brickSize_[0]) * brickSize_[1] + j % brickSize_[1]) * brickSize_[2] +
         k % brickSize_[2]) *
        vtSize_;
    return static_cast<int>(inBrick);
}

int ControllerAdapter::open()
{
    if (opened_ || accessor_ == nullptr) throw Exceptions::Internal::TextException(SingleViewText);
    brickSize_ = FixedVector<3, int>(1);
    opened_ = true;
    long long n[3];
    for (int d = 0; d < 3; ++d) n[d] = (static_cast<long long>(dataSize_[d]) + brickSize_[d] - 1) / brickSize_[d];
    const long long count = brickProduct(n);
    if (count >= 2147483648LL) throw Exceptions::Internal::TextException(SmallDatasetsText);
    bricksPerRow_ = static_cast<int>(n[0]);
    // Wraps (like the 32-bit product it is) only when another axis is empty,
    // and then no brick exists that would use it.
    bricksPerSlice_ = static_cast<int>(static_cast<unsigned>(n[0]) * static_cast<unsigned>(n[1]));
    brickCount_ = n[0] > 0 && n[1] > 0 && n[2] > 0 ? static_cast<int>(count) : 0;
    counted_ = true;
    return 0;
}

void ControllerAdapter::close(int)
{
    opened_ = false;
    dropHeld();
    releaseHandle();
    destroyAccessor();
}

void ControllerAdapter::flush(int, void*) {}

IController::FeatureMask ControllerAdapter::features()
{
    return FEATURES_ADAPTER;
}

void ControllerAdapter::setHint(int, int, int, int, int) {}

void ControllerAdapter::bufferAndLinearInfo(int, MemoryModel, void*, int, int, int, ZelEnums::Access, void*& buffer,
                                            int&, int&, int&, int&, int&, int&, int&, int&, int&)
{
    buffer = nullptr;
}

long long ControllerAdapter::brickID(int i, int j, int k) const
{
    return i / brickSize_[0] + static_cast<long long>(j / brickSize_[1]) * bricksPerRow_ +
           static_cast<long long>(k / brickSize_[2]) * bricksPerSlice_;
}

FixedVector<3, int> ControllerAdapter::brickPos(int b) const
{
    FixedVector<3, int> x;
    x[0] = (b % bricksPerRow_) * brickSize_[0];
    x[1] = ((b % bricksPerSlice_) / bricksPerRow_) * brickSize_[1];
    x[2] = (b / bricksPerSlice_) * brickSize_[2];
    return x;
}

void ControllerAdapter::checkInData(const char* where, int i, int j, int k) const
{
    const int x[3] = {i, j, k};
    for (int d = 0; d < 3; ++d) {
        if (static_cast<unsigned>(x[d]) >= static_cast<unsigned>(std::max(dataSize_[d], 0)))
            throw std::out_of_range(std::string(where) + " Index is outside the data.");
    }
}

void* ControllerAdapter::serve(int b, ZelEnums::Access access)
{
    if (!counted_ || accessor_ == nullptr) throw Exceptions::Internal::TextException(NotOpenText);
    if (b < 0 || b >= brickCount_) throw std::out_of_range(BrickRangeText);
    const FixedVector<3, int> x = brickPos(b);
    if (rowSpan_.load(std::memory_order_acquire) != 0 && heldAccess_ == access && heldBoxContains(x))
        return selectRow(x);
    return fetch(x, access);
}

void* ControllerAdapter::fetch(const FixedVector<3, int>& x, ZelEnums::Access access)
{
    for (;;) {
        if (sizeStale_.exchange(false)) {
            try {
                accessorSize_ = accessor_->getSize();
            } catch (...) {
                sizeStale_.store(true);
                throw;
            }
        }
        bool inside = accessorSize_[3] > 0;
        for (int d = 0; d < 3; ++d) inside = inside && x[d] < accessorSize_[d];
        if (!inside) throw std::out_of_range(OutsideAccessorText);

        dropHeld();
        // A stale handle is let go first: its flag would outlive the refill
        // and make the fill below count as stale as well.
        if (handle_.isInvalidated()) releaseHandle();
        const FetchMark mark(fetcher_);
        const unsigned releases = quietReleases();
        FixedVector<4, int> index;
        index[0] = x[0];
        index[1] = x[1];
        index[2] = x[2];
        index[3] = 0;
        accessor_->getBuffer(index, access, handle_);
        void* buffer = handle_.buffer();
        const ZelEnums::Access granted = handle_.access();
        adopt(buffer, granted);
        // An accessor grants some access: none means the handle was reset.
        const bool holds = granted != ZelEnums::ACCESS_NONE && heldBoxContains(x);
        void* result = nullptr;
        if (holds) {
            result = selectRow(x);
            // Published last, then fenced: a call-back marks the handle
            // stale, fences and then drops the held box. Either its drop
            // comes after this store and wins, or the test below sees the
            // stale handle.
            rowSpan_.store(static_cast<unsigned>(rowEnd_ - rowI0_), std::memory_order_release);
        }
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // No release from another thread ran meanwhile, and the handle is as
        // it was filled: what was read of it is whole.
        if (granted != ZelEnums::ACCESS_NONE && !handle_.isInvalidated() && handle_.buffer() == buffer &&
            handle_.access() == granted && releasesStarted_.load(std::memory_order_acquire) == releases) {
            if (!holds) throw std::runtime_error(BrokenContractText);
            return result;
        }
        // Invalidated or reset while it was taken over: the box read may be
        // torn as well. Ask again.
        dropHeld();
        releaseHandle();
    }
}

unsigned ControllerAdapter::quietReleases() const
{
    for (;;) {
        // Finished first: when the count of started releases then equals
        // it, every release that had started has finished.
        const unsigned finished = releasesFinished_.load(std::memory_order_acquire);
        const unsigned started = releasesStarted_.load(std::memory_order_acquire);
        if (started == finished) return started;
        std::this_thread::yield();
    }
}

void ControllerAdapter::adopt(void* buffer, ZelEnums::Access access)
{
    // Read through the handle's atomic readers: a call-back on another
    // thread may reset the handle meanwhile (the caller then asks again).
    // Its strides and offset come from offsets of neighbouring indices,
    // which the handle forms in wrapping 32-bit arithmetic, exactly.
    const OpenEndedRange<4, int> box = handle_.range4();
    held_.begin = box.begin;
    held_.end = box.end;
    held_.bufferOffset = handle_.offset(box.begin);
    for (int d = 0; d < 4; ++d) {
        FixedVector<4, int> next = box.begin;
        next[d] = static_cast<int>(static_cast<unsigned>(next[d]) + 1u);
        held_.strides[d] =
            static_cast<int>(static_cast<unsigned>(handle_.offset(next)) - static_cast<unsigned>(held_.bufferOffset));
    }
    heldBuffer_ = static_cast<char*>(buffer);
    heldAccess_ = access;
    rowI0_ = std::max(held_.begin[0], 0);
    rowEnd_ = std::min({held_.end[0], dataSize_[0], accessorSize_[0]});
    rowStep_ = heldBuffer_ != nullptr ? checkedMulAdd(0, held_.strides[0], vtSize_) : 0;
}

bool ControllerAdapter::heldBoxContains(const FixedVector<3, int>& x) const
{
    bool in = held_.begin[3] <= 0 && 0 < held_.end[3];
    for (int d = 0; d < 3; ++d) in = in && held_.begin[d] <= x[d] && x[d] < held_.end[d];
    return in;
}

std::ptrdiff_t ControllerAdapter::byteOffset(const FixedVector<3, int>& x) const
{
    std::ptrdiff_t elements = held_.bufferOffset;
    for (int d = 0; d < 4; ++d) {
        const long long coordinate = d < 3 ? x[d] : 0;
        elements = checkedMulAdd(elements, coordinate - held_.begin[d], held_.strides[d]);
    }
    return checkedMulAdd(0, elements, vtSize_);
}

void* ControllerAdapter::selectRow(const FixedVector<3, int>& x)
{
    FixedVector<3, int> first = x;
    first[0] = rowI0_;
    if (heldBuffer_ != nullptr) {
        const std::ptrdiff_t start = byteOffset(first);
        // The last brick of the row must be reachable without overflow too.
        checkedMulAdd(start, rowEnd_ - rowI0_ - 1, rowStep_);
        rowBase_ = heldBuffer_ + start;
    } else {
        rowBase_ = nullptr;
    }
    rowFirst_ = static_cast<int>(brickID(first[0], first[1], first[2]));
    return rowBase_ + static_cast<std::ptrdiff_t>(x[0] - rowI0_) * rowStep_;
}

void ControllerAdapter::dropHeld()
{
    rowSpan_.store(0, std::memory_order_release);
}

void ControllerAdapter::releaseHandle()
{
    handle_.reset(true);
}

void ControllerAdapter::destroyAccessor()
{
    // The field is cleared before the chain goes, so that call-backs raised
    // while it is deleted find no accessor.
    std::unique_ptr<IBufferAccessor> chain = std::move(accessor_);
    chain.reset();
}

void ControllerAdapter::accessorUpdated()
{
    sizeStale_.store(true);
    handle_.invalidate(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    dropHeld();
}

void ControllerAdapter::bufferInvalidated(const BufferHandle::Owner* owner)
{
    if (!handle_.isOwnedBy(owner)) return;
    handle_.invalidate(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    dropHeld();
}

bool ControllerAdapter::prepareBufferRelease(const void* buffer, int& value)
{
    if (handle_.buffer() != buffer) return false;
    value = std::max(value, 10000);
    handle_.invalidate(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    dropHeld();
    return true;
}

void ControllerAdapter::releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner)
{
    // A release from another thread may reset the handle while a fetch
    // fills or reads it: it is counted, at its start and at its end, so that
    // the fetch waits for it or asks again. One raised by the accessor inside
    // the fetch, on the fetch's thread, is over before the fetch looks at the
    // handle and needs no count.
    const bool withinFetch = fetcher_.load(std::memory_order_acquire) == std::this_thread::get_id();
    if (!withinFetch) releasesStarted_.fetch_add(1, std::memory_order_seq_cst);
    // The held box must not serve once the handle is reset: it is dropped
    // before the reset and again after it, in case the reader fetched in
    // between.
    if (handle_.buffer() == buffer && handle_.isOwnedBy(owner.get())) dropHeld();
    if (handle_.tryThreadSafeReset(buffer, owner)) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        dropHeld();
    }
    if (!withinFetch) releasesFinished_.fetch_add(1, std::memory_order_seq_cst);
}

std::unique_ptr<IBufferAccessor> ControllerAdapter::releaseAccessor()
{
    dropHeld();
    releaseHandle();
    return std::move(accessor_);
}

}
