/*
 * Picks a converter for a pair of runtime types and joins type changes to existing converters. Two
 * tables, one for plain and one for scaled conversions, map a source and target type to a creation
 * function, and a pair that is absent ends in an exception. An empty pointer from getTypeConverter
 * is no error: it says that no conversion is needed, and the prepend and append methods then
 * return the converter they were given. Copy converters come from a shared table indexed by size
 * in bits.
 */
#include "zel/converters/value_converter_factory.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "zel/converters/composite_converter.h"
#include "zel/converters/internal/converter_families.h"
#include "zel/foundation/exceptions/simple_exception.h"
#include "zel/foundation/type_register.h"
#include "zel/platform/type_name.h"

namespace Kova::Tirsel::Zel::Converters {

namespace {

using namespace Internal;
using ConverterPtr = boost::shared_ptr<const IValueConverter>;
using Create = ConverterPtr (*)(const ScaleOffset&);

// One creation function per converter class; the shared pointer deletes the
// converter as its own class.
template <class C>
ConverterPtr createConverter(const ScaleOffset&)
{
    // The argument goes unused; it gives both creation functions the signature of Create, so that
    // one table type serves both.
    return ConverterPtr(new C());
}

template <class C>
ConverterPtr createScaledConverter(const ScaleOffset& so)
{
    return ConverterPtr(new C(so));
}

// The references stay valid because type_info objects live until the program ends.
struct Choice
{
    const std::type_info& source;
    const std::type_info& target;
    Create create;
};

template <class S, class D>
Choice pure()
{
    return {typeid(S), typeid(D), &createConverter<PureTypeConverter<S, D>>};
}

template <class S, class D>
Choice basic()
{
    return {typeid(S), typeid(D), &createConverter<BasicDownScaleConverter<S, D>>};
}

template <class T>
Choice toFloat()
{
    return {typeid(T), typeid(float), &createScaledConverter<FloatConverter<T>>};
}

template <class S, class D>
Choice scaled()
{
    return {typeid(S), typeid(D), &createScaledConverter<DownScaleConverter<S, D>>};
}

using uchar = unsigned char;
using ushort = unsigned short;

// The selections in the order in which they are tried; no pair occurs twice.
const std::vector<Choice>& unscaledChoices()
{
    // Built on the first call, so it does not depend on the initialization order of other static
    // objects.
    static const std::vector<Choice> choices = {
        pure<uchar, float>(),   pure<char, float>(),    pure<ushort, float>(), pure<short, float>(),
        pure<int, float>(),     basic<float, uchar>(),  basic<float, char>(),  basic<float, ushort>(),
        basic<float, short>(),  basic<ushort, uchar>(), basic<ushort, char>(), basic<short, uchar>(),
        basic<short, char>(),   basic<int, ushort>(),   basic<int, short>(),   basic<int, uchar>(),
        basic<int, char>(),     basic<char, uchar>(),   basic<uchar, char>(),  basic<short, ushort>(),
        basic<ushort, short>(), pure<uchar, short>(),   pure<char, short>(),   pure<uchar, int>(),
        pure<char, int>(),      pure<ushort, int>(),    pure<short, int>(),
    };
    return choices;
}

// The pairs differ from the unscaled table: uchar to ushort and same-type pairs such as short to
// short occur only here, and int to int is in neither.
const std::vector<Choice>& scaledChoices()
{
    static const std::vector<Choice> choices = {
        toFloat<float>(),        scaled<uchar, uchar>(),  scaled<char, char>(),    scaled<ushort, ushort>(),
        scaled<short, short>(),  toFloat<uchar>(),        toFloat<char>(),         toFloat<ushort>(),
        toFloat<short>(),        toFloat<int>(),          scaled<float, uchar>(),  scaled<float, char>(),
        scaled<float, ushort>(), scaled<float, short>(),  scaled<ushort, uchar>(), scaled<ushort, char>(),
        scaled<short, uchar>(),  scaled<short, char>(),   scaled<int, ushort>(),   scaled<int, short>(),
        scaled<int, uchar>(),    scaled<int, char>(),     scaled<char, uchar>(),   scaled<uchar, char>(),
        scaled<short, ushort>(), scaled<ushort, short>(), scaled<uchar, ushort>(), scaled<char, ushort>(),
        scaled<uchar, short>(),  scaled<char, short>(),   scaled<uchar, int>(),    scaled<char, int>(),
        scaled<ushort, int>(),   scaled<short, int>(),
    };
    return choices;
}

// Compares type_info objects by value, as their addresses need not be unique. The result points
// into a table that is never changed, so it stays valid.
const Choice* find(const std::vector<Choice>& choices, const std::type_info& source, const std::type_info& target)
{
    for (const Choice& c : choices)
        if (c.source == source && c.target == target) return &c;
    return nullptr;
}

[[noreturn]] void throwMissing(const char* kind, const std::type_info& source, const std::type_info& target)
{
    throw Exceptions::NotImplementedException(std::string("ValueConverterFactory: Missing ") + kind +
                                              " conversion from '" + Platform::readableTypeName(source) + "' to '" +
                                              Platform::readableTypeName(target) + "'.");
}

}

ConverterPtr ValueConverterFactory::getTypeConverter(const std::type_info& source, const std::type_info& target)
{
    if (source == target) return ConverterPtr();
    // The identity only fills the parameter: the entries of this table all use createConverter,
    // which ignores it.
    if (const Choice* c = find(unscaledChoices(), source, target)) return c->create(ScaleOffset::identity_);
    throwMissing("basic", source, target);
}

ConverterPtr ValueConverterFactory::getTypeConverter(const std::type_info& source, const std::type_info& target,
                                                     const ScaleOffset& so, bool forceConverter)
{
    // An identity scaling uses the unscaled table, so uchar to ushort throws with the identity but
    // finds a converter with scale 2.
    if (so == ScaleOffset::identity_) {
        if (source != target) return getTypeConverter(source, target);
        // With equal types nothing needs converting; forceConverter is for callers that need an
        // object to call even then, and they get a plain copy of the target's size.
        return forceConverter ? getCopyConverter(TypeRegister::sizeofTypeInBits(target)) : ConverterPtr();
    }
    if (const Choice* c = find(scaledChoices(), source, target)) return c->create(so);
    throwMissing("scaled", source, target);
}

ConverterPtr ValueConverterFactory::prependTypeConverter(const std::type_info& source, const ScaleOffset& so,
                                                         const ConverterPtr& conv)
{
    if (!conv) throw std::invalid_argument("[ValueConverterFactory::prependTypeConverter] null converter argument");
    // The new step must end in the type that conv reads. Passing false keeps a needless copy step
    // out of the chain.
    const ConverterPtr pre = getTypeConverter(source, conv->sourceType(), so, false);
    if (!pre) return conv;
    // The type change goes first and conv second; the empty third pointer means that no inverse is
    // supplied.
    return CompositeConverter::getCompositeConverter(pre, conv, ConverterPtr());
}

ConverterPtr ValueConverterFactory::prependTypeConverter(const std::type_info& source, const ConverterPtr& conv)
{
    return prependTypeConverter(source, ScaleOffset::identity_, conv);
}

ConverterPtr ValueConverterFactory::appendTypeConverter(const ConverterPtr& conv, bool withInverse,
                                                        const std::type_info& target, const ScaleOffset& so)
{
    if (!conv) throw std::invalid_argument("[ValueConverterFactory::appendTypeConverter] null converter argument");
    const std::type_info& m = conv->targetType();
    // The new step starts from the type that conv delivers, and the scaling applies to conv's
    // results.
    const ConverterPtr post = getTypeConverter(m, target, so, false);
    // Nothing is appended here, so withInverse has no effect.
    if (!post) return conv;
    // A zero scale gives infinite or NaN inverse parameters; the converter
    // built from them follows the ordinary rules.
    const ConverterPtr inverse = withInverse ? getTypeConverter(target, m, so.getInverse(), false) : ConverterPtr();
    // The inverse undoes only the appended step, not conv. It needs its own table entry: appending
    // int to float with an inverse throws, because float to int is in neither table.
    return CompositeConverter::getCompositeConverter(conv, post, inverse);
}

ConverterPtr ValueConverterFactory::appendTypeConverter(const ConverterPtr& conv, bool withInverse,
                                                        const std::type_info& target)
{
    return appendTypeConverter(conv, withInverse, target, ScaleOffset::identity_);
}

ConverterPtr ValueConverterFactory::getCopyConverter(int bits)
{
    // This call always throws, so the lookup below is reached only with an index from 0 to 64.
    if (bits < 0 || bits > 64) makeCopyConverter(bits);
    if (!copy_converters_[bits])
        throw std::invalid_argument(
            "[ValueConverterFactory::getCopyConverter] Unsupported value type between 0 and 64.");
    return copy_converters_[bits];
}

// Unlike getCopyConverter, this reports a size outside 0 to 64 as std::invalid_argument and hands
// out no ownership, so the reference must not outlive the table's entry.
const IValueConverter& ValueConverterFactory::getCopyConverterRef(int bits)
{
    if (bits < 0 || bits > 64)
        throw std::invalid_argument("[ValueConverterFactory] getCopyConverterRef only supported for value "
                                    "types sizes up to 64 bits.");
    if (!copy_converters_[bits])
        throw std::invalid_argument(
            "[ValueConverterFactory::getCopyConverterRef] Unsupported value type between 0 and 64.");
    return *copy_converters_[bits];
}

ConverterPtr ValueConverterFactory::makeCopyConverter(int)
{
    throw Exceptions::NotImplementedException(
        "CopyConverter not yet implemented generically for all value type sizes.");
}

}
