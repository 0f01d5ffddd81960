/*
 * Exercises the process-wide size registry from outside, through its static calls and its name
 * ordering. Several tests walk a table of cases and compare sizes or exact exception texts, the
 * latter through one shared helper. An entry lasts as long as the process, so the registrations
 * that succeed or are refused use marker types declared here, besides a few that must leave
 * built-in types as they were. No test depends on another having run first.
 */
#include "zel/foundation/type_register.h"

#include "zel/foundation/geometry/closed_range.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/int1.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/platform/type_name.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
using Zel::TypeRegister;

namespace TypeRegisterTest {

// Types of their own for the registrations below: the registry is process-wide.
struct Sample24
{};
// Must stay out of every registration in the process, or the unknown-type test would find it.
struct NeverRegistered
{};
struct RejectedSize
{};

// A second type record carrying an existing decorated name, as a type seen
// from another module would.
class ForeignTypeInfo : public std::type_info
{
public:
    // The base class keeps the pointer and does not copy the text, so the name must outlive this
    // object; string literals and typeid names do.
    explicit ForeignTypeInfo(const char* name) : std::type_info(name) {}
};

// Reinterprets a function's signature; void (*)() is the generic function
// pointer type through which such casts are made.
template <typename To, typename From>
To functionAs(From function)
{
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(function));
}

// Passes only if the call throws one of the two caught classes with exactly this text. Which of
// the two it was is not checked, and an exception of another class leaves the helper and fails the
// test in the framework.
template <typename F>
void expectMessage(F call, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(message, e.what());
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(message, e.what());
    }
}

}

using namespace TypeRegisterTest;

TEST(TypeRegister, BuiltInTypes)
{
    struct Case
    {
        // A type_info cannot be copied, so the table holds references; typeid results live until
        // the program ends.
        const std::type_info& type;
        int bits;
    };
    // Composite sizes follow from their elements: a closed range holds two bounds, so double gives
    // 2 * 64 = 128, and an open-ended range of 3 ints gives 2 * 3 * 32 = 192. Int1 counts 1 bit
    // although a C++ object fills at least a byte, so sizes cannot be derived from sizeof alone.
    const std::vector<Case> cases = {
        {typeid(bool), 8},
        {typeid(float), 32},
        {typeid(double), 64},
        {typeid(unsigned char), 8},
        {typeid(char), 8},
        {typeid(unsigned short), 16},
        {typeid(short), 16},
        {typeid(unsigned int), 32},
        {typeid(int), 32},
        {typeid(unsigned long long), 64},
        {typeid(long long), 64},
        {typeid(Zel::ClosedRange<1, int>), 64},
        {typeid(Zel::ClosedRange<1, float>), 64},
        {typeid(Zel::ClosedRange<1, double>), 128},
        {typeid(Zel::FixedVector<2, int>), 64},
        {typeid(Zel::FixedVector<3, int>), 96},
        {typeid(Zel::FixedVector<4, int>), 128},
        {typeid(Zel::OpenEndedRange<2, int>), 128},
        {typeid(Zel::OpenEndedRange<3, int>), 192},
        {typeid(Zel::OpenEndedRange<4, int>), 256},
        {typeid(Zel::Int1), 1},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(TypeRegister::isTypeRegisted(c.type)) << c.type.name();
        EXPECT_EQ(c.bits, TypeRegister::sizeofTypeInBits(c.type)) << c.type.name();
    }
}

