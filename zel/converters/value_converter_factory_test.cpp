/*
 * Checks which converter ValueConverterFactory picks for each request by comparing the dynamic
 * class name of the result, its reported types and, for scaled conversions, a converted sample.
 * The helpers at the top turn a one-letter code from a table into an expected class name, or
 * compare the text of the exception that a missing conversion throws. The later tests cover the
 * shared copy converters, where pointer identity matters, and the chains built by prepending or
 * appending a type conversion. Peeker stands in for a real converter there, so that the values a
 * chain places in its intermediate buffer become visible.
 */
#include "zel/converters/value_converter_factory.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/converter_checks.h"
#include "support/sample_buffer.h"
#include "zel/converters/internal/chained_converter.h"
#include "zel/converters/internal/converter_families.h"
#include "zel/foundation/exceptions/simple_exception.h"
#include "zel/foundation/geometry/int1.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/foundation/type_register.h"
#include "zel/platform/type_name.h"

namespace Kova::Tirsel::Zel::Converters {
namespace {

using Internal::BasicDownScaleConverter;
using Ptr = boost::shared_ptr<const IValueConverter>;
using Factory = ValueConverterFactory;

// Uses the dynamic type of the object behind the pointer, so conv must not be empty. The internal
// namespace is cut off only when it leads the name; template arguments keep their full spelling.
std::string className(const Ptr& conv)
{
    const std::string name = Platform::readableTypeName(typeid(*conv));
    const std::string prefix = "Kova::Tirsel::Zel::Converters::Internal::";
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

std::string nameOf(const std::type_info& t)
{
    return Platform::readableTypeName(t);
}

// The expected outcome of a selection: "-" an empty pointer, "x" the missing
// conversion, P, B, F, S the converter classes.
std::string expectedClass(char kind, const std::type_info& s, const std::type_info& d)
{
    // F names the source type only, because a FloatConverter always delivers float. The codes '-'
    // and 'x' stand for no converter at all and are handled by the caller before it asks for a
    // class name.
    switch (kind) {
    case 'P': return "PureTypeConverter<" + nameOf(s) + ", " + nameOf(d) + ">";
    case 'B': return "BasicDownScaleConverter<" + nameOf(s) + ", " + nameOf(d) + ">";
    case 'F': return "FloatConverter<" + nameOf(s) + ">";
    case 'S': return "DownScaleConverter<" + nameOf(s) + ", " + nameOf(d) + ">";
    }
    return "?";
}

// Returns the text of a thrown std::exception, or a fixed phrase when f returns normally, so one
// string comparison covers both outcomes. Anything not derived from std::exception passes through
// to the test framework. The exception's type is lost here, so tests that care about it use
// EXPECT_THROW.
template <class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

// Checks one table entry against the outcome of one factory call. The caller passes both the
// pointer and the message, since a call that throws leaves got unassigned; got must therefore be
// empty before the call. missingKind is the word, "basic" or "scaled", that the factory puts into
// its message.
void expectSelection(char kind, const char* what, const std::type_info& s, const std::type_info& d, const Ptr& got,
                     const std::string& message, const std::string& missingKind)
{
    const std::string where = std::string(what) + " " + nameOf(s) + " -> " + nameOf(d);
    if (kind == '-') {
        EXPECT_FALSE(got) << where;
    } else if (kind == 'x') {
        EXPECT_EQ(message, "Not implemented: ValueConverterFactory: Missing " + missingKind + " conversion from '" +
                               nameOf(s) + "' to '" + nameOf(d) + "'.")
            << where;
    } else {
        // Stops this helper, not the calling test, because className below dereferences the
        // pointer.
        ASSERT_TRUE(got) << where << ": " << message;
        EXPECT_EQ(className(got), expectedClass(kind, s, d)) << where;
        EXPECT_EQ(got->sourceType(), s) << where;
        EXPECT_EQ(got->targetType(), kind == 'F' ? typeid(float) : d) << where;
    }
}

TEST(ValueConverterFactory, SelectsForEveryPairOfSampleTypes)
{
    // The order serves as both row and column index of the matrix, so a type added here needs a
    // new row and a new column at the same position.
    const std::vector<const std::type_info*> types = {
        &typeid(unsigned char), &typeid(char),  &typeid(unsigned short), &typeid(short),
        &typeid(int),           &typeid(float), &typeid(double),         &typeid(Int1),
    };
    // Rows: source; columns: target, in the order above; unscaled then scaled.
    const std::vector<std::vector<const char*>> matrix = {
        {"-S", "BS", "xS", "PS", "PS", "PF", "xx", "xx"}, // unsigned char
        {"BS", "-S", "xS", "PS", "PS", "PF", "xx", "xx"}, // char
        {"BS", "BS", "-S", "BS", "PS", "PF", "xx", "xx"}, // unsigned short
        {"BS", "BS", "BS", "-S", "PS", "PF", "xx", "xx"}, // short
        {"BS", "BS", "BS", "BS", "-x", "PF", "xx", "xx"}, // int
        {"BS", "BS", "BS", "BS", "xx", "-F", "xx", "xx"}, // float
        {"xx", "xx", "xx", "xx", "xx", "xx", "-x", "xx"}, // double
        {"xx", "xx", "xx", "xx", "xx", "xx", "xx", "-x"}, // Int1
    };
    // Far from the identity, so the second character of each entry applies. Doubling plus one
    // keeps the sample 3 at 7, which every sample type represents exactly, so neither rounding nor
    // clamping can hide a wrong scale.
    const ScaleOffset so(2, 1);
    for (std::size_t r = 0; r < types.size(); ++r) {
        for (std::size_t c = 0; c < types.size(); ++c) {
            const std::type_info& s = *types[r];
            const std::type_info& d = *types[c];
            Ptr got;
            std::string message = messageOf([&] { got = Factory::getTypeConverter(s, d); });
            expectSelection(matrix[r][c][0], "unscaled", s, d, got, message, "basic");
            // The identity falls back to the unscaled selection.
            got.reset();
            message = messageOf([&] { got = Factory::getTypeConverter(s, d, ScaleOffset::identity_, false); });
            expectSelection(matrix[r][c][0], "identity", s, d, got, message, "basic");

            // An assignment that throws leaves the pointer as it was. Without this reset, a
            // missing scaled conversion would leave the unscaled converter in got, and the sample
            // check below would run on it.
            got.reset();
            message = messageOf([&] { got = Factory::getTypeConverter(s, d, so, false); });
            expectSelection(matrix[r][c][1], "scaled", s, d, got, message, "scaled");
            if (got) {
                // The converter received the scale and offset: 3 becomes 7.
                Testing::SampleBuffer in(s, 1), out(got->targetType(), 1);
                in.set(0, 3);
                got->convertValue(in.data(), out.data());
                EXPECT_EQ(out.get(0), 7) << nameOf(s) << " -> " << nameOf(d);
            }
        }
    }
}

TEST(ValueConverterFactory, IdentityScalingIsTolerantAndCanForceACopy)
{
    // This factor and the 1 + 1e-6 below lie on either side of the equality tolerance: the first
    // counts as the identity and selects the plain type change, the second is a real scaling.
    const ScaleOffset nearlyOne(1 + 1e-8, 0);
    EXPECT_EQ(className(Factory::getTypeConverter(typeid(short), typeid(float), nearlyOne, false)),
              "PureTypeConverter<short, float>");
    EXPECT_EQ(className(Factory::getTypeConverter(typeid(short), typeid(float), ScaleOffset(1 + 1e-6, 0), false)),
              "FloatConverter<short>");

    struct Case
    {
        // A reference, because std::type_info cannot be copied; the objects that typeid names live
        // until the program ends.
        const std::type_info& type;
        const char* copyClass;
    };
    // The class follows from the size alone, not from the type: int and float both have 32 bits
    // and so share CopyConverter<float>.
    const std::vector<Case> cases = {
        {typeid(int), "CopyConverter<float>"},     {typeid(float), "CopyConverter<float>"},
        {typeid(double), "CopyConverter<double>"}, {typeid(unsigned char), "CopyConverter<char>"},
        {typeid(short), "CopyConverter<short>"},   {typeid(Int1), "Int1CopyConverter"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Factory::getTypeConverter(c.type, c.type, nearlyOne, false)) << nameOf(c.type);
        const Ptr copy = Factory::getTypeConverter(c.type, c.type, nearlyOne, true);
        ASSERT_TRUE(copy) << nameOf(c.type);
        EXPECT_EQ(className(copy), c.copyClass);
        // Compares addresses, so it proves that the forced copy is the shared object and not an
        // equal new one.
        EXPECT_EQ(copy, Factory::getCopyConverter(TypeRegister::sizeofTypeInBits(c.type)));
    }
    // 128 bits have no copy converter; an unregistered type has no size.
    const std::type_info& box = typeid(OpenEndedRange<2, int>);
    EXPECT_THROW(Factory::getTypeConverter(box, box, ScaleOffset::identity_, true),
                 Exceptions::NotImplementedException);
    EXPECT_THROW(Factory::getTypeConverter(typeid(long), typeid(long), ScaleOffset::identity_, true),
                 std::runtime_error);
}

TEST(ValueConverterFactory, CopyConvertersBySize)
{
    struct Case
    {
        int bits;
        std::string copy; // class name, or the message
        // Empty for a supported size; otherwise the message of getCopyConverterRef, with copy then
        // holding that of getCopyConverter.
        std::string ref;
    };
    const std::string getUnsupported =
        "[ValueConverterFactory::getCopyConverter] Unsupported value type between 0 and 64.";
    const std::string refUnsupported =
        "[ValueConverterFactory::getCopyConverterRef] Unsupported value type between 0 and 64.";
    const std::string notGeneric =
        "Not implemented: CopyConverter not yet implemented generically for all value type sizes.";
    const std::string refRange =
        "[ValueConverterFactory] getCopyConverterRef only supported for value types sizes up to 64 bits.";
    // The unsupported sizes fall into two groups: 0, 24 and 63 lie within the table's index range
    // 0 to 64 but have no converter, while 65 and -1 lie outside it. Each group has its own
    // message.
    const std::vector<Case> cases = {
        {1, "Int1CopyConverter", ""},         {8, "CopyConverter<char>", ""},       {16, "CopyConverter<short>", ""},
        {32, "CopyConverter<float>", ""},     {64, "CopyConverter<double>", ""},    {0, getUnsupported, refUnsupported},
        {24, getUnsupported, refUnsupported}, {63, getUnsupported, refUnsupported}, {65, notGeneric, refRange},
        {-1, notGeneric, refRange},
    };
    for (const Case& c : cases) {
        if (c.ref.empty()) {
            const Ptr copy = Factory::getCopyConverter(c.bits);
            EXPECT_EQ(className(copy), c.copy);
            EXPECT_EQ(copy, Factory::getCopyConverter(c.bits)) << "shared between calls";
            EXPECT_EQ(&Factory::getCopyConverterRef(c.bits), copy.get());
        } else {
            EXPECT_EQ(messageOf([&] { Factory::getCopyConverter(c.bits); }), c.copy) << c.bits;
            EXPECT_EQ(messageOf([&] { Factory::getCopyConverterRef(c.bits); }), c.ref) << c.bits;
        }
    }
    // Checks the exception types, which messageOf discards. For 65 bits the two functions differ:
    // the pointer version reports a missing implementation, the reference version an invalid
    // argument.
    EXPECT_THROW(Factory::getCopyConverter(65), Exceptions::NotImplementedException);
    EXPECT_THROW(Factory::getCopyConverter(0), std::invalid_argument);
    EXPECT_THROW(Factory::getCopyConverterRef(65), std::invalid_argument);
    // Type converters are new objects every time.
    EXPECT_NE(Factory::getTypeConverter(typeid(float), typeid(unsigned char)),
              Factory::getTypeConverter(typeid(float), typeid(unsigned char)));
}

TEST(ValueConverterFactory, PrependsATypeConversion)
{
    const Ptr fromShort(new BasicDownScaleConverter<short, unsigned char>());
    const Ptr fromFloat(new BasicDownScaleConverter<float, unsigned char>());
    // No conversion is needed when the source types agree, so the very same object comes back
    // rather than a chain around it.
    EXPECT_EQ(Factory::prependTypeConverter(typeid(short), ScaleOffset::identity_, fromShort), fromShort);
    EXPECT_EQ(Factory::prependTypeConverter(typeid(short), fromShort), fromShort);

    const Ptr chain = Factory::prependTypeConverter(typeid(short), fromFloat);
    EXPECT_TRUE(dynamic_cast<const CompositeConverter::ChainedConverter*>(chain.get()));
    // Float holds -3 and 300 unchanged; the clamping to 0 and 255 happens in the second step. In
    // the scaled case after it, -3 becomes -5 and clamps to 0, 100 becomes 201 and 20 becomes 41.
    Testing::expectConverts({"short>float>uchar", chain, {-3, 300, 20}, {0, 255, 20}});
    // Scaled: 2x + 1 into float first.
    Testing::expectConverts({"scaled",
                             Factory::prependTypeConverter(typeid(short), ScaleOffset(2, 1), fromFloat),
                             {-3, 100, 20},
                             {0, 201, 41}});

    EXPECT_EQ(messageOf([] { Factory::prependTypeConverter(typeid(short), Ptr()); }),
              "[ValueConverterFactory::prependTypeConverter] null converter argument");
    // The message names float, conv's source type, since the missing link is the step before conv
    // and not the whole way to unsigned char.
    EXPECT_EQ(messageOf([&] { Factory::prependTypeConverter(typeid(double), fromFloat); }),
              "Not implemented: ValueConverterFactory: Missing basic conversion from 'double' to 'float'.");
}

// A converter from short to float that writes only every second element and
// keeps the intermediate values it finds, so the inverse's work shows.
class Peeker : public IValueConverter
{
public:
    const std::type_info& sourceType() const override { return typeid(short); }
    const std::type_info& targetType() const override { return typeid(float); }
    void convertValue(const void* src, void* dst) const override { convertContiguous(src, 0, dst, 0, 1); }
    void convertStrided(const void*, int, int, void*, int, int, int) const override
    {
        ADD_FAILURE() << "the chain calls the contiguous operation";
    }
    void convertContiguous(const void* src, int si, void* dst, int di, int count) const override
    {
        // The start indices count elements, so they are added after the cast to the typed pointer.
        const short* s = static_cast<const short*>(src) + si;
        float* d = static_cast<float*>(dst) + di;
        for (int i = 0; i < count; ++i) {
            // The old value must be recorded before the write below, or the even elements would
            // show the converted source instead of what the inverse had loaded.
            seen.push_back(d[i]);
            if (i % 2 == 0) d[i] = s[i];
        }
    }
    // Mutable because the conversion functions are const. Values accumulate over all calls, so a
    // test comparing the whole vector needs a fresh Peeker.
    mutable std::vector<float> seen;
};

TEST(ValueConverterFactory, AppendsATypeConversionWithItsInverse)
{
    // Forward 2m + 10 into unsigned char; the inverse is 0.5d - 5 into float.
    const auto peeker = boost::make_shared<Peeker>();
    const Ptr chain = Factory::appendTypeConverter(peeker, true, typeid(unsigned char), ScaleOffset(2, 10));
    EXPECT_TRUE(dynamic_cast<const CompositeConverter::ChainedConverter*>(chain.get()));
    EXPECT_EQ(chain->sourceType(), typeid(short));
    EXPECT_EQ(chain->targetType(), typeid(unsigned char));
    const std::vector<short> src = {3, 4, 5, 6};
    std::vector<unsigned char> dst = {100, 0, 255, 7};
    chain->convertContiguous(src.data(), 0, dst.data(), 0, 4);
    // The old destination values seen through the inverse: 100 gives 0.5 * 100 - 5 = 45, 0 gives
    // -5, 255 gives 122.5 and 7 gives -1.5. Float keeps the halves, which lets untouched elements
    // return exactly.
    EXPECT_EQ(peeker->seen, (std::vector<float>{45, -5, 122.5f, -1.5f}));
    // Elements 0 and 2 from the source, 1 and 3 back from their old values
    // (-5 gives 0, -1.5 gives 7).
    EXPECT_EQ(dst, (std::vector<unsigned char>{16, 0, 20, 7}));

    const Ptr toByte(new BasicDownScaleConverter<short, unsigned char>());
    // The target already matches, so conv itself is returned even though an inverse was asked for.
    EXPECT_EQ(Factory::appendTypeConverter(toByte, true, typeid(unsigned char)), toByte);
    EXPECT_EQ(Factory::appendTypeConverter(toByte, false, typeid(unsigned char), ScaleOffset::identity_), toByte);
    const Ptr plain = Factory::appendTypeConverter(toByte, false, typeid(short));
    // The range of the intermediate type limits the result: 300 would fit into short, but leaves
    // the unsigned char step as 255.
    Testing::expectConverts({"short>uchar>short", plain, {-3, 300, 20}, {0, 255, 20}});

    // The forward step from unsigned short to unsigned char exists, but the way back has no
    // unscaled conversion (the 'x' in the first matrix row). Asking for the inverse therefore
    // throws, while the same call without it succeeds.
    const Ptr toUShort(new BasicDownScaleConverter<int, unsigned short>());
    EXPECT_EQ(messageOf([&] { Factory::appendTypeConverter(toUShort, true, typeid(unsigned char)); }),
              "Not implemented: ValueConverterFactory: Missing basic conversion from 'unsigned char' to 'unsigned "
              "short'.");
    EXPECT_TRUE(Factory::appendTypeConverter(toUShort, false, typeid(unsigned char)));
    EXPECT_EQ(messageOf([] { Factory::appendTypeConverter(Ptr(), true, typeid(float)); }),
              "[ValueConverterFactory::appendTypeConverter] null converter argument");
}

}
}
