#include "zel/bulkview/filters/value_convert_filter.h"

#include "zel/bulkview/filters/internal/handle_offsets.h"
#include "zel/bulkview/filters/internal/temp_buffer_owner.h"
#include "zel/bulkview/view_exceptions.h"
#include "zel/foundation/type_register.h"
#include "zel/platform/type_name.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkView::Filters {

namespace {

// What a window refused for its offsets says.
const char* const beyond =
    "[ValueConvertFilter::getBuffer] The window lies beyond the 32-bit offsets of the target buffer.";

// Whether a target buffer granted with held serves a request for access
// without asking the target again. A write request needs a buffer granted for
// writing: one granted for reading may be a copy that nobody writes back.
bool servesAccess(const BufferHandle& held, ZelEnums::Access access)
{
    if (held.isCompatibleAccess(access)) return true;
    return access == ZelEnums::ACCESS_WRITE && held.access() == ZelEnums::ACCESS_READ_WRITE;
}

}

std::unique_ptr<IBufferAccessor> ValueConvertFilter::Apply(std::unique_ptr<IBufferAccessor> target, int valueSize,
                                                           const boost::shared_ptr<const IValueConverter>& forward,
                                                           const boost::shared_ptr<const IValueConverter>& backward)
{
    if (!target) throw std::invalid_argument("[ValueConvertFilter::Apply] Invalid argument: target accessor is null.");
    if (!forward) return target;
    // The temporary buffers hold valueSize bytes per sample of forward's
    // output; a smaller size would let the converter write past them.
    const int bits = TypeRegister::sizeofTypeInBits(forward->targetType());
    if (valueSize != (bits + 7) / 8)
        throw std::invalid_argument("[ValueConvertFilter::Apply] Invalid argument: value size does not match the "
                                    "forward converter's target type.");
    if (backward &&
        (backward->sourceType() != forward->targetType() || backward->targetType() != forward->sourceType()))
        throw std::invalid_argument(
            "[ValueConvertFilter::Apply] Invalid argument: backward converter does not convert the forward converter's "
            "target type back to its source type.");
    return std::unique_ptr<IBufferAccessor>(new ValueConvertFilter(std::move(target), valueSize, forward, backward));
}

ValueConvertFilter::ValueConvertFilter(std::unique_ptr<IBufferAccessor> target, int valueSize,
                                       const boost::shared_ptr<const IValueConverter>& forward,
                                       const boost::shared_ptr<const IValueConverter>& backward)
    : StatefulBufferAccessorFilter(std::move(target)),
      valueSize_(valueSize),
      forwardConverter_(forward),
      backwardConverter_(backward),
      sampleBits_(TypeRegister::sizeofTypeInBits(forward->targetType())),
      owners_(nullptr),
      pendingOwners_(0)
{
}

ValueConvertFilter::ValueConvertFilter(const ValueConvertFilter& other)
    : StatefulBufferAccessorFilter(other),
      valueSize_(other.valueSize_),
      forwardConverter_(other.forwardConverter_),
      backwardConverter_(other.backwardConverter_),
      sampleBits_(other.sampleBits_),
      owners_(nullptr),
      pendingOwners_(0)
{
}

ValueConvertFilter::~ValueConvertFilter()
{
    try {
        settleOwners(true, true);
    } catch (...) {
        // A write-back that failed is lost; the owners are detached anyway.
    }
    StatefulBufferAccessorFilter::dispose();
}

FixedVector<4, int> ValueConvertFilter::getSize() const
{
    return targetAccessor().getSize();
}

void ValueConvertFilter::setHint(HintType type, const OpenEndedRange<4, int>& range, float weight)
{
    targetAccessor().setHint(type, range, weight);
}

IBufferAccessor* ValueConvertFilter::createClone() const
{
    return new ValueConvertFilter(*this);
}

void ValueConvertFilter::dispose(bool flag)
{
    std::exception_ptr failure;
    try {
        settleOwners(true, false);
    } catch (...) {
        failure = std::current_exception();
    }
    StatefulBufferAccessorFilter::dispose(flag);
    if (failure) std::rethrow_exception(failure);
}

ValueConvertFilter::TempBufferOwner* ValueConvertFilter::ownerOf(const BufferHandle& handle) const
{
    BufferHandle::Owner* owner = handle.owner().get();
    if (owner == nullptr || owner->getUserData() != this) return nullptr;
    TempBufferOwner* mine = dynamic_cast<TempBufferOwner*>(owner);
    return mine != nullptr && mine->filter_ == this ? mine : nullptr;
}