TEST(TypeRegister, UnknownTypesThrowWithTheirReadableName)
{
    struct Case
    {
        const std::type_info& type;
        std::string name;
    };
    // The long types and signed char are distinct from the registered types even where their width
    // is the same, so they must not be found.
    const std::vector<Case> cases = {
        {typeid(long), "long"},
        {typeid(signed char), "signed char"},
        {typeid(unsigned long), "unsigned long"},
        {typeid(Zel::FixedVector<1, int>), Zel::Platform::readableTypeName(typeid(Zel::FixedVector<1, int>))},
        {typeid(NeverRegistered), "TypeRegisterTest::NeverRegistered"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(TypeRegister::isTypeRegisted(c.type)) << c.name;
        expectMessage([&] { TypeRegister::sizeofTypeInBits(c.type); }, "[Zel::TypeRegister] Unknown type: " + c.name);
    }
}

TEST(TypeRegister, RegistrationKeepsTheFirstSize)
{
    TypeRegister::registerPrimitiveType(typeid(Sample24), 24);
    // Repeating the same size is accepted, which also lets this test run twice in one process.
    TypeRegister::registerPrimitiveType(typeid(Sample24), 24);
    EXPECT_EQ(24, TypeRegister::sizeofTypeInBits(typeid(Sample24)));

    const std::string differentSize = "[Zel::TypeRegister] type is already registered with a different bitsize.";
    expectMessage([] { TypeRegister::registerPrimitiveType(typeid(Sample24), 16); }, differentSize);
    // Reading the size again shows that the refused 16 did not replace 24.
    EXPECT_EQ(24, TypeRegister::sizeofTypeInBits(typeid(Sample24)));
    expectMessage([] { TypeRegister::registerPrimitiveType(typeid(int), 64); }, differentSize);
    EXPECT_EQ(32, TypeRegister::sizeofTypeInBits(typeid(int)));
}

TEST(TypeRegister, RejectedRegistrationsLeaveTheTypeUnknown)
{
    struct Case
    {
        const std::type_info& type;
        int bits;
        std::string message;
    };
    // Void with size 0 breaks two rules and expects the size message, which pins the size check
    // ahead of the void check.
    const std::vector<Case> cases = {
        {typeid(RejectedSize), 0, "[Zel::TypeRegister] bitsize must be greater than zero"},
        {typeid(RejectedSize), -8, "[Zel::TypeRegister] bitsize must be greater than zero"},
        {typeid(void), 8, "[Zel::TypeRegister] vt is void"},
        {typeid(void), 0, "[Zel::TypeRegister] bitsize must be greater than zero"},
    };
    for (const Case& c : cases) {
        expectMessage([&] { TypeRegister::registerPrimitiveType(c.type, c.bits); }, c.message);
        EXPECT_FALSE(TypeRegister::isTypeRegisted(c.type)) << c.message;
    }
}

TEST(TypeRegister, TypesAreFoundByDecoratedName)
{
    const ForeignTypeInfo foreignInt(typeid(int).name());
    // Different addresses make sure that the lookup below can succeed only through the name.
    ASSERT_NE(static_cast<const std::type_info*>(&foreignInt), &typeid(int));
    EXPECT_EQ(32, TypeRegister::sizeofTypeInBits(foreignInt));

    const ForeignTypeInfo foreignVector(typeid(Zel::OpenEndedRange<3, int>).name());
    EXPECT_EQ(192, TypeRegister::sizeofTypeInBits(foreignVector));

    TypeRegister::RawNameLess less;
    // Neither identity sorts before the other, which an ordered container takes as the same key.
    EXPECT_FALSE(less(&foreignInt, &typeid(int)));
    EXPECT_FALSE(less(&typeid(int), &foreignInt));
    // Byte order as unsigned characters: a name with a byte above 0x7F sorts
    // after plain ASCII names.
    const ForeignTypeInfo high("\xC3x");
    // 0xC3 is 195 as an unsigned byte but -61 as a signed char, which would sort it first.
    EXPECT_TRUE(less(&typeid(int), &high));
    EXPECT_FALSE(less(&high, &typeid(int)));
}

TEST(TypeRegister, NullTypeReferencesAreRejected)
{
    // A reference bound to a null pointer cannot be formed in valid code, but
    // a careless caller can still pass one through the ABI (a reference is
    // passed as its address). Call through pointer-taking signatures so that
    // the test itself forms no null reference.
    using Register = void (*)(const std::type_info*, int);
    using Query = bool (*)(const std::type_info*);
    using Size = int (*)(const std::type_info*);
    const Register registerType = functionAs<Register>(&TypeRegister::registerPrimitiveType);
    const Query isRegistered = functionAs<Query>(&TypeRegister::isTypeRegisted);
    const Size sizeOf = functionAs<Size>(&TypeRegister::sizeofTypeInBits);

    // The size 8 is valid, so only the null type can cause the exception.
    expectMessage([&] { registerType(nullptr, 8); },
                  "[Zel::TypeRegister::registerPrimitiveType] null type_info reference");
    expectMessage([&] { isRegistered(nullptr); }, "[Zel::TypeRegister::isTypeRegisted] null type_info reference");
    expectMessage([&] { sizeOf(nullptr); }, "[Zel::TypeRegister::sizeofTypeInBits] null type_info reference");
}
