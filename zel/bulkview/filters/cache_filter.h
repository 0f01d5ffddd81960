#ifndef ZEL_BULKVIEW_FILTERS_CACHE_FILTER_H
#define ZEL_BULKVIEW_FILTERS_CACHE_FILTER_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/bulkview/stateful_buffer_accessor_filter.h"
#include "zel/export.h"
#include "zel/foundation/threading/lightweight_mutex.h"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// Keeps the buffer handles its target handed out, so that requests for
// indices inside buffers already delivered are answered without asking the
// target. Entries are copies of handles (owner reference included) that point
// into the target's own buffers; no sample is copied.
//
// The filter is the client of its target: every call-back drops the entries it
// concerns and is passed on to the filter's own client. Accessors may call
// back from threads of their own, so the entries are guarded by a lock. The
// lock is held only inside the filter's own bookkeeping, never while the
// target or the client is called, so either may call back into the cache or
// block on locks of its own. Inside the lock the caller's handle is refilled
// through its guarded operations, which take the lock of the handle's buffer
// owner when that owner locks: an owner's lock comes after the cache's, and an
// accessor does not hold it while it calls back up the chain.
class ZEL_API CacheFilter : public StatefulBufferAccessorFilter
{
public:
    // Wraps target in a cache over as many axes as the data uses: one more
    // than the highest axis with more than one sample (two to four). A target
    // with more than one sample along axis 0 only, or none, comes back as it
    // is. The three limits decide when the whole cache is flushed.
    static std::unique_ptr<IBufferAccessor> Apply(std::unique_ptr<IBufferAccessor> target, int sampleLimit,
                                                  int halfFullEntryLimit, int tightEntryLimit);

    ~CacheFilter() override;

    FixedVector<4, int> getSize() const override;
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override;

    // Drops the entries (they point into the target's data), then passes the
    // flag to the target and forgets the client.
    void dispose(bool flag) override;

protected:
    // One cached handle and the position of the entry that was asked for
    // right after it (-1 for none).
    struct Entry
    {
        BufferHandle handle;
        int nextIndex;
    };

    explicit CacheFilter(std::unique_ptr<IBufferAccessor> target);
    // A cache over a clone of the other's target, without entries.
    CacheFilter(const CacheFilter& other);

    // The old target's entries go with it.
    std::unique_ptr<IBufferAccessor> replaceTargetAccessor(std::unique_ptr<IBufferAccessor> target) override;

    // Call-backs of the target. The cache drops the entries concerned before
    // it passes accessorUpdated, bufferInvalidated and releaseBuffer on, so
    // that a reader who is told cannot fetch the stale entry again.
    void accessorUpdated() override;
    void bufferInvalidated(const BufferHandle::Owner* owner) override;
    bool prepareBufferRelease(const void* buffer, int& value) override;
    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) override;

    // Erases every entry whose buffer is the given one; whether any was.
    bool removeBuffer(const void* buffer);

    // Makes the caller's handle describe the same buffer as from. Called under
    // the lock, so a refill cannot straddle the removal of an entry. It goes
    // through the handle's guarded operations: a reset of the caller's handle
    // from another thread (under the owner's lock) cannot interleave with it.
    // The box, layout, buffer and access are written first, under the guard
    // of the owner the handle still holds, so a reset aimed at the old buffer
    // either comes before the refill or finds another buffer; the owner
    // follows when it differs.
    static void fill(BufferHandle& handle, const BufferHandle& from);

    // Moves the entries that pred selects into dropped, keeping the order of
    // the others. Called under the lock; dropped is destroyed by the caller
    // after the lock is released, so no owner dies under the lock.
    template <class Pred>
    bool eraseEntries(Pred pred, std::vector<Entry>& dropped)
    {
        bool any = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (pred(entries_[i])) {
                dropped.push_back(entries_[i]);
                any = true;
            } else {
                if (kept != i) entries_[kept] = entries_[i];
                ++kept;
            }
        }
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
        return any;
    }

    // Moves all entries into dropped (an empty vector) and counts the call-back
    // that asked for it.
    void eraseAllEntries(std::vector<Entry>& dropped);

    LightweightMutex mutex_;
    std::vector<Entry> entries_;
    // Advanced by every call-back and disposal that drops entries, matching
    // or not. A miss notes it before it asks the target; when it has moved by
    // the time the fetched handle is to be added, a call-back overlapped the
    // fetch and the handle may be stale already: it is not kept, and the
    // request is asked again.
    unsigned generation_ = 0;
    // An upper bound of the number of entries with a null buffer.
    unsigned nullEntries_ = 0;
    // The axes a lookup tests at least: one more than the highest axis along
    // which the target had more than one sample at the last accessorUpdated
    // (0 before one). A cache made for fewer axes tests these too.
    int lookupAxes_ = 0;
};

}

#endif