// One window in the target buffer: its box in the target's coordinates,
// the number of samples along the line axis, the linear offset of its first
// sample in the target buffer and the target's stride along the line.
struct ValueConvertFilter::Window
{
    OpenEndedRange<4, int> box;
    int count;
    int offset;
    int stride;
};

void ValueConvertFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    TempBufferOwner& owner = ownerFor(handle);
    fetchTarget(owner, index, access);
    const BufferHandle& target = owner.targetHandle();
    if (target.isNull()) {
        // A box without data reads as null values above; nothing to convert
        // and nothing to write back.
        BufferHandle::ArrayInfo info{target.info().begin, target.info().end, FixedVector<4, int>(0), 0};
        handle.update(nullptr, info, access);
        return;
    }
    const Window window = windowAt(owner, index);
    dropWindowsOver(owner, window.box, access);
    convert(owner, window);
    handOut(owner, window, access, handle);
}

ValueConvertFilter::TempBufferOwner& ValueConvertFilter::ownerFor(BufferHandle& handle)
{
    // A window left behind in an owner that another holder shares stays
    // pending: that holder may still write into it.
    TempBufferOwner* owner = ownerOf(handle);
    if (owner != nullptr && owner->isUniqueRef()) {
        owner->finish();
        return *owner;
    }
    boost::intrusive_ptr<TempBufferOwner> fresh(new TempBufferOwner(*this, valueSize_));
    handle.setOwner(fresh.get());
    return *fresh;
}

void ValueConvertFilter::fetchTarget(TempBufferOwner& owner, const FixedVector<4, int>& index, ZelEnums::Access access)
{
    BufferHandle& target = owner.targetHandle_;
    if (owner.tempBuffer() != nullptr && target.contains(index) && servesAccess(target, access)) return;
    try {
        targetAccessor().getBuffer(index, access, target);
        // Samples of another type than the forward converter reads would be
        // read with the wrong size, past the buffer; an unknown type (that of
        // void) is taken on trust.
        const std::type_info& type = target.elementType();
        if (type != typeid(void) && type != forwardConverter_->sourceType())
            throw ViewAccessorException(
                targetAccessor(),
                "Delivered samples of type " + Platform::readableTypeName(type) + " to a conversion of " +
                    Platform::readableTypeName(forwardConverter_->sourceType()) + " samples at ",
                index);
        const BufferHandle::ArrayInfo& t = target.info();
        const int axis = t.end[2] - t.begin[2] > 1 ? 2 : (t.end[1] - t.begin[1] > 1 ? 1 : 0);
        const std::int64_t extent = std::int64_t(t.end[axis]) - t.begin[axis];
        const int length = extent > 100 && index[axis] != t.begin[axis] ? 64 : Internal::toHandleField(extent, beyond);
        owner.sizeLine(axis, length);
    } catch (...) {
        owner.releaseTarget();
        throw;
    }
}

ValueConvertFilter::Window ValueConvertFilter::windowAt(const TempBufferOwner& owner, const FixedVector<4, int>& index)
{
    // [index, index + 1) on every axis but the line axis, along which the
    // window holds up to lineLength samples from the index, moved back to end
    // at the target's end.
    const BufferHandle::ArrayInfo& t = owner.targetHandle().info();
    const int a = owner.lineAxis();
    const int length = owner.lineLength();
    const int end = static_cast<int>(std::min<std::int64_t>(std::int64_t(index[a]) + length, t.end[a]));
    const int begin = static_cast<int>(std::max<std::int64_t>(std::int64_t(end) - length, t.begin[a]));
    Window w;
    w.count = end - begin;
    w.stride = t.strides[a];
    // Offsets in 64 bits: the first and the last sample of the window must
    // lie where the handle's 32-bit offsets reach.
    std::int64_t first = t.bufferOffset;
    for (int d = 0; d < 4; ++d) {
        const int from = d == a ? begin : index[d];
        w.box.begin[d] = from;
        w.box.end[d] = d == a ? end : index[d] + 1;
        first += (std::int64_t(from) - t.begin[d]) * t.strides[d];
    }
    const std::int64_t last = first + std::int64_t(w.count > 0 ? w.count - 1 : 0) * w.stride;
    Internal::toHandleField(last, beyond);
    w.offset = Internal::toHandleField(first, beyond);
    return w;
}

