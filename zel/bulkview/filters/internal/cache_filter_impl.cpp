#include "zel/bulkview/filters/internal/cache_filter_impl.h"

#include <algorithm>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters::Internal {

namespace {

// Positions are compared as unsigned numbers, so -1 (none) never passes.
inline bool validPosition(int position, std::size_t count)
{
    return static_cast<std::size_t>(static_cast<unsigned>(position)) < count;
}

}

template <int N>
CacheFilterImpl<N>::CacheFilterImpl(std::unique_ptr<IBufferAccessor> target, int sampleLimit, int halfFullEntryLimit,
                                    int tightEntryLimit)
    : CacheFilter(std::move(target)),
      prevIndex_(-1),
      predictedIndex_(-1),
      scanBackward_(false),
      region_(),
      cachedSamples_(0),
      sampleLimit_(sampleLimit),
      halfFullEntryLimit_(halfFullEntryLimit),
      tightEntryLimit_(tightEntryLimit)
{
    // A negative limit converts to a size beyond max_size().
    entries_.reserve(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(tightEntryLimit)));
}

template <int N>
CacheFilterImpl<N>::CacheFilterImpl(const CacheFilterImpl& other)
    : CacheFilter(other),
      prevIndex_(-1),
      predictedIndex_(-1),
      scanBackward_(false),
      region_(),
      cachedSamples_(0),
      sampleLimit_(other.sampleLimit_),
      halfFullEntryLimit_(other.halfFullEntryLimit_),
      tightEntryLimit_(other.tightEntryLimit_)
{
}

template <int N>
CacheFilterImpl<N>::~CacheFilterImpl() = default;

template <int N>
IBufferAccessor* CacheFilterImpl<N>::createClone() const
{
    return new CacheFilterImpl(*this);
}

template <int N>
typename CacheFilterImpl<N>::State CacheFilterImpl<N>::state()
{
    LightweightMutex::Lock lock(mutex_);
    return State{prevIndex_, predictedIndex_, scanBackward_, region_, cachedSamples_, entries_.size()};
}

template <int N>
OpenEndedRange<N, int> CacheFilterImpl<N>::box(const BufferHandle& handle)
{
    const BufferHandle::ArrayInfo& info = handle.info();
    OpenEndedRange<N, int> r;
    for (int d = 0; d < N; ++d) r.setAxis(d, info.begin[d], info.end[d]);
    return r;
}

template <int N>
bool CacheFilterImpl<N>::matches(const Entry& entry, const FixedVector<4, int>& index, ZelEnums::Access access,
                                 int axes)
{
    const BufferHandle::ArrayInfo& info = entry.handle.info();
    for (int d = 0; d < N; ++d)
        if (!(info.begin[d] <= index[d] && index[d] < info.end[d])) return false;
    // The axes beyond N only once the target uses them.
    for (int d = N; d < axes; ++d)
        if (!(info.begin[d] <= index[d] && index[d] < info.end[d])) return false;
    return (access == entry.handle.access() || access == ZelEnums::ACCESS_READ) && !entry.handle.isInvalidated();
}

template <int N>
bool CacheFilterImpl<N>::inRegion(const FixedVector<4, int>& index) const
{
    for (int d = 0; d < N; ++d)
        if (!(region_.begin[d] <= index[d] && index[d] < region_.end[d])) return false;
    return true;
}

template <int N>
void CacheFilterImpl<N>::found(std::size_t p, BufferHandle& handle)
{
    fill(handle, entries_[p].handle);
    if (validPosition(prevIndex_, entries_.size()))
        entries_[static_cast<std::size_t>(prevIndex_)].nextIndex = static_cast<int>(p);
    prevIndex_ = static_cast<int>(p);
    // Read after the link above, so a buffer found twice in a row predicts
    // itself.
    predictedIndex_ = entries_[p].nextIndex;
}

