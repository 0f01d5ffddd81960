#include "zel/bulkview/accessors/memory_accessor.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Accessors {

namespace {

// The layout must give a size that the views can trust and offsets that
// the buffer handles can hold: begin at 0, end not below begin, and every
// element offset and the byte size within 32 bits (what SharedArray can
// attach storage to).
const SharedArray<4>& checkedLayout(const SharedArray<4>& array)
{
    for (int d = 0; d < 4; ++d) {
        if (array.begin()[d] != 0)
            throw std::invalid_argument("[MemoryAccessor] Array does not begin at 0 on every axis.");
    }
    for (int d = 0; d < 4; ++d) {
        if (array.end()[d] < array.begin()[d])
            throw std::invalid_argument("[MemoryAccessor] Array ends below its begin on some axis.");
    }
    const std::pair<std::int64_t, std::int64_t> range = array.bufferRange();
    if (range.first < std::numeric_limits<int>::min() || range.second - 1 > std::numeric_limits<int>::max())
        throw std::invalid_argument("[MemoryAccessor] Array reaches beyond the 32-bit element offsets of a "
                                    "buffer handle.");
    // An array reaching below its buffer's start fails on its first write
    // request, with the text of requiredBufferByteSize.
    if (range.first >= 0 && array.requiredBufferByteSize(false) > std::numeric_limits<unsigned>::max())
        throw std::invalid_argument("[MemoryAccessor] Array needs more bytes than a 32-bit buffer size holds.");
    return array;
}

}

MemoryAccessor::MemoryAccessor() = default;

MemoryAccessor::MemoryAccessor(const SharedArray<4>& array) : array_(checkedLayout(array)) {}

MemoryAccessor::MemoryAccessor(const SharedArray<3>& array) : MemoryAccessor(SharedArray<4>(array)) {}

MemoryAccessor::MemoryAccessor(const SharedArray<2>& array) : MemoryAccessor(SharedArray<4>(array)) {}

MemoryAccessor::MemoryAccessor(const MemoryAccessor& other) = default;

MemoryAccessor& MemoryAccessor::operator=(const MemoryAccessor& other) = default;

MemoryAccessor::~MemoryAccessor() = default;

SharedArray<4> MemoryAccessor::data() const
{
    return array_;
}

FixedVector<4, int> MemoryAccessor::getSize() const
{
    if (array_.sharedBuffer().isNull()) throw std::runtime_error("[MemoryAccessor] Accessor does not have any data.");
    return array_.end();
}

void MemoryAccessor::setClient(IClient*) {}

void MemoryAccessor::setHint(HintType, const OpenEndedRange<4, int>&, float) {}

void MemoryAccessor::attachAllocatedStorage()
{
    const SharedBuffer& buffer = array_.sharedBuffer();
    if (!array_.isNull() || buffer.isNull() || array_.bufferRange().first < 0) return;
    unsigned bytes = 0;
    void* p = buffer.getBufferNoAlloc(&bytes);
    if (p != nullptr && array_.requiredBufferByteSize(false) <= bytes) array_.setBuffer(p, array_.bufferOffset());
}

void MemoryAccessor::getBuffer(FixedVector<4, int>, ZelEnums::Access access, BufferHandle& handle)
{
    if (access == ZelEnums::ACCESS_READ) {
        attachAllocatedStorage();
        handle.updateRO(array_);
        return;
    }
    if (array_.sharedBuffer().isReadOnly())
        throw std::runtime_error("[MemoryAccessor] Buffer is read-only: it cannot be handed out for writing.");
    if (array_.isNull()) array_.allocate(true);
    // A buffer that exists but cannot hold the array is never replaced; a
    // null buffer handed out for writing would drop every write unnoticed.
    if (array_.isNull()) throw std::runtime_error("[MemoryAccessor] Buffer is too small for the array.");
    handle.update(array_, ZelEnums::ACCESS_READ_WRITE);
}

IBufferAccessor* MemoryAccessor::createClone() const
{
    return new MemoryAccessor(*this);
}

void MemoryAccessor::dispose(bool)
{
    array_.reset();
}

}
