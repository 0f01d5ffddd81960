/*
 * Checks the demangled names used in messages and the mangled names that serve as type identity.
 */
#include "zel/platform/type_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace Platform = Kova::Tirsel::Zel::Platform;

TEST(TypeName, ReadableNamesOfBuiltInAndLibraryTypes)
{
    EXPECT_EQ("unsigned char", Platform::readableTypeName(typeid(unsigned char)));
    EXPECT_EQ("short", Platform::readableTypeName(typeid(short)));
    EXPECT_EQ("std::runtime_error", Platform::readableTypeName(typeid(std::runtime_error)));
}

TEST(TypeName, DecoratedNamesTellTypesApart)
{
    EXPECT_STRNE(Platform::decoratedTypeName(typeid(char)), Platform::decoratedTypeName(typeid(unsigned char)));
    // Compares the characters, not the pointers, as identity rests on the name's text.
    EXPECT_STREQ(Platform::decoratedTypeName(typeid(int)), Platform::decoratedTypeName(typeid(int)));
    // A leading '*' is a marker, not part of the name.
    EXPECT_NE('*', Platform::decoratedTypeName(typeid(int))[0]);
}
