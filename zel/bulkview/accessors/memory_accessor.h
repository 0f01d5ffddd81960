#ifndef ZEL_BULKVIEW_ACCESSORS_MEMORY_ACCESSOR_H
#define ZEL_BULKVIEW_ACCESSORS_MEMORY_ACCESSOR_H

#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/export.h"
#include "zel/foundation/arrays/shared_array.h"

namespace Kova::Tirsel::Zel::BulkView::Accessors {

// Serves one in-memory array as a single buffer: every getBuffer hands out
// the whole array, whatever index is asked for. It never moves or frees a
// buffer behind its client's back, so it raises no call-backs and sets no
// buffer owner.
//
// The array must begin at 0 on every axis, so that the reported size and the
// box of the buffer coincide. Copies share the samples, also storage that one
// of them allocates later.
class ZEL_API MemoryAccessor : public IBufferAccessor
{
public:
    // No data: getSize throws until an array is given.
    MemoryAccessor();
    // Throw std::invalid_argument for an array that does not begin at 0, that
    // ends below its begin on some axis, or whose element offsets or byte
    // size do not fit in 32 bits.
    explicit MemoryAccessor(const SharedArray<4>& array);
    explicit MemoryAccessor(const SharedArray<3>& array);
    explicit MemoryAccessor(const SharedArray<2>& array);
    MemoryAccessor(const MemoryAccessor& other);
    MemoryAccessor& operator=(const MemoryAccessor& other);
    ~MemoryAccessor() override;

    // A copy of the array, sharing its buffer.
    SharedArray<4> data() const;

    // The array's end; throws std::runtime_error when there is no buffer.
    FixedVector<4, int> getSize() const override;
    void setClient(IClient* client) override;
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override;
    // A read request gets the array for reading (a null buffer while it has
    // no storage); any other request gets it read-write, allocating the
    // storage first, and throws std::runtime_error when the array's buffer is
    // read-only or too small to hold it.
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override;
    IBufferAccessor* createClone() const override;
    // Drops the array's buffer; the flag is ignored.
    void dispose(bool flag) override;

private:
    // Points the array at storage that a copy sharing its buffer allocated.
    void attachAllocatedStorage();

    SharedArray<4> array_;
};

}

#endif
