/*
 * Turns samples of T into floats by passing a rule, made from the stored scale and offset, to the
 * kernel for one value, a strided run or a contiguous run. The target is fixed, so T alone selects
 * the instantiation.
 */
#include "zel/converters/float_converter.h"

#include "zel/converters/conversion_kernels.h"

namespace Kova::Tirsel::Zel::Converters {

template <class T>
const std::type_info& FloatConverter<T>::sourceType() const
{
    return typeid(T);
}

template <class T>
const std::type_info& FloatConverter<T>::targetType() const
{
    return typeid(float);
}

template <class T>
void FloatConverter<T>::convertValue(const void* src, void* dst) const
{
    Kernels::single<T, float>(Kernels::ScaleToFloat<T>{Kernels::Affine(so_)}, src, dst);
}

template <class T>
void FloatConverter<T>::convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex,
                                       int dstStride, int count) const
{
    Kernels::strided<T, float>(Kernels::ScaleToFloat<T>{Kernels::Affine(so_)}, src, srcIndex, srcStride, dst,
                               dstIndex, dstStride, count);
}

template <class T>
void FloatConverter<T>::convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex,
                                          int count) const
{
    Kernels::contiguous<T, float>(Kernels::ScaleToFloat<T>{Kernels::Affine(so_)}, src, srcIndex, dst,
                                  dstIndex, count);
}

// Not a plain copy: 1.5 with scale 2 and offset 1 gives 4.
template class FloatConverter<float>;
template class FloatConverter<unsigned char>;
template class FloatConverter<char>;
template class FloatConverter<unsigned short>;
template class FloatConverter<short>;
// A double holds every int exactly, so nothing is lost before scaling: 16777217 with scale 1 and
// offset -16777216 gives 1, where a float input would give 0.
template class FloatConverter<int>;

}  // namespace Kova::Tirsel::Zel::Converters
