/*
 * Converts samples of S to D by handing each call to a kernel, together with a rule built from the
 * stored scale and offset. The conversion methods differ in the kernel they choose: one value, a
 * strided run or a contiguous run. They change no member, so one converter gives the same rule on
 * every call. The template bodies live in this source, so other sources can link only against the
 * pairs instantiated at the end.
 */
#include "zel/converters/down_scale_converter.h"

#include "zel/converters/conversion_kernels.h"

namespace Kova::Tirsel::Zel::Converters {

template <class S, class D>
const std::type_info& DownScaleConverter<S, D>::sourceType() const
{
    return typeid(S);
}

template <class S, class D>
const std::type_info& DownScaleConverter<S, D>::targetType() const
{
    return typeid(D);
}

template <class S, class D>
void DownScaleConverter<S, D>::convertValue(const void* src, void* dst) const
{
    // The rule is a temporary that lives until the kernel returns, so the kernel must not keep a
    // reference to it.
    Kernels::single<S, D>(Kernels::ScaleNarrow<S, D>{Kernels::Affine(so_)}, src, dst);
}

template <class S, class D>
void DownScaleConverter<S, D>::convertStrided(const void* src, int srcIndex, int srcStride, void* dst,
                                              int dstIndex, int dstStride, int count) const
{
    // Count, indices and strides go on unchanged; an empty run is left to the kernel.
    Kernels::strided<S, D>(Kernels::ScaleNarrow<S, D>{Kernels::Affine(so_)}, src, srcIndex, srcStride, dst,
                           dstIndex, dstStride, count);
}

template <class S, class D>
void DownScaleConverter<S, D>::convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex,
                                                 int count) const
{
    Kernels::contiguous<S, D>(Kernels::ScaleNarrow<S, D>{Kernels::Affine(so_)}, src, srcIndex, dst, dstIndex,
                              count);
}

// Each sample type to itself.
template class DownScaleConverter<unsigned char, unsigned char>;
// Equal types still need arithmetic and saturation: with scale 2 and offset 0, a char of 100 gives
// 200 and is stored as 127.
template class DownScaleConverter<char, char>;
template class DownScaleConverter<unsigned short, unsigned short>;
template class DownScaleConverter<short, short>;
// The pairs of the saturating narrowing.
template class DownScaleConverter<float, unsigned char>;
template class DownScaleConverter<float, char>;
template class DownScaleConverter<float, unsigned short>;
template class DownScaleConverter<float, short>;
template class DownScaleConverter<unsigned short, unsigned char>;
template class DownScaleConverter<unsigned short, char>;
template class DownScaleConverter<short, unsigned char>;
template class DownScaleConverter<short, char>;
template class DownScaleConverter<int, unsigned short>;
template class DownScaleConverter<int, short>;
template class DownScaleConverter<int, unsigned char>;
template class DownScaleConverter<int, char>;
// Equal widths with different signs still clip at one end. With scale 1 and offset 0, a char of -5
// becomes 0, and in the next pair an unsigned char of 200 becomes 127.
template class DownScaleConverter<char, unsigned char>;
template class DownScaleConverter<unsigned char, char>;
template class DownScaleConverter<short, unsigned short>;
template class DownScaleConverter<unsigned short, short>;
// Widening integer pairs.
template class DownScaleConverter<unsigned char, unsigned short>;
template class DownScaleConverter<char, unsigned short>;
template class DownScaleConverter<unsigned char, short>;
template class DownScaleConverter<char, short>;
template class DownScaleConverter<unsigned char, int>;
template class DownScaleConverter<char, int>;
// The result passes through float even for an int target, so values above 2^24 can lose their last
// bit: 65535 with scale 257 is 16842495, which rounds to 16842496 in the default mode.
template class DownScaleConverter<unsigned short, int>;
template class DownScaleConverter<short, int>;

}  // namespace Kova::Tirsel::Zel::Converters