void ValueConvertFilter::dropWindowsOver(const TempBufferOwner& owner, const OpenEndedRange<4, int>& box,
                                         ZelEnums::Access access)
{
    const bool writes = access == ZelEnums::ACCESS_READ_WRITE || access == ZelEnums::ACCESS_WRITE;
    if (!writes && pendingOwners_ == 0) return;
    std::vector<boost::intrusive_ptr<TempBufferOwner>> overlapping;
    for (TempBufferOwner* o = owners_; o != nullptr; o = o->next_) {
        if (o != &owner && o->hasWindow() && (writes || o->isPending()) && o->window().intersects(box))
            overlapping.emplace_back(o);
    }
    dropWindows(overlapping);
}

void ValueConvertFilter::dropWindows(const std::vector<boost::intrusive_ptr<TempBufferOwner>>& owners)
{
    for (const boost::intrusive_ptr<TempBufferOwner>& o : owners) {
        // The holders go first: a conversion filter above writes its own
        // windows into this one before it goes back.
        if (IClient* c = clientPtr()) raiseReleaseBuffer(*c, o->tempBuffer(), o);
        if (o->filter_ != this) continue;
        o->flush();
        o->releaseTarget();
    }
}

void ValueConvertFilter::convert(TempBufferOwner& owner, const Window& window) const
{
    const BufferHandle& target = owner.targetHandle();
    if (window.stride == 1)
        forwardConverter_->convertContiguous(target.buffer(), window.offset, owner.tempBuffer(), 0, window.count);
    else
        forwardConverter_->convertStrided(target.buffer(), window.offset, window.stride, owner.tempBuffer(), 0, 1,
                                          window.count);
    owner.setWindow(window.box);
}

void ValueConvertFilter::handOut(TempBufferOwner& owner, const Window& window, ZelEnums::Access access,
                                 BufferHandle& handle) const
{
    // The handle gets the requested access every time, so that it never
    // claims a write that will not go back.
    BufferHandle::ArrayInfo info{window.box.begin, window.box.end, FixedVector<4, int>(0), 0};
    info.strides[owner.lineAxis()] = 1;
    handle.update(owner.tempBuffer(), info, access);
    if (access == ZelEnums::ACCESS_READ_WRITE || access == ZelEnums::ACCESS_WRITE)
        owner.setPending(window.count, window.offset);
}

void ValueConvertFilter::settleOwners(bool writeBack, bool forget)
{
    std::exception_ptr failure;
    TempBufferOwner* o = owners_;
    while (o != nullptr) {
        TempBufferOwner* next = o->next_;
        if (writeBack) {
            try {
                o->flush();
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        o->releaseTarget();
        if (forget) {
            o->filter_ = nullptr;
            o->prev_ = o->next_ = nullptr;
        }
        o = next;
    }
    if (forget) owners_ = nullptr;
    if (failure) std::rethrow_exception(failure);
}

void ValueConvertFilter::attach(TempBufferOwner* owner)
{
    owner->next_ = owners_;
    owner->prev_ = nullptr;
    if (owners_ != nullptr) owners_->prev_ = owner;
    owners_ = owner;
}

void ValueConvertFilter::detach(TempBufferOwner* owner)
{
    owner->clearPending();
    if (owner->prev_ != nullptr)
        owner->prev_->next_ = owner->next_;
    else
        owners_ = owner->next_;
    if (owner->next_ != nullptr) owner->next_->prev_ = owner->prev_;
    owner->prev_ = owner->next_ = nullptr;
    owner->filter_ = nullptr;
}

void ValueConvertFilter::accessorUpdated()
{
    // The chain above is told first: a conversion filter there writes its
    // windows back into this filter's windows, which then go back into the
    // target while it still holds the data they were converted from.
    raiseAccessorUpdated(client());
    settleOwners(true, false);
}

void ValueConvertFilter::bufferInvalidated(const BufferHandle::Owner*) {}

bool ValueConvertFilter::prepareBufferRelease(const void*, int&)
{
    return false;
}

void ValueConvertFilter::releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner)
{
    // Only a conversion filter below drops its windows this way, on the
    // reader's thread; the host's buffers stay valid while a handle holds
    // their owner, and their call-backs may come from other threads.
    if (dynamic_cast<const TempBufferOwner*>(owner.get()) == nullptr) return;
    // An owner without a live window is being refilled (this filter asked
    // the target for it) and holds nothing to drop.
    std::vector<boost::intrusive_ptr<TempBufferOwner>> converted;
    for (TempBufferOwner* o = owners_; o != nullptr; o = o->next_) {
        if (o->hasWindow() && o->targetHandle_.buffer() == buffer && o->targetHandle_.isOwnedBy(owner.get()))
            converted.emplace_back(o);
    }
    dropWindows(converted);
}

}