template <int N>
bool CacheFilterImpl<N>::lookup(const FixedVector<4, int>& index, ZelEnums::Access access, BufferHandle& handle,
                                unsigned& generation)
{
    LightweightMutex::Lock lock(mutex_);
    generation = generation_;
    const std::size_t n = entries_.size();

    if (validPosition(predictedIndex_, n)) {
        const Entry& predicted = entries_[static_cast<std::size_t>(predictedIndex_)];
        if (matches(predicted, index, access, lookupAxes_)) {
            fill(handle, predicted.handle);
            prevIndex_ = predictedIndex_;
            predictedIndex_ = predicted.nextIndex;
            return true;
        }
    }

    if (n == 0 || !inRegion(index)) return false;

    // The direction is fixed for this scan; a scan that passes the middle
    // without a match makes the next one start from the other end.
    const bool backward = scanBackward_;
    const std::size_t half = n / 2;
    for (std::size_t remaining = n; remaining > 0; --remaining) {
        const std::size_t p = backward ? remaining - 1 : n - remaining;
        if (matches(entries_[p], index, access, lookupAxes_)) {
            found(p, handle);
            return true;
        }
        if (remaining == half) scanBackward_ = !backward;
    }
    return false;
}

template <int N>
bool CacheFilterImpl<N>::addBuffer(const BufferHandle& fetched, unsigned generation, BufferHandle& handle,
                                   std::vector<Entry>& dropped)
{
    LightweightMutex::Lock lock(mutex_);
    if (generation != generation_) return false;

    const BufferHandle::ArrayInfo& info = fetched.info();
    std::uint32_t samples = 1;
    for (int d = 0; d < 4; ++d)
        samples *= static_cast<std::uint32_t>(info.end[d]) - static_cast<std::uint32_t>(info.begin[d]);
    const std::uint32_t old = cachedSamples_;
    cachedSamples_ = old + samples;

    const OpenEndedRange<N, int> fetchedBox = box(fetched);
    region_.unite(fetchedBox);
    const std::int64_t volume64 = std::min<std::int64_t>(region_.volume(), 4294967295LL);
    const std::uint32_t volume = static_cast<std::uint32_t>(volume64);

    const std::uint32_t count = static_cast<std::uint32_t>(entries_.size());
    const bool flush = cachedSamples_ > static_cast<std::uint32_t>(sampleLimit_) ||
                       (count >= static_cast<std::uint32_t>(tightEntryLimit_) && volume > cachedSamples_) ||
                       (count >= static_cast<std::uint32_t>(halfFullEntryLimit_) && volume / 2 >= old);

    if (flush) {
        dropped.swap(entries_);
        nullEntries_ = 0;
        cachedSamples_ = samples;
        prevIndex_ = -1;
        predictedIndex_ = -1;
        region_ = fetchedBox;
        entries_.reserve(static_cast<std::size_t>(count) + 1);
    } else if (fetched.buffer() != nullptr && nullEntries_ != 0) {
        // A null buffer said there was no data in its box. Once the target
        // hands out storage there (it allocates for write requests), the
        // null entries it overlaps would hide that storage from readers.
        unsigned nullsLeft = 0;
        eraseEntries(
            [&](const Entry& e) {
                if (e.handle.buffer() != nullptr) return false;
                if (box(e.handle).intersects(fetchedBox)) return true;
                ++nullsLeft;
                return false;
            },
            dropped);
        nullEntries_ = nullsLeft;
    }

    const std::size_t n = entries_.size();
    entries_.push_back(Entry{fetched, -1});
    if (fetched.buffer() == nullptr) ++nullEntries_;
    if (validPosition(prevIndex_, n)) entries_[static_cast<std::size_t>(prevIndex_)].nextIndex = static_cast<int>(n);
    prevIndex_ = static_cast<int>(n);
    predictedIndex_ = -1;

    fill(handle, fetched);
    return true;
}

template <int N>
void CacheFilterImpl<N>::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    for (;;) {
        unsigned generation = 0;
        if (lookup(index, access, handle, generation)) return;

        // The target fills a handle of this thread's own: the caller's handle
        // may be reset from another thread meanwhile, so it is only written
        // through its guarded operations, under the cache's lock.
        BufferHandle fetched;
        targetAccessor().getBuffer(index, access, fetched);

        // Entries that leave the cache are released after the lock.
        std::vector<Entry> dropped;
        if (addBuffer(fetched, generation, handle, dropped)) return;
        // A call-back overlapped the fetch: what the target handed out may
        // be gone already. Ask again.
    }
}

template class CacheFilterImpl<2>;
template class CacheFilterImpl<3>;
template class CacheFilterImpl<4>;

}
