/*
 * Moves samples as raw bytes from one buffer to another, with source and target both of type T. A
 * strided run takes one of three paths: a single memcpy for unit strides, a fill when one source
 * sample is repeated, and an element loop for other strides. Indices and strides count elements,
 * and the size of T turns them into byte offsets.
 */
#include "zel/converters/copy_converter.h"

#include <cstddef>
#include <cstring>

namespace Kova::Tirsel::Zel::Converters {

namespace {

using Index = std::ptrdiff_t;

// Elements are moved as bytes so that every bit pattern, signalling NaNs
// included, arrives unchanged.
template <std::size_t Size>
void copyStrided(const unsigned char* s, Index ss, unsigned char* d, Index ds, Index n)
{
    for (Index i = 0; i < n; ++i)
        std::memcpy(d + i * ds * Index(Size), s + i * ss * Index(Size), Size);
}

template <std::size_t Size>
void fill(const unsigned char* s, unsigned char* d, Index n)
{
    // The sample is held in a local array, so the writes cannot alter it even if the destination
    // covers the source element.
    unsigned char v[Size];
    std::memcpy(v, s, Size);
    for (Index i = 0; i < n; ++i)
        std::memcpy(d + i * Index(Size), v, Size);
}

}  // namespace

template <class T>
const std::type_info& CopyConverter<T>::sourceType() const
{
    return typeid(T);
}

template <class T>
const std::type_info& CopyConverter<T>::targetType() const
{
    return typeid(T);
}

template <class T>
void CopyConverter<T>::convertValue(const void* src, void* dst) const
{
    std::memcpy(dst, src, sizeof(T));
}

template <class T>
void CopyConverter<T>::convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex,
                                      int dstStride, int count) const
{
    if (count <= 0)
        return;
    if (srcStride == 1 && dstStride == 1) {
        convertContiguous(src, srcIndex, dst, dstIndex, count);
        return;
    }
    // Widened before multiplying: index 300000000 of a double starts at byte 2400000000, which an
    // int cannot hold.
    const unsigned char* s = static_cast<const unsigned char*>(src) + Index(srcIndex) * Index(sizeof(T));
    unsigned char* d = static_cast<unsigned char*>(dst) + Index(dstIndex) * Index(sizeof(T));
    if (srcStride == 0 && dstStride == 1)
        fill<sizeof(T)>(s, d, count);
    else
        copyStrided<sizeof(T)>(s, srcStride, d, dstStride, count);
}

template <class T>
void CopyConverter<T>::convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex,
                                         int count) const
{
    // A negative count would turn into a huge size_t in the memcpy below, so it stops here
    // together with zero.
    if (count <= 0)
        return;
    std::memcpy(static_cast<unsigned char*>(dst) + Index(dstIndex) * Index(sizeof(T)),
                static_cast<const unsigned char*>(src) + Index(srcIndex) * Index(sizeof(T)),
                std::size_t(count) * sizeof(T));
}

template class CopyConverter<char>;
template class CopyConverter<short>;
template class CopyConverter<float>;
template class CopyConverter<double>;

}  // namespace Kova::Tirsel::Zel::Converters
