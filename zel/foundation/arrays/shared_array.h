#ifndef ZEL_FOUNDATION_ARRAYS_SHARED_ARRAY_H
#define ZEL_FOUNDATION_ARRAYS_SHARED_ARRAY_H

#include "zel/foundation/arrays/array_ref.h"
#include "zel/foundation/buffers/shared_buffer.h"
#include "zel/foundation/exceptions/memory_exception.h"

#include <cstdint>
#include <limits>
#include <new>

namespace Kova::Tirsel::Zel {

// An ArrayRef together with the SharedBuffer that owns its bytes. Copies share
// the buffer (no bytes are copied); each copy has its own data pointer, set
// only by its own allocate or ensureAllocated.
template <int N>
class SharedArray : public ArrayRef<N>
{
public:
    // No buffer, data null, empty layout.
    SharedArray() = default;

    // The layout of array on buffer's bytes. data is the buffer's bytes when
    // they exist already and hold the whole array, else null (allocate and
    // ensureAllocated set it later). Throws std::runtime_error when the array
    // reaches below the buffer's start.
    SharedArray(const ArrayConstRef<N>& array, const SharedBuffer& buffer)
        : ArrayRef<N>(array.begin(), array.end(), array.strides(), nullptr, array.bufferOffset(), array.elementType(),
                      array.elementBits()),
          buffer_(buffer)
    {
        unsigned bytes = 0;
        if (requiredBytes(bytes) && !buffer_.isNull()) this->data_ = buffer_.getBuffer(bytes, false, false);
    }

    // A 2-D or 3-D array seen with four axes, sharing the same buffer.
    template <int M, std::enable_if_t<N == 4 && (M == 2 || M == 3), int> = 0>
    SharedArray(const SharedArray<M>& other) : ArrayRef<N>(other),
                                               buffer_(other.sharedBuffer())
    {
    }

    const SharedBuffer& sharedBuffer() const { return buffer_; }

    // Drops the buffer (data null); layout, element type and bits stay.
    void reset()
    {
        this->data_ = nullptr;
        buffer_ = SharedBuffer();
    }

    // Points data at storage for the whole array, from the buffer's start to
    // past its highest element. Without a buffer, lazy storage of exactly that
    // size is created (and allocated if allocate is true). An existing buffer
    // is never replaced: when it is too small, data becomes null. Throws
    // std::runtime_error when the array reaches below the buffer's start, and
    // Exceptions::MemoryException when the storage cannot be allocated,
    // including arrays too large for 32-bit byte sizes and element offsets.
    void allocate(bool allocate)
    {
        unsigned bytes = 0;
        if (!requiredBytes(bytes)) throw Exceptions::MemoryException(std::bad_alloc(), "SharedBuffer", 0);
        this->data_ = buffer_.getBuffer(bytes, allocate, buffer_.isNull());
    }

    // allocate(true) when allocate is true and data is null; else nothing.
    SharedArray& ensureAllocated(bool allocate)
    {
        if (allocate && this->data_ == nullptr) this->allocate(true);
        return *this;
    }

private:
    // The bytes from the buffer's start to past the highest element, when
    // they fit in 32 bits and every element offset fits in an int (the offset
    // type that readers index with); false otherwise.
    bool requiredBytes(unsigned& bytes) const
    {
        const std::uint64_t required = this->requiredBufferByteSize(false);
        const std::int64_t end = this->bufferRange().second;
        if (required > std::numeric_limits<unsigned>::max() || end - 1 > std::numeric_limits<int>::max()) return false;
        bytes = static_cast<unsigned>(required);
        return true;
    }

    SharedBuffer buffer_;
};

}

#endif
