#ifndef ZEL_TESTS_SUPPORT_FIXED_BOX_ACCESSOR_H
#define ZEL_TESTS_SUPPORT_FIXED_BOX_ACCESSOR_H

// A bottom accessor for tests that hands out the same buffer, box and layout
// for every request, whatever the index, with the access asked for. Set the
// fields to describe a buffer without data, or a box that does not hold the
// indices asked for (an accessor that breaks its contract).

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"

namespace Kova::Tirsel::Zel::Testing {

class FixedBoxAccessor : public BulkView::IBufferAccessor
{
public:
    FixedBoxAccessor(const FixedVector<4, int>& size, void* buffer, const BulkView::BufferHandle::ArrayInfo& info)
        : size_(size),
          buffer_(buffer),
          info_(info)
    {
    }

    FixedVector<4, int> getSize() const override { return size_; }
    void setClient(IClient*) override {}
    void setHint(HintType, const OpenEndedRange<4, int>&, float) override {}
    void getBuffer(FixedVector<4, int>, ZelEnums::Access access, BulkView::BufferHandle& handle) override
    {
        ++calls;
        handle.update(buffer_, info_, access);
    }
    IBufferAccessor* createClone() const override { return new FixedBoxAccessor(*this); }
    void dispose(bool) override {}

    int calls = 0;

private:
    FixedVector<4, int> size_;
    void* buffer_;
    BulkView::BufferHandle::ArrayInfo info_;
};

// The box [begin, end) with the given strides and offset.
inline BulkView::BufferHandle::ArrayInfo boxInfo(const FixedVector<4, int>& begin, const FixedVector<4, int>& end,
                                                 const FixedVector<4, int>& strides, int bufferOffset)
{
    BulkView::BufferHandle::ArrayInfo info;
    info.begin = begin;
    info.end = end;
    info.strides = strides;
    info.bufferOffset = bufferOffset;
    return info;
}

}

#endif
