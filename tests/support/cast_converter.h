#ifndef ZEL_TESTS_SUPPORT_CAST_CONVERTER_H
#define ZEL_TESTS_SUPPORT_CAST_CONVERTER_H

// A value converter for tests of the layers that receive converters from the
// host (the value-conversion filter): a plain numeric cast from one sample
// type to another, rounding to nearest and saturating into an integer
// target. It stands in for the library's converter families, so that those
// tests need no converter of the library.

#include "zel/foundation/i_value_converter.h"

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace Kova::Tirsel::Zel::Testing {

template <class From, class To>
class CastConverter : public IValueConverter
{
public:
    const std::type_info& sourceType() const override { return typeid(From); }
    const std::type_info& targetType() const override { return typeid(To); }

    void convertValue(const void* src, void* dst) const override
    {
        *static_cast<To*>(dst) = cast(*static_cast<const From*>(src));
    }

    void convertStrided(const void* src, int srcIndex, int srcStride, void* dst, int dstIndex, int dstStride,
                        int count) const override
    {
        const From* s = static_cast<const From*>(src);
        To* d = static_cast<To*>(dst);
        for (long long i = 0; i < count; ++i) d[dstIndex + i * dstStride] = cast(s[srcIndex + i * srcStride]);
    }

    void convertContiguous(const void* src, int srcIndex, void* dst, int dstIndex, int count) const override
    {
        convertStrided(src, srcIndex, 1, dst, dstIndex, 1, count);
    }

    static To cast(From v)
    {
        if constexpr (std::is_integral_v<To> && std::is_floating_point_v<From>) {
            if (std::isnan(v)) return To(0);
            const From r = std::nearbyint(v);
            if (r <= From(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
            if (r >= From(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
            return static_cast<To>(r);
        } else {
            return static_cast<To>(v);
        }
    }
};

template <class From, class To>
boost::shared_ptr<const IValueConverter> castConverter()
{
    return boost::make_shared<const CastConverter<From, To>>();
}

}

#endif
