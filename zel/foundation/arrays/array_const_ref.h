#ifndef ZEL_FOUNDATION_ARRAYS_ARRAY_CONST_REF_H
#define ZEL_FOUNDATION_ARRAYS_ARRAY_CONST_REF_H

#include "zel/foundation/geometry/fixed_vector.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Kova::Tirsel::Zel {

// A non-owning reference to a strided, typed N-dimensional array in a buffer:
// the index box [begin, end), the element step per axis (signed; 0 repeats one
// element), the buffer's element 0, the linear offset of the element at begin
// and the element type with its size in bits. Offsets count elements (bits
// for 1-bit elements), never bytes. The element at index i lies at
// originOffset() + sum of strides[d] * i[d]; every change of begin, strides or
// bufferOffset recomputes originOffset.
template <int N>
class ArrayConstRef
{
    static_assert(N >= 1 && N <= 4, "arrays have one to four axes");

public:
    using Vector = FixedVector<N, int>;

    // Empty layout, no buffer, element type void of 0 bits.
    ArrayConstRef()
        : begin_(0),
          end_(0),
          strides_(0),
          data_(nullptr),
          bufferOffset_(0),
          originOffset_(0),
          elementType_(&typeid(void)),
          elementBits_(0)
    {
    }

    ArrayConstRef(const Vector& begin, const Vector& end, const Vector& strides, const void* data, int bufferOffset,
                  const std::type_info& elementType, int elementBits)
        : begin_(begin),
          end_(end),
          strides_(strides),
          data_(data),
          bufferOffset_(bufferOffset),
          originOffset_(0),
          elementType_(&elementType),
          elementBits_(elementBits)
    {
        updateOriginOffset();
    }

    // A 2-D or 3-D array seen with four axes: each added axis is [0, 1) with
    // stride 0, so every index keeps its element.
    template <int M, std::enable_if_t<N == 4 && (M == 2 || M == 3), int> = 0>
    ArrayConstRef(const ArrayConstRef<M>& other)
        : begin_(0),
          end_(1),
          strides_(0),
          data_(other.buffer()),
          bufferOffset_(other.bufferOffset()),
          originOffset_(0),
          elementType_(&other.elementType()),
          elementBits_(other.elementBits())
    {
        for (int d = 0; d < M; ++d) {
            begin_[d] = other.begin()[d];
            end_[d] = other.end()[d];
            strides_[d] = other.strides()[d];
        }
        updateOriginOffset();
    }

    const Vector& begin() const { return begin_; }
    const Vector& end() const { return end_; }
    const Vector& strides() const { return strides_; }
    const std::type_info& elementType() const { return *elementType_; }
    int elementBits() const { return elementBits_; }
    int bufferOffset() const { return bufferOffset_; }
    int originOffset() const { return originOffset_; }

    // Element 0 of the buffer; a non-null bufferOffset receives the offset of
    // the element at begin.
    const void* buffer(int* bufferOffset = nullptr) const
    {
        if (bufferOffset != nullptr) *bufferOffset = bufferOffset_;
        return data_;
    }

    bool isNull() const { return data_ == nullptr; }

    Vector size() const { return end_ - begin_; }

    // Linear offset of the element at index (32-bit, wrapping).
    int offset(const Vector& index) const { return (Wrapping(originOffset_) + strides_.dot(index))[0]; }

    // Recomputes originOffset; returns the sum of strides[d] * begin[d].
    int updateOriginOffset()
    {
        const int beginOffset = strides_.dot(begin_);
        originOffset_ = (Wrapping(bufferOffset_) - beginOffset)[0];
        return beginOffset;
    }

    // Moves the array to another buffer, or to another place in it: the same
    // index now names the element at the new place.
    void setBuffer(const void* p, int offset)
    {
        originOffset_ = (Wrapping(originOffset_) + (Wrapping(offset) - bufferOffset_)[0])[0];
        bufferOffset_ = offset;
        data_ = p;
    }

    void setStrides(const Vector& strides, int bufferOffset)
    {
        strides_ = strides;
        bufferOffset_ = bufferOffset;
        updateOriginOffset();
    }

    // Renumbers the indices: the element at the old begin is now at newBegin.
    void rebase(const Vector& newBegin)
    {
        end_ = newBegin + (end_ - begin_);
        begin_ = newBegin;
        updateOriginOffset();
    }

    // The lowest linear offset and one past the highest that the array
    // touches, computed exactly in 64 bits (clamped to the 64-bit range only
    // for spans no memory can hold). An empty axis counts its begin index.
    std::pair<std::int64_t, std::int64_t> bufferRange() const
    {
        // Relative to the element at begin, the low end only gains negative
        // terms and the high end only positive ones; each term fits 64 bits.
        std::int64_t low = bufferOffset_;
        std::int64_t high = bufferOffset_;
        for (int d = 0; d < N; ++d) {
            if (begin_[d] >= end_[d]) continue;
            const std::int64_t last = std::int64_t(end_[d]) - 1 - begin_[d];
            const std::int64_t term = std::int64_t(strides_[d]) * last;
            if (term < 0)
                low = saturatingAdd(low, term);
            else
                high = saturatingAdd(high, term);
        }
        return {low, saturatingAdd(high, 1)};
    }

    // The bytes a buffer must hold for this array: from the buffer's start to
    // past the highest element (spanOnly false; throws std::runtime_error when
    // the array reaches below the start), or the span between the lowest and
    // the highest element (spanOnly true). Computed in 64 bits, so sizes of
    // 4 GiB and beyond are reported as they are.
    std::uint64_t requiredBufferByteSize(bool spanOnly) const
    {
        const std::pair<std::int64_t, std::int64_t> range = bufferRange();
        std::int64_t count;
        if (spanOnly) {
            count = saturatingSub(range.second, range.first);
        } else {
            if (range.first < 0)
                throw std::runtime_error("[ArrayConstRef::requiredBufferByteSize(false)] Buffer "
                                         "offset is not normalized.");
            count = range.second;
        }
        if (elementBits_ <= 0 || count <= 0) return 0;
        if (count > std::numeric_limits<std::int64_t>::max() / elementBits_)
            return std::numeric_limits<std::uint64_t>::max();
        const std::int64_t bits = count * elementBits_;
        return static_cast<std::uint64_t>(bits / 8 + (bits % 8 != 0 ? 1 : 0));
    }

protected:
    // One-axis vector for 32-bit offset arithmetic that wraps like the
    // vectors' own (offsets of views into huge buffers wrap as written).
    using Wrapping = FixedVector<1, int>;

    // Sum and difference clamped to the 64-bit range: offsets of arrays too
    // large for any memory only need to stay too large.
    static std::int64_t saturatingAdd(std::int64_t a, std::int64_t b)
    {
        if (b > 0 && a > std::numeric_limits<std::int64_t>::max() - b) return std::numeric_limits<std::int64_t>::max();
        if (b < 0 && a < std::numeric_limits<std::int64_t>::min() - b) return std::numeric_limits<std::int64_t>::min();
        return a + b;
    }

    static std::int64_t saturatingSub(std::int64_t a, std::int64_t b)
    {
        if (b < 0 && a > std::numeric_limits<std::int64_t>::max() + b) return std::numeric_limits<std::int64_t>::max();
        if (b > 0 && a < std::numeric_limits<std::int64_t>::min() + b) return std::numeric_limits<std::int64_t>::min();
        return a - b;
    }

    Vector begin_;
    Vector end_;
    Vector strides_;
    const void* data_;
    int bufferOffset_;
    int originOffset_;
    const std::type_info* elementType_;
    int elementBits_;
};

}

#endif
