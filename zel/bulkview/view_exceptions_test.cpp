/*
 * Pins down the exact message texts of the view exceptions and checks that clones keep their class
 * and data. Expected strings are written out in full, so a change of wording, spacing or prefix
 * fails here. The cloning test goes through the base interface pointer, the way a stored exception
 * is rethrown when its class is no longer known statically.
 */
#include "zel/bulkview/view_exceptions.h"

#include "zel/bulkview/accessors/memory_accessor.h"

#include "support/arrays.h"

#include <gtest/gtest.h>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Testing::v4;

// Makes the protected static getIndexStr callable from the tests.
struct IndexText : ViewException
{
    using ViewException::getIndexStr;
};

TEST(ViewExceptionTest, BoundsMessagesNameIndexAndBoundsInTheAccessWording)
{
    const std::string read = "[Zel::BulkView] Index out of bounds. Attempt to access value outside the view: ";
    const std::string write = "[Zel::BulkView] Index out of bounds. Attempt to set value outside the view: ";
    struct Case
    {
        FixedVector<4, int> index;
        FixedVector<4, int> bounds;
        int ndims;
        ZelEnums::Access access;
        std::string message;
    };
    // Index 4 on an axis with bound 4 is the first one past the end, and -1 the last one before
    // the start. The ACCESS_NONE and ACCESS_POPULATE rows fix the read wording for modes that are
    // neither write nor read-write. The last row has three axes, where 9 exceeds the bound 3.
    const Case cases[] = {
        {v4(-1, 0), v4(4, 5), 2, ZelEnums::ACCESS_READ, read + "(-1,0) bounds: (4,5)"},
        {v4(4, 0), v4(4, 5), 2, ZelEnums::ACCESS_READ_WRITE, write + "(4,0) bounds: (4,5)"},
        {v4(4, 0), v4(4, 5), 2, ZelEnums::ACCESS_WRITE, write + "(4,0) bounds: (4,5)"},
        {v4(4, 0), v4(4, 5), 2, ZelEnums::ACCESS_NONE, read + "(4,0) bounds: (4,5)"},
        {v4(4, 0), v4(4, 5), 2, ZelEnums::ACCESS_POPULATE, read + "(4,0) bounds: (4,5)"},
        {v4(1, 2, 9), v4(3, 3, 3), 3, ZelEnums::ACCESS_READ, read + "(1,2,9) bounds: (3,3,3)"},
    };
    for (const Case& c : cases) {
        const ViewBoundsException e(c.index, c.bounds, c.ndims, c.access);
        EXPECT_EQ(c.message, e.msg());
        EXPECT_STREQ(c.message.c_str(), e.what());
        EXPECT_EQ(c.index, e.index());
        EXPECT_EQ(c.access, e.access());
    }
}

TEST(ViewExceptionTest, IndexText)
{
    // The fourth component, 9, is dropped because n is 3.
    EXPECT_EQ("(1,-2,3)", IndexText::getIndexStr(v4(1, -2, 3, 9), 3));
    EXPECT_EQ("(1,-2,3,9)", IndexText::getIndexStr(v4(1, -2, 3, 9), 4));
    EXPECT_EQ("(7)", IndexText::getIndexStr(v4(7, 0), 1));
    // With n at zero or below the loop never runs, so not even the closing bracket is added.
    EXPECT_EQ("(", IndexText::getIndexStr(v4(7, 0), 0));
    EXPECT_EQ("(", IndexText::getIndexStr(v4(7, 0), -2));
}

TEST(ViewExceptionTest, TextsGetThePrefix)
{
    EXPECT_EQ("[Zel::BulkView] gone", ViewException("gone").msg());
    EXPECT_EQ("[Zel::BulkView] gone", ViewException(std::string("gone")).msg());
}

TEST(ViewExceptionTest, AccessorExceptionNamesTheAccessorType)
{
    const Accessors::MemoryAccessor accessor;
    EXPECT_EQ("[Zel::BulkView] [Kova::Tirsel::Zel::BulkView::Accessors::MemoryAccessor] no data",
              ViewAccessorException(accessor, "no data").msg());
    // The index is appended directly to the text, without a space, and with all four components.
    EXPECT_EQ("[Zel::BulkView] [Kova::Tirsel::Zel::BulkView::Accessors::MemoryAccessor] no data at(1,2,3,4)",
              ViewAccessorException(accessor, "no data at", v4(1, 2, 3, 4)).msg());
}

TEST(ViewExceptionTest, ClonesRethrowAsTheirOwnClass)
{
    const ViewBoundsException original(v4(-1, 0), v4(4, 5), 2, ZelEnums::ACCESS_READ_WRITE);
    const boost::shared_ptr<const ICloneableException> kept = original.clone();
    try {
        kept->throwClone();
        // Reached if throwClone comes back without throwing.
        FAIL() << "throwClone returned";
    } catch (const ViewBoundsException& e) {
        EXPECT_EQ(original.msg(), e.msg());
        EXPECT_EQ(v4(-1, 0), e.index());
        EXPECT_EQ(ZelEnums::ACCESS_READ_WRITE, e.access());
    }

    const Accessors::MemoryAccessor accessor;
    // The temporary exception dies at the end of this statement, so the rethrow below depends on
    // the clone alone.
    const boost::shared_ptr<const ICloneableException> accessorError = ViewAccessorException(accessor, "x").clone();
    EXPECT_THROW(accessorError->throwClone(), ViewAccessorException);
    EXPECT_EQ("[Zel::BulkView] x", ViewException("x").clone()->msg());
    EXPECT_THROW(ViewException("x").clone()->throwClone(), ViewException);
}

}
}
