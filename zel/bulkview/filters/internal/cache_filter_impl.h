#ifndef ZEL_BULKVIEW_FILTERS_INTERNAL_CACHE_FILTER_IMPL_H
#define ZEL_BULKVIEW_FILTERS_INTERNAL_CACHE_FILTER_IMPL_H

#include "zel/bulkview/filters/cache_filter.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters::Internal {

// The cache over the first N axes of the data (N = 2, 3 or 4).
//
// Lookups test the first N axes of an index against the entries' boxes, and
// the axes after them as well once the target uses them (its size may grow
// new axes at accessorUpdated); the bounding box of what was cached, which
// refuses requests outside it without a scan and decides the flushes, covers
// the first N.
// Each entry remembers which entry was asked for right after it, so a reader
// that walks the same buffers again finds each one after the first at the
// first test. Other requests inside the bounding box of what was cached are
// answered by a scan whose starting end follows where the last long scans
// ended; requests outside it are refused without a scan. Entries are never
// evicted one by one: when the cache grows too large or too sparse for its
// bounding box, it is flushed whole and starts again from the handle just
// fetched.
//
// Positions are plain indices into the entry vector. Erasures shift later
// entries down without correcting any stored position, so each one is a guess
// that the lookup validates before use.
template <int N>
class CacheFilterImpl : public CacheFilter
{
    static_assert(N >= 2 && N <= 4, "the cache filter covers two to four axes");

public:
    // Reserves room for tightEntryLimit entries: a negative limit counts as
    // huge and fails with the vector's length error.
    CacheFilterImpl(std::unique_ptr<IBufferAccessor> target, int sampleLimit, int halfFullEntryLimit,
                    int tightEntryLimit);
    // A new, empty cache over a clone of the other's target, with the same
    // limits and nothing reserved.
    CacheFilterImpl(const CacheFilterImpl& other);
    ~CacheFilterImpl() override;

    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override;
    IBufferAccessor* createClone() const override;

    // A consistent copy of the bookkeeping, for inspection.
    struct State
    {
        int prevIndex;
        int predictedIndex;
        bool scanBackward;
        OpenEndedRange<N, int> region;
        std::uint32_t cachedSamples;
        std::size_t entryCount;
    };
    State state();

protected:
    // Under the lock: on a hit, fills the caller's handle from the entry and
    // returns true. On a miss, changes nothing, returns false and hands out
    // the erasure generation at the time of the lookup.
    bool lookup(const FixedVector<4, int>& index, ZelEnums::Access access, BufferHandle& handle, unsigned& generation);

    // Under the lock: applies the flush rule, appends fetched and fills the
    // caller's handle from it. Entries that leave the cache go to dropped.
    // When a call-back dropped entries since generation was handed out, what
    // the target delivered may be stale already: nothing is changed and the
    // result is false.
    bool addBuffer(const BufferHandle& fetched, unsigned generation, BufferHandle& handle, std::vector<Entry>& dropped);

private:
    CacheFilterImpl& operator=(const CacheFilterImpl&) = delete;

    static OpenEndedRange<N, int> box(const BufferHandle& handle);
    // The index lies in the entry's box on the first max(N, axes) axes and
    // the entry serves access.
    static bool matches(const Entry& entry, const FixedVector<4, int>& index, ZelEnums::Access access, int axes);
    bool inRegion(const FixedVector<4, int>& index) const;
    // Hands the entry at p to the caller and updates the prediction links.
    void found(std::size_t p, BufferHandle& handle);

    int prevIndex_;
    int predictedIndex_;
    bool scanBackward_;
    OpenEndedRange<N, int> region_;
    std::uint32_t cachedSamples_;
    int sampleLimit_;
    int halfFullEntryLimit_;
    int tightEntryLimit_;
};

extern template class CacheFilterImpl<2>;
extern template class CacheFilterImpl<3>;
extern template class CacheFilterImpl<4>;

}

#endif
