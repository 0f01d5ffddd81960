/*
 * Implements the widening converters by handing the untyped buffers to the shared conversion loops
 * together with the Widen rule, which casts one element from S to D. The converter holds no state,
 * so a rule object is made afresh for each call. The three conversions differ only in the loop
 * they choose.
 */
#include "zel/converters/pure_type_converter.h"

#include "zel/converters/conversion_kernels.h"

namespace Kova::Tirsel::Zel::Converters {

template <class S, class D>
const std::type_info& PureTypeConverter<S, D>::sourceType() const
{
    return typeid(S);
}

template <class S, class D>
const std::type_info& PureTypeConverter<S, D>::targetType() const
{
    return typeid(D);
}

template <class S, class D>
void PureTypeConverter<S, D>::convertValue(const void* src, void* dst) const
{
    Kernels::single<S, D>(Kernels::Widen<S, D>(), src, dst);
}

template <class S, class D>
void PureTypeConverter<S, D>::convertStrided(const void* src, int srcIndex, int srcStride, void* dst,
                                             int dstIndex, int dstStride, int count) const
{
    // Indexes, strides and count pass on unchecked and unchanged; the loop does the addressing.
    Kernels::strided<S, D>(Kernels::Widen<S, D>(), src, srcIndex, srcStride, dst, dstIndex, dstStride, count);
}

template <class S, class D>
void PureTypeConverter<S, D>::convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex,
                                                int count) const
{
    Kernels::contiguous<S, D>(Kernels::Widen<S, D>(), src, srcIndex, dst, dstIndex, count);
}

// The member bodies are visible only in this source file, so a pair used elsewhere must be listed
// here or it will not link.
template class PureTypeConverter<unsigned char, float>;
template class PureTypeConverter<char, float>;
template class PureTypeConverter<unsigned short, float>;
template class PureTypeConverter<short, float>;
template class PureTypeConverter<int, float>;
template class PureTypeConverter<unsigned char, short>;
template class PureTypeConverter<char, short>;
template class PureTypeConverter<unsigned char, int>;
template class PureTypeConverter<char, int>;
template class PureTypeConverter<unsigned short, int>;
template class PureTypeConverter<short, int>;

}  // namespace Kova::Tirsel::Zel::Converters
