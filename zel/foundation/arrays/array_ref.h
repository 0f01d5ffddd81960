#ifndef ZEL_FOUNDATION_ARRAYS_ARRAY_REF_H
#define ZEL_FOUNDATION_ARRAYS_ARRAY_REF_H

#include "zel/foundation/arrays/array_const_ref.h"

namespace Kova::Tirsel::Zel {

// An ArrayConstRef whose buffer may be written. It is one, so it is passed
// wherever an ArrayConstRef is expected without a copy; it is only ever given
// writable buffers.
template <int N>
class ArrayRef : public ArrayConstRef<N>
{
public:
    using Vector = typename ArrayConstRef<N>::Vector;

    ArrayRef() = default;

    ArrayRef(const Vector& begin, const Vector& end, const Vector& strides, void* data, int bufferOffset,
             const std::type_info& elementType, int elementBits)
        : ArrayConstRef<N>(begin, end, strides, data, bufferOffset, elementType, elementBits)
    {
    }

    // A 2-D or 3-D array seen with four axes (see ArrayConstRef).
    template <int M, std::enable_if_t<N == 4 && (M == 2 || M == 3), int> = 0>
    ArrayRef(const ArrayRef<M>& other) : ArrayConstRef<N>(other)
    {
    }

    void* buffer(int* bufferOffset = nullptr) const
    {
        return const_cast<void*>(ArrayConstRef<N>::buffer(bufferOffset));
    }

    void setBuffer(void* p, int offset) { ArrayConstRef<N>::setBuffer(p, offset); }
};

}

#endif
