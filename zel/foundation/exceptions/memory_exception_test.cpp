/*
 * Checks the message and fields of MemoryException for given and omitted amounts and contexts, for
 * a failure type derived from std::bad_alloc, and after cloning, rethrowing and assigning.
 */
#include "zel/foundation/exceptions/memory_exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace Ex = Kova::Tirsel::Zel::Exceptions;

namespace {

TEST(MemoryException, AmountIsWrittenInRoundedUpUnits)
{
    struct Case
    {
        std::uint32_t amount;
        std::string written;
    };
    // The rows sit on both sides of each step. 999 stays in bytes while 1000 moves on to (1000 -
    // 1) / 1024 + 1 = 1 KiB. 1022976 is exactly 999 KiB; one byte more rounds to 1000 KiB and so
    // becomes 1 MiB. The largest amount passes through 4194304 KiB and 4096 MiB to 4 GiB.
    const std::vector<Case> cases = {
        {1, "1 bytes"},
        {999, "999 bytes"},
        {1000, "1 KiB"},
        {1024, "1 KiB"},
        {1025, "2 KiB"},
        {1000000, "977 KiB"},
        {1022976, "999 KiB"},
        {1022977, "1 MiB"},
        {2 * 1024 * 1024, "2 MiB"},
        {1000u * 1024 * 1024, "1 GiB"},
        {4294967295u, "4 GiB"},
    };
    for (const Case& c : cases) {
        const Ex::MemoryException e(std::bad_alloc(), "SharedBuffer", c.amount);
        EXPECT_EQ("Failed to allocate " + c.written + " memory: std::bad_alloc exception in SharedBuffer", e.msg());
        EXPECT_TRUE(e.hasAllocationAmount());
        EXPECT_EQ(c.amount, e.getAllocationAmount());
    }
}

TEST(MemoryException, AmountAndContextAreOptional)
{
    struct Case
    {
        std::string context;
        std::uint32_t amount;
        std::string message;
    };
    // An amount of 0 drops the number and its unit, an empty context drops the "in" part, and
    // neither affects the other.
    const std::vector<Case> cases = {
        {"", 0, "Failed to allocate memory: std::bad_alloc exception"},
        {"Cache", 0, "Failed to allocate memory: std::bad_alloc exception in Cache"},
        {"", 2048, "Failed to allocate 2 KiB memory: std::bad_alloc exception"},
    };
    for (const Case& c : cases) {
        const Ex::MemoryException e(std::bad_alloc(), c.context, c.amount);
        EXPECT_EQ(c.message, e.msg());
        EXPECT_EQ(c.amount != 0, e.hasAllocationAmount());
    }

    // Braces are needed: with parentheses this would declare a function instead of an object.
    const Ex::MemoryException bare{std::bad_alloc()};
    EXPECT_EQ("Failed to allocate memory: std::bad_alloc exception", bare.msg());
    EXPECT_FALSE(bare.hasAllocationAmount());
    EXPECT_EQ(0u, bare.getAllocationAmount());
}

TEST(MemoryException, NamesTheRunTimeTypeOfTheFailure)
{
    const std::bad_array_new_length failure;
    // Passing the failure as its base shows that the name in the message comes from the dynamic
    // type, not from the parameter type.
    const std::bad_alloc& asBadAlloc = failure;
    const Ex::MemoryException e(asBadAlloc, "Histogram", 10);
    EXPECT_EQ(typeid(std::bad_array_new_length), e.exceptionType());
    EXPECT_EQ("Failed to allocate 10 bytes memory: std::bad_array_new_length exception in Histogram", e.msg());
}

TEST(MemoryException, CloneKeepsEveryField)
{
    const Ex::MemoryException original(std::bad_alloc(), "SharedBuffer", 3000);
    // clone returns a pointer to the interface; the cast gives null if the copy has lost its
    // class.
    const auto copy = boost::dynamic_pointer_cast<const Ex::MemoryException>(original.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(3000u, copy->getAllocationAmount());
    EXPECT_EQ(typeid(std::bad_alloc), copy->exceptionType());
    EXPECT_EQ("Failed to allocate 3 KiB memory: std::bad_alloc exception in SharedBuffer", copy->msg());

    // What throwClone throws is a MemoryException with the same fields, and
    // handlers for its bases catch it too.
    try {
        copy->throwClone();
        FAIL() << "throwClone returned";
    } catch (const Ex::MemoryException& thrown) {
        EXPECT_EQ(3000u, thrown.getAllocationAmount());
        EXPECT_EQ(copy->msg(), thrown.msg());
    }
    // Both bases must match as well, so that callers who know only the general types still catch
    // it.
    EXPECT_THROW(copy->throwClone(), Ex::ClonedStdException);
    EXPECT_THROW(copy->throwClone(), Kova::Tirsel::Zel::ICloneableException);

    Ex::MemoryException assigned{std::bad_alloc()};
    // The amount changes from 0 to 3000 here, and the text has to follow, since assignment does
    // not compose it anew.
    assigned = original;
    EXPECT_EQ(original.msg(), assigned.msg());
    EXPECT_EQ(3000u, assigned.getAllocationAmount());
}

}
