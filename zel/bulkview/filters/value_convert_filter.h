#ifndef ZEL_BULKVIEW_FILTERS_VALUE_CONVERT_FILTER_H
#define ZEL_BULKVIEW_FILTERS_VALUE_CONVERT_FILTER_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/bulkview/stateful_buffer_accessor_filter.h"
#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/foundation/i_value_converter.h"
#include "zel/foundation/zel_enums.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// Shows a target whose samples are of one type as an accessor of samples of
// another type. It never converts a whole buffer: each request converts one
// line of samples around the requested index (the whole line when it holds
// at most 100 samples or the request is at its start, else a window of 64)
// into a small temporary buffer through the forward converter. A window
// handed out for writing is written back through the backward converter the
// next time its temporary buffer is reused or released; only the samples that
// were changed in it go back, so the others keep their exact target values.
//
// The temporary state belongs to a TempBufferOwner that the filter installs
// as the owner of the caller's handle; several handles over one filter each
// have their own, and a copy of a handle shares it. The filter keeps track of
// the owners it made, so that no two windows over the same samples live at
// once when one of them may be written: before a window is handed out, every
// other window over its samples that is pending (or every other one at all,
// for a write request) is dropped. Its holders are told first through the
// client's releaseBuffer (a cache forgets it, a view lets go of it, a
// conversion filter above writes its own windows into it and drops them in
// turn), then it is written back and lets go of its target buffer. So reads
// through any window see the last value written to a sample, and the target
// receives the writes in the order they were made.
//
// Towards its target the filter forwards only accessorUpdated, telling the
// chain above before it writes back its own windows (the filters above may
// still write into them). A releaseBuffer of a window of a conversion filter
// below drops the windows converted from it; the host's buffers never reach
// the client, so their call-backs have no counterpart above. No locks: a
// filter and the handles over it are used by one thread at a time.
class ZEL_API ValueConvertFilter : public StatefulBufferAccessorFilter
{
public:
    class TempBufferOwner;

    // A filter over target that converts target samples into samples of
    // valueSize bytes through forward and writes them back through backward
    // (an empty backward drops writes). With an empty forward converter no
    // conversion is needed and target itself comes back. Throws
    // std::invalid_argument for a null target, for a valueSize that is not
    // the byte size of forward's target type, and for a backward converter
    // that does not convert forward's target type back to its source type;
    // target is destroyed when Apply throws.
    static std::unique_ptr<IBufferAccessor> Apply(std::unique_ptr<IBufferAccessor> target, int valueSize,
                                                  const boost::shared_ptr<const IValueConverter>& forward,
                                                  const boost::shared_ptr<const IValueConverter>& backward);

    // Writes back what is pending, lets the temporary buffers still held
    // above go of the target's buffers, then destroys the target.
    ~ValueConvertFilter() override;

    FixedVector<4, int> getSize() const override;
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override;
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override;
    // A filter over a clone of the target with the same value size, sharing
    // both converters.
    IBufferAccessor* createClone() const override;
    // Writes back what is pending and lets the temporary buffers go of the
    // target's buffers, then passes the flag to the target.
    void dispose(bool flag) override;

private:
    ValueConvertFilter(std::unique_ptr<IBufferAccessor> target, int valueSize,
                       const boost::shared_ptr<const IValueConverter>& forward,
                       const boost::shared_ptr<const IValueConverter>& backward);
    ValueConvertFilter(const ValueConvertFilter& other);
    ValueConvertFilter& operator=(const ValueConvertFilter&) = delete;

    // Call-backs of the target. accessorUpdated tells the client first (the
    // filters above write back into this filter's windows), then writes back
    // what is pending into the buffers it was converted from (they are still
    // valid while the target tells) and lets go of them. releaseBuffer of a
    // window of a conversion filter below drops the windows converted from
    // it. The others have no counterpart above the filter.
    void accessorUpdated() override;
    void bufferInvalidated(const BufferHandle::Owner* owner) override;
    bool prepareBufferRelease(const void* buffer, int& value) override;
    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) override;

    friend class TempBufferOwner;
    struct Window;

    // The steps of getBuffer.
    //
    // The owner in handle when it is one of this filter's and the handle
    // holds its only reference (what it left pending goes back first), else
    // a new owner installed in handle.
    TempBufferOwner& ownerFor(BufferHandle& handle);
    // Fills the owner's target handle for index unless it holds the index
    // already with the access asked for, and sizes the line.
    void fetchTarget(TempBufferOwner& owner, const FixedVector<4, int>& index, ZelEnums::Access access);
    // The window around index in the owner's target buffer; throws
    // std::out_of_range when its samples lie beyond the 32-bit offsets of
    // the handle.
    static Window windowAt(const TempBufferOwner& owner, const FixedVector<4, int>& index);
    // Drops every other window over box that is pending, or every other one
    // when access writes.
    void dropWindowsOver(const TempBufferOwner& owner, const OpenEndedRange<4, int>& box, ZelEnums::Access access);
    void convert(TempBufferOwner& owner, const Window& window) const;
    void handOut(TempBufferOwner& owner, const Window& window, ZelEnums::Access access, BufferHandle& handle) const;

    // The owner in handle when it is one of this filter's, else null.
    TempBufferOwner* ownerOf(const BufferHandle& handle) const;
    // Tells the client to let go of the owner's window, writes it back and
    // lets go of its target buffer.
    void dropWindows(const std::vector<boost::intrusive_ptr<TempBufferOwner>>& owners);
    // Every owner writes back (when writeBack) and lets go of its target
    // buffer; with forget they are also detached from the filter for good.
    // The first exception of a write-back is rethrown once all are done.
    void settleOwners(bool writeBack, bool forget);

    void attach(TempBufferOwner* owner);
    void detach(TempBufferOwner* owner);

    int valueSize_;
    boost::shared_ptr<const IValueConverter> forwardConverter_;
    boost::shared_ptr<const IValueConverter> backwardConverter_;
    // Size in bits of one converted sample (of forward's target type).
    int sampleBits_;
    // The owners made by this filter that are still alive, as an intrusive
    // list, and how many of them have a write-back pending.
    TempBufferOwner* owners_;
    int pendingOwners_;
};

}

#endif
