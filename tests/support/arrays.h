#ifndef ZEL_TESTS_SUPPORT_ARRAYS_H
#define ZEL_TESTS_SUPPORT_ARRAYS_H

// Small builders of dense arrays for tests.

#include "support/geometry_builders.h"
#include "zel/foundation/arrays/shared_array.h"
#include "zel/foundation/buffers/shared_buffer.h"
#include "zel/foundation/geometry/fixed_vector.h"

#include <typeinfo>

namespace Kova::Tirsel::Zel::Testing {

// A dense array of T beginning at 0 with the given size (1 on unused axes),
// axis 0 contiguous, over the given buffer.
template <class T>
SharedArray<4> denseArray(const FixedVector<4, int>& size, const SharedBuffer& buffer)
{
    FixedVector<4, int> strides;
    int stride = 1;
    for (int d = 0; d < 4; ++d) {
        strides[d] = stride;
        stride *= size[d];
    }
    return SharedArray<4>(
        ArrayConstRef<4>(FixedVector<4, int>(0), size, strides, nullptr, 0, typeid(T), static_cast<int>(sizeof(T) * 8)),
        buffer);
}

// The same over lazy storage that has not been allocated yet.
template <class T>
SharedArray<4> lazyArray(const FixedVector<4, int>& size)
{
    unsigned bytes = sizeof(T);
    for (int d = 0; d < 4; ++d) bytes *= static_cast<unsigned>(size[d]);
    return denseArray<T>(size, SharedBuffer(new SharedBuffer::BasicArrayOwner(bytes)));
}

// The same over allocated storage.
template <class T>
SharedArray<4> allocatedArray(const FixedVector<4, int>& size)
{
    SharedArray<4> a = lazyArray<T>(size);
    a.allocate(true);
    return a;
}

template <class T>
T* samples(const SharedArray<4>& a)
{
    return static_cast<T*>(a.buffer());
}

}

#endif
