/*
 * Checks how a nested exception builds its message, clones its cause and shares that cause between
 * copies. The constructors of NestedException are protected, so the tests work through LoadError,
 * a small concrete class with clone and throwClone. The first test changes the outer text and the
 * cause in turn, the second feeds in causes of different classes, and the third copies, assigns
 * and rethrows.
 */
#include "zel/foundation/exceptions/nested_exception.h"

#include "zel/foundation/exceptions/cloned_exception.h"
#include "zel/foundation/exceptions/simple_exception.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
namespace Ex = Kova::Tirsel::Zel::Exceptions;

namespace {

using ExceptionPtr = boost::shared_ptr<const Zel::ICloneableException>;

// A host exception built on the nested base.
class LoadError : public Ex::NestedException
{
public:
    LoadError() = default;
    explicit LoadError(const std::string& outer) : NestedException(outer) {}
    LoadError(const std::string& outer, ExceptionPtr inner) : NestedException(outer, std::move(inner)) {}
    LoadError(const std::string& outer, const std::exception& e) : NestedException(outer, e) {}

    // Goes through the copy constructor, so the clone points to the same inner exception instead
    // of cloning it again.
    ExceptionPtr clone() const override { return boost::make_shared<const LoadError>(*this); }
    [[noreturn]] void throwClone() const override { throw LoadError(*this); }
};

TEST(NestedException, MessageFollowsOuterAndInner)
{
    LoadError e("Load failed", Ex::NotImplementedException("x").clone());
    EXPECT_EQ("Load failed: Not implemented: x", e.msg());
    EXPECT_STREQ("Load failed: Not implemented: x", e.what());
    EXPECT_EQ("Load failed", e.outerMsg());

    // Clearing the cause must also drop the ": " separator, not just the inner text.
    e.setInnerException(ExceptionPtr());
    EXPECT_EQ("Load failed", e.msg());
    EXPECT_FALSE(e.innerException());

    // A captured C string adds no type name, so only "disk" follows the separator. The outer text
    // is changed after the cause to show that the stored cause is used again in the rebuild.
    e.setInnerException(Ex::ClonedStrException("disk").clone());
    e.setOuterMsg("Save failed");
    EXPECT_EQ("Save failed: disk", e.msg());
    EXPECT_EQ("Save failed", e.outerMsg());

    EXPECT_EQ("", LoadError().msg());
    EXPECT_FALSE(LoadError().innerException());
    EXPECT_EQ("Only outer", LoadError("Only outer").msg());
    EXPECT_EQ("Empty inner", LoadError("Empty inner", ExceptionPtr()).msg());
}

TEST(NestedException, InnerFromStdExceptionIsCloned)
{
    struct Case
    {
        std::string name;
        std::function<void(LoadError&)> setInner;
        // A reference is enough because type_info objects live until the program ends, and they
        // can't be copied.
        const std::type_info& innerType;
        std::string message;
    };
    // The third case differs from catchException, which makes a MemoryException of a
    // std::bad_alloc. Here it stays a ClonedStdException, whose message is the type name followed
    // by what(), hence the repeated "std::bad_alloc".
    const std::vector<Case> cases = {
        {"library exception keeps its class",
         [](LoadError& e) {
             // The cast hides the class from the compiler, so it can only be recovered from the
             // run-time type.
             e.setInnerException(static_cast<const std::exception&>(Ex::NotSupportedException("w", "x")));
         },
         typeid(Ex::NotSupportedException), "Outer: [w] Unsupported: x"},
        {"foreign exception becomes a cloned std exception",
         [](LoadError& e) { e.setInnerException(std::runtime_error("y")); }, typeid(Ex::ClonedStdException),
         "Outer: std::runtime_error: y"},
        {"bad_alloc is not turned into a memory exception", [](LoadError& e) { e.setInnerException(std::bad_alloc()); },
         typeid(Ex::ClonedStdException), "Outer: std::bad_alloc: std::bad_alloc"},
        {"a nested exception nests",
         [](LoadError& e) { e.setInnerException(LoadError("Middle", Ex::ClonedStrException("core").clone())); },
         typeid(LoadError), "Outer: Middle: core"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadError e("Outer");
        c.setInner(e);
        // Must stop the test on an empty pointer, because the next check dereferences it.
        ASSERT_TRUE(e.innerException());
        EXPECT_EQ(c.innerType, typeid(*e.innerException()));
        EXPECT_EQ(c.message, e.msg());
    }

    const Ex::ObjectDisposedException inner("view");
    const LoadError fromConstructor("Read failed", inner);
    EXPECT_EQ("Read failed: Use of disposed object: view", fromConstructor.msg());
    EXPECT_NE(static_cast<const void*>(&inner), fromConstructor.innerException().get());
}

TEST(NestedException, CopiesShareTheInnerException)
{
    const LoadError original("Load failed", Ex::UnknownException().clone());
    const ExceptionPtr copy = original.clone();
    const auto nestedCopy = boost::dynamic_pointer_cast<const LoadError>(copy);
    ASSERT_TRUE(nestedCopy);
    // Compares pointers, not texts: both wrappers must hold the very same inner object.
    EXPECT_EQ(original.innerException(), nestedCopy->innerException());
    EXPECT_EQ(original.msg(), nestedCopy->msg());

    LoadError assigned;
    assigned = original;
    EXPECT_EQ(original.innerException(), assigned.innerException());
    EXPECT_EQ("Load failed: Caught exception of unknown type.", assigned.msg());
    // Changing the copy leaves the original alone.
    assigned.setOuterMsg("Other");
    EXPECT_EQ("Load failed: Caught exception of unknown type.", original.msg());

    // The call goes through the interface pointer, yet the exception must arrive as a LoadError
    // with its cause still attached. FAIL is reached only if throwClone returns.
    try {
        copy->throwClone();
        FAIL() << "throwClone returned";
    } catch (const LoadError& thrown) {
        EXPECT_EQ(original.innerException(), thrown.innerException());
        EXPECT_EQ(original.msg(), thrown.msg());
    }
}

}
