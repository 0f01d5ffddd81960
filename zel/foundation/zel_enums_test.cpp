/*
 * Runs the three access predicates over every enumerator and over some numbers outside them.
 */
#include "zel/foundation/zel_enums.h"

#include <gtest/gtest.h>

#include <vector>

using Kova::Tirsel::Zel::ZelEnums;

TEST(ZelEnums, AccessPredicates)
{
    struct Case
    {
        // Kept as int so that the table can hold numbers without an enumerator.
        int access;
        bool read;
        bool write;
        bool populate;
    };
    const std::vector<Case> cases = {
        {ZelEnums::ACCESS_NONE, false, false, false},
        {ZelEnums::ACCESS_READ, true, false, false},
        {ZelEnums::ACCESS_READ_WRITE, true, true, false},
        {ZelEnums::ACCESS_WRITE, false, true, false},
        {ZelEnums::ACCESS_POPULATE, false, false, true},
        {-1, false, false, false},
        {5, false, false, false},
        {258, false, false, false},
    };
    for (const Case& c : cases) {
        const ZelEnums::Access access = static_cast<ZelEnums::Access>(c.access);
        EXPECT_EQ(c.read, ZelEnums::isReadAccess(access)) << c.access;
        EXPECT_EQ(c.write, ZelEnums::isWriteAccess(access)) << c.access;
        EXPECT_EQ(c.populate, ZelEnums::isPopulateAccess(access)) << c.access;
    }
}
