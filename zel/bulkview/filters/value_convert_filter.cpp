#include "zel/bulkview/filters/value_convert_filter.h"

#include "zel/bulkview/filters/internal/temp_buffer_owner.h"
#include "zel/foundation/type_register.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace Kova::Tirsel::Zel::BulkView::Filters {

namespace {

// Whether a target buffer granted with held serves a request for access
// without asking the target again. A write request needs a buffer granted for
// writing: one granted for reading may be a copy that nobody writes back.
bool servesAccess(const BufferHandle& held, ZelEnums::Access access)
{
    if (held.isCompatibleAccess(access))
        return true;
    return access == ZelEnums::ACCESS_WRITE && held.access() == ZelEnums::ACCESS_READ_WRITE;
}

}

std::unique_ptr<IBufferAccessor> ValueConvertFilter::Apply(std::unique_ptr<IBufferAccessor> target, int valueSize,
                                                           const boost::shared_ptr<const IValueConverter>& forward,
                                                           const boost::shared_ptr<const IValueConverter>& backward)
{
    if (!target)
        throw std::invalid_argument("[ValueConvertFilter::Apply] Invalid argument: target accessor is null.");
    if (!forward)
        return target;
    // The temporary buffers hold valueSize bytes per sample of forward's
    // output; a smaller size would let the converter write past them.
    const int bits = TypeRegister::sizeofTypeInBits(forward->targetType());
    if (valueSize != (bits + 7) / 8)
        throw std::invalid_argument(
            "[ValueConvertFilter::Apply] Invalid argument: value size does not match the forward converter's target type.");
    if (backward && (backward->sourceType() != forward->targetType() || backward->targetType() != forward->sourceType()))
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
    if (failure)
        std::rethrow_exception(failure);
}

ValueConvertFilter::TempBufferOwner* ValueConvertFilter::ownerOf(const BufferHandle& handle) const
{
    BufferHandle::Owner* owner = handle.owner().get();
    if (owner == nullptr || owner->getUserData() != this)
        return nullptr;
    TempBufferOwner* mine = dynamic_cast<TempBufferOwner*>(owner);
    return mine != nullptr && mine->filter_ == this ? mine : nullptr;
}

void ValueConvertFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    // 1. Owner: the handle's own when it holds the only reference, else a new
    // one. A window left behind in an owner that another holder shares stays
    // pending: that holder may still write into it.
    TempBufferOwner* owner = ownerOf(handle);
    if (owner != nullptr && owner->isUniqueRef()) {
        owner->finish();
    } else {
        boost::intrusive_ptr<TempBufferOwner> fresh(new TempBufferOwner(*this, valueSize_));
        handle.setOwner(fresh.get());
        owner = fresh.get();
    }

    // 2. Target buffer: the one held when it contains the index and was
    // granted the access asked for, else a new one.
    BufferHandle& target = owner->targetHandle_;
    if (owner->tempBuffer() == nullptr || !target.contains(index) || !servesAccess(target, access)) {
        try {
            targetAccessor().getBuffer(index, access, target);
        } catch (...) {
            owner->releaseTarget();
            throw;
        }
        const BufferHandle::ArrayInfo& t = target.info();
        const int axis = t.end[2] - t.begin[2] > 1 ? 2 : (t.end[1] - t.begin[1] > 1 ? 1 : 0);
        int length = t.end[axis] - t.begin[axis];
        if (length > 100 && index[axis] != t.begin[axis])
            length = 64;
        try {
            owner->sizeLine(axis, length);
        } catch (...) {
            owner->releaseTarget();
            throw;
        }
    }

    const BufferHandle::ArrayInfo& t = target.info();
    if (target.isNull()) {
        // A box without data reads as null values above; nothing to convert
        // and nothing to write back.
        handle.updateBufferAndResetInfo(nullptr, access);
        BufferHandle::ArrayInfo& h = handle.info();
        h.begin = t.begin;
        h.end = t.end;
        return;
    }

    // 3. Window: [index, index + 1) on every axis but the line axis, along
    // which it holds up to lineLength samples around the index, moved back
    // to end at the target's end. The handle gets the requested access every
    // time, so that it never claims a write that will not go back.
    const int a = owner->lineAxis();
    const int length = owner->lineLength();
    handle.updateBufferAndResetInfo(owner->tempBuffer(), access);
    BufferHandle::ArrayInfo& h = handle.info();
    for (int d = 0; d < 4; ++d) {
        h.begin[d] = index[d];
        h.end[d] = index[d] + 1;
    }
    const int end = static_cast<int>(std::min<std::int64_t>(std::int64_t(index[a]) + length, t.end[a]));
    const int begin = std::max(end - length, t.begin[a]);
    h.begin[a] = begin;
    h.end[a] = end;
    h.strides[a] = 1;
    const int count = end - begin;
    int offset = t.bufferOffset;
    for (int d = 0; d < 4; ++d)
        offset += (h.begin[d] - t.begin[d]) * t.strides[d];

    // 4. Conversion, after every other pending window over these samples
    // went back.
    const OpenEndedRange<4, int> box(h.begin, h.end);
    if (pendingOwners_ > 0)
        writeBackOverlapping(owner, box);
    const int stride = t.strides[a];
    if (stride == 1)
        forwardConverter_->convertContiguous(target.buffer(), offset, owner->tempBuffer(), 0, count);
    else
        forwardConverter_->convertStrided(target.buffer(), offset, stride, owner->tempBuffer(), 0, 1, count);

    // 5. A window handed out for writing goes back later.
    if (access == ZelEnums::ACCESS_READ_WRITE || access == ZelEnums::ACCESS_WRITE)
        owner->setPending(count, offset, box);
}

void ValueConvertFilter::writeBackOverlapping(const TempBufferOwner* except, const OpenEndedRange<4, int>& box)
{
    for (TempBufferOwner* o = owners_; o != nullptr; o = o->next_) {
        if (o != except && o->isPending() && o->window_.intersects(box))
            o->flush();
    }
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
                if (!failure)
                    failure = std::current_exception();
            }
        }
        o->releaseTarget();
        if (forget) {
            o->filter_ = nullptr;
            o->prev_ = o->next_ = nullptr;
        }
        o = next;
    }
    if (forget)
        owners_ = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

void ValueConvertFilter::attach(TempBufferOwner* owner)
{
    owner->next_ = owners_;
    owner->prev_ = nullptr;
    if (owners_ != nullptr)
        owners_->prev_ = owner;
    owners_ = owner;
}

void ValueConvertFilter::detach(TempBufferOwner* owner)
{
    owner->clearPending();
    if (owner->prev_ != nullptr)
        owner->prev_->next_ = owner->next_;
    else
        owners_ = owner->next_;
    if (owner->next_ != nullptr)
        owner->next_->prev_ = owner->prev_;
    owner->prev_ = owner->next_ = nullptr;
    owner->filter_ = nullptr;
}

void ValueConvertFilter::accessorUpdated()
{
    std::exception_ptr failure;
    try {
        settleOwners(true, false);
    } catch (...) {
        failure = std::current_exception();
    }
    raiseAccessorUpdated(client());
    if (failure)
        std::rethrow_exception(failure);
}

void ValueConvertFilter::bufferInvalidated(const BufferHandle::Owner*)
{
}

bool ValueConvertFilter::prepareBufferRelease(const void*, int&)
{
    return false;
}

void ValueConvertFilter::releaseBuffer(const void*, boost::intrusive_ptr<BufferHandle::Owner>)
{
}

}
