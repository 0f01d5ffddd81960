#include "zel/bulkview/filters/cache_filter.h"

#include "zel/bulkview/filters/internal/cache_filter_impl.h"

#include <stdexcept>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

std::unique_ptr<IBufferAccessor> CacheFilter::Apply(std::unique_ptr<IBufferAccessor> target, int sampleLimit,
                                                    int halfFullEntryLimit, int tightEntryLimit)
{
    if (!target) throw std::invalid_argument("[CacheFilter::Apply] Invalid argument: target accessor is null.");

    const FixedVector<4, int> size = target->getSize();
    if (size[3] > 1)
        return std::make_unique<Internal::CacheFilterImpl<4>>(std::move(target), sampleLimit, halfFullEntryLimit,
                                                              tightEntryLimit);
    if (size[2] > 1)
        return std::make_unique<Internal::CacheFilterImpl<3>>(std::move(target), sampleLimit, halfFullEntryLimit,
                                                              tightEntryLimit);
    if (size[1] > 1)
        return std::make_unique<Internal::CacheFilterImpl<2>>(std::move(target), sampleLimit, halfFullEntryLimit,
                                                              tightEntryLimit);
    return target;
}

CacheFilter::CacheFilter(std::unique_ptr<IBufferAccessor> target) : StatefulBufferAccessorFilter(std::move(target)) {}

CacheFilter::CacheFilter(const CacheFilter& other) : StatefulBufferAccessorFilter(other) {}

CacheFilter::~CacheFilter()
{
    // The owners of the cached buffers may belong to the target: they are
    // released while it still exists (the base deletes it afterwards).
    entries_.clear();
}

FixedVector<4, int> CacheFilter::getSize() const
{
    return targetAccessor().getSize();
}

void CacheFilter::setHint(HintType type, const OpenEndedRange<4, int>& range, float weight)
{
    targetAccessor().setHint(type, range, weight);
}

void CacheFilter::eraseAllEntries(std::vector<Entry>& dropped)
{
    ++generation_;
    dropped.swap(entries_);
    nullEntries_ = 0;
    entries_.reserve(dropped.capacity());
}

void CacheFilter::dispose(bool flag)
{
    {
        std::vector<Entry> dropped;
        LightweightMutex::Lock lock(mutex_);
        eraseAllEntries(dropped);
    }
    StatefulBufferAccessorFilter::dispose(flag);
}

std::unique_ptr<IBufferAccessor> CacheFilter::replaceTargetAccessor(std::unique_ptr<IBufferAccessor> target)
{
    {
        std::vector<Entry> dropped;
        LightweightMutex::Lock lock(mutex_);
        eraseAllEntries(dropped);
    }
    return StatefulBufferAccessorFilter::replaceTargetAccessor(std::move(target));
}

bool CacheFilter::removeBuffer(const void* buffer)
{
    std::vector<Entry> dropped;
    LightweightMutex::Lock lock(mutex_);
    ++generation_;
    return eraseEntries([buffer](const Entry& e) { return e.handle.buffer() == buffer; }, dropped);
}

void CacheFilter::accessorUpdated()
{
    // The new target may use more axes than the cache was made for.
    const FixedVector<4, int> size = targetAccessor().getSize();
    int axes = 4;
    while (axes > 1 && size[axes - 1] <= 1) --axes;
    {
        std::vector<Entry> dropped;
        LightweightMutex::Lock lock(mutex_);
        eraseAllEntries(dropped);
        lookupAxes_ = axes;
    }
    raiseAccessorUpdated(client());
}

void CacheFilter::bufferInvalidated(const BufferHandle::Owner* owner)
{
    {
        std::vector<Entry> dropped;
        LightweightMutex::Lock lock(mutex_);
        ++generation_;
        eraseEntries([owner](const Entry& e) { return e.handle.owner().get() == owner; }, dropped);
    }
    raiseBufferInvalidated(client(), owner);
}

bool CacheFilter::prepareBufferRelease(const void* buffer, int& value)
{
    // Dropped before the client is told, like the other call-backs: a reader
    // whose handle the client invalidates must not find the buffer here again.
    const bool cached = removeBuffer(buffer);
    const bool held = raisePrepareBufferRelease(client(), buffer, value);
    return held || cached;
}

void CacheFilter::releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner)
{
    removeBuffer(buffer);
    raiseReleaseBuffer(client(), buffer, owner);
}

void CacheFilter::fill(BufferHandle& handle, const BufferHandle& from)
{
    handle.update(from.buffer(), from.info(), from.access());
    if (!handle.isOwnedBy(from.owner().get())) handle.setOwner(from.owner().get());
    // Only a target can hand out a handle that is stale already; the caller
    // is told so, as if the target had filled its handle itself.
    if (from.isInvalidated()) handle.invalidate(false);
}

}
