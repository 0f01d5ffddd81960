/*
 * Converts values to a type of smaller or different range by handing a Narrow functor to the
 * shared kernels, which run it on one value, a strided run or a contiguous run. All three entry
 * points use the same functor type, so the conversion rule is stated in one place. Data passes as
 * untyped pointers; sourceType and targetType tell callers which types must lie behind them.
 */
#include "zel/converters/basic_down_scale_converter.h"

#include "zel/converters/conversion_kernels.h"

namespace Kova::Tirsel::Zel::Converters {

template <class S, class D>
const std::type_info& BasicDownScaleConverter<S, D>::sourceType() const
{
    return typeid(S);
}

template <class S, class D>
const std::type_info& BasicDownScaleConverter<S, D>::targetType() const
{
    return typeid(D);
}

// For float to unsigned char, 300.7 rounds to 301 and saturates to 255, while NaN becomes
// -2147483648 and ends as 0.
template <class S, class D>
void BasicDownScaleConverter<S, D>::convertValue(const void* src, void* dst) const
{
    Kernels::single<S, D>(Kernels::Narrow<S, D>(), src, dst);
}

template <class S, class D>
void BasicDownScaleConverter<S, D>::convertStrided(const void* src, int srcIndex, int srcStride, void* dst,
                                                   int dstIndex, int dstStride, int count) const
{
    Kernels::strided<S, D>(Kernels::Narrow<S, D>(), src, srcIndex, srcStride, dst, dstIndex, dstStride,
                           count);
}

template <class S, class D>
void BasicDownScaleConverter<S, D>::convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex,
                                                      int count) const
{
    Kernels::contiguous<S, D>(Kernels::Narrow<S, D>(), src, srcIndex, dst, dstIndex, count);
}

// The member definitions are in this source file, so other sources can link just the pairs
// instantiated here; a new pair needs its own line.
template class BasicDownScaleConverter<float, unsigned char>;
template class BasicDownScaleConverter<float, char>;
template class BasicDownScaleConverter<float, unsigned short>;
template class BasicDownScaleConverter<float, short>;
template class BasicDownScaleConverter<unsigned short, unsigned char>;
template class BasicDownScaleConverter<unsigned short, char>;
template class BasicDownScaleConverter<short, unsigned char>;
template class BasicDownScaleConverter<short, char>;
template class BasicDownScaleConverter<int, unsigned short>;
template class BasicDownScaleConverter<int, short>;
template class BasicDownScaleConverter<int, unsigned char>;
template class BasicDownScaleConverter<int, char>;
// These pairs have equal width but different ranges, so saturation still matters: short -5 becomes
// unsigned short 0, and unsigned short 40000 becomes short 32767.
template class BasicDownScaleConverter<char, unsigned char>;
template class BasicDownScaleConverter<unsigned char, char>;
template class BasicDownScaleConverter<short, unsigned short>;
template class BasicDownScaleConverter<unsigned short, short>;

}  // namespace Kova::Tirsel::Zel::Converters
