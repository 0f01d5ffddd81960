#ifndef ZEL_BULKVIEW_FILTERS_INTERNAL_TEMP_BUFFER_OWNER_H
#define ZEL_BULKVIEW_FILTERS_INTERNAL_TEMP_BUFFER_OWNER_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/filters/value_convert_filter.h"
#include "zel/export.h"
#include "zel/foundation/geometry/open_ended_range.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// The temporary state behind one window of a value-conversion filter: the
// buffer of converted samples handed out above, the target buffer they were
// converted from and the pending write-back. It owns the caller's handle, so
// it lives as long as some handle references it.
//
// A window handed out for writing stays pending while any handle holds the
// owner: a copy of the handle (a cache above the filter keeps them) may write
// into it again, until the filter drops the window because another one over
// the same samples is handed out. Each write-back converts only the samples
// that differ from what the window held when it was converted or last
// written back, so repeated write-backs never carry stale values over newer
// ones.
//
// While the filter lives it keeps the owner in its list; when the filter goes
// first it writes back and detaches the owner, which then holds only its
// temporary buffer.
class ZEL_HIDDEN ValueConvertFilter::TempBufferOwner : public BufferHandle::Owner
{
public:
    TempBufferOwner(ValueConvertFilter& filter, int valueSize);
    // Writes back what is pending (an exception of the converter is
    // swallowed: nothing may leave a destructor), then lets go of the target
    // buffer and the temporary buffer.
    ~TempBufferOwner() override;

    // Never locks: a filter and its handles are used by one thread at a time.
    void lock() override {}
    void unlock() override {}

    int lineAxis() const { return lineAxis_; }
    int lineLength() const { return lineLength_; }
    void* tempBuffer() const { return tempBuffer_.get(); }
    bool isPending() const { return pendingCount_ > 0; }
    // A window was converted from the target buffer held and is still live.
    bool hasWindow() const { return hasWindow_; }
    const OpenEndedRange<4, int>& window() const { return window_; }
    const BufferHandle& targetHandle() const { return targetHandle_; }

    // Sets the line axis and the window length, growing the temporary buffer
    // (without keeping its contents) when the window needs more room.
    void sizeLine(int axis, int length);
    // The temporary buffer now holds the window over box, in the target's
    // coordinates.
    void setWindow(const OpenEndedRange<4, int>& box);
    // The count samples from element 0 of the temporary buffer, just
    // converted from the target at linear offset offset, may be written and
    // are to go back.
    void setPending(int count, int offset);

    // Writes the changed samples of a pending window back into the target
    // buffer; the window stays pending. Without a backward converter the
    // writes are dropped and nothing is pending afterwards.
    void flush();
    // flush, then nothing is pending and the window is gone: the caller is
    // the only holder and the window is about to be replaced.
    void finish();

private:
    friend class ValueConvertFilter;

    // Bytes that count converted samples take.
    std::size_t bytesFor(int count) const;
    bool sampleChanged(int i) const;
    void clearPending();
    // Nothing pending, no window and no target buffer held.
    void releaseTarget();

    ValueConvertFilter* filter_;
    int valueSize_;
    // Size in bits of one converted sample.
    int sampleBits_;
    int capacity_;
    std::unique_ptr<unsigned char[]> tempBuffer_;
    int lineAxis_;
    int lineLength_;
    BufferHandle targetHandle_;
    int pendingCount_;
    int pendingOffset_;
    // The pending window as last converted or written back, to tell which
    // samples were changed; made with the first write request.
    std::unique_ptr<unsigned char[]> shadow_;
    int shadowCapacity_;
    // The box of the live window, in the target's coordinates.
    OpenEndedRange<4, int> window_;
    bool hasWindow_;
    TempBufferOwner* prev_;
    TempBufferOwner* next_;
};

}

#endif
