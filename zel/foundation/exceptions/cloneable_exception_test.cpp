/*
 * Checks how the exceptions word their messages, which captured type they record, and whether
 * cloning, throwing and assigning preserve both. The message and cloning tests hold their cases as
 * pointers to the common root, so that the checks go through virtual calls as they would for a
 * host. Throwing is checked by a template that is instantiated once for each expected class and
 * stored in the table beside its case.
 */
#include "zel/foundation/exceptions/cloned_exception.h"
#include "zel/foundation/exceptions/internal/text_exception.h"
#include "zel/foundation/exceptions/memory_exception.h"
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
using Zel::ICloneableException;

namespace {

using ExceptionPtr = boost::shared_ptr<const ICloneableException>;

// Gives the tests access to the protected type-name helper.
struct TypeNames : Ex::CloneableExceptionBase
{
    using CloneableExceptionBase::getTypeName;
};

// Plays an exception type the library does not know. Its unnamed namespace is part of the readable
// name that the tests expect.
struct HostError : std::runtime_error
{
    HostError() : std::runtime_error("host") {}
};

// A host class that derives from a concrete library exception and does not
// override clone or throwClone: it is cloned and thrown as its base.
struct HostNotImplemented : Ex::NotImplementedException
{
    HostNotImplemented() : Ex::NotImplementedException("host feature") {}
};

TEST(CloneableException, MessagesAndLeadIns)
{
    const HostError hostError;
    // Hides the static type, so the expected name can only come from the run-time type that typeid
    // finds through the reference.
    const std::exception& hostErrorAsBase = hostError;
    struct Case
    {
        ExceptionPtr exception;
        std::string message;
    };
    // ClonedStdException puts the type name before what(), even for a library exception passed to
    // it directly: NotSupportedException("y") already reads "Unsupported: y" and gets its full
    // class name in front. ClonedException::catchException would clone such an exception instead
    // and add nothing.
    const std::vector<Case> cases = {
        {Ex::NotImplementedException("x").clone(), "Not implemented: x"},
        {Ex::NotImplementedException("").clone(), "Not implemented: "},
        {Ex::NotSupportedException("x").clone(), "Unsupported: x"},
        {Ex::NotSupportedException("MakeView", "x").clone(), "[MakeView] Unsupported: x"},
        {Ex::ObjectDisposedException("view").clone(), "Use of disposed object: view"},
        {Ex::ClonedStdException(std::runtime_error("x")).clone(), "std::runtime_error: x"},
        {Ex::ClonedStdException(hostErrorAsBase).clone(), "(anonymous namespace)::HostError: host"},
        {Ex::ClonedStdException(Ex::Internal::TextException("bad input")).clone(), "std::exception: bad input"},
        {Ex::ClonedStdException(Ex::NotSupportedException("y")).clone(),
         "Kova::Tirsel::Zel::Exceptions::NotSupportedException: Unsupported: y"},
        {Ex::ClonedStrException("boom").clone(), "boom"},
        {Ex::ClonedStrException("").clone(), ""},
        {Ex::ClonedStrException(nullptr).clone(), ""},
        {Ex::UnknownException().clone(), "Caught exception of unknown type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.message, c.exception->msg());
        // Reads the text the way a handler that knows only std::exception would.
        const std::exception& asStd = *c.exception;
        EXPECT_EQ(c.message, asStd.what());
    }
}

TEST(CloneableException, CapturedTypeIsRecorded)
{
    const HostError hostError;
    const std::exception& hostErrorAsBase = hostError;
    struct Case
    {
        // The table refers to the exceptions instead of copying them, so they are locals that
        // outlive the loop.
        const Ex::ClonedException& exception;
        const std::type_info& type;
    };
    const Ex::ClonedStdException fromStd(hostErrorAsBase);
    const Ex::ClonedStrException fromStr("boom");
    const Ex::UnknownException unknown;
    const Ex::MemoryException memory{std::bad_alloc()};
    for (const Case& c : std::vector<Case>{{fromStd, typeid(HostError)},
                                           {fromStr, typeid(const char*)},
                                           {unknown, typeid(void)},
                                           {memory, typeid(std::bad_alloc)}}) {
        SCOPED_TRACE(c.exception.msg());
        EXPECT_EQ(c.type, c.exception.exceptionType());
        // Copies refer to the same type record.
        const auto copy = boost::dynamic_pointer_cast<const Ex::ClonedException>(c.exception.clone());
        // Stops the test on an empty pointer, which the next line would dereference.
        ASSERT_TRUE(copy);
        // Compares addresses, not just equality: copying takes over the stored type_info pointer,
        // so both objects must return the very same record.
        EXPECT_EQ(&c.exception.exceptionType(), &copy->exceptionType());
    }
}

TEST(CloneableException, TypeNames)
{
    struct Case
    {
        // A type_info cannot be copied, so the case holds a reference; the object that typeid
        // yields lasts until the program ends.
        const std::type_info& type;
        std::string name;
    };
    const std::vector<Case> cases = {
        {typeid(std::bad_alloc), "std::bad_alloc"},
        {typeid(HostError), "(anonymous namespace)::HostError"},
        {typeid(int), "int"},
        {typeid(const char*), "char const*"},
        {typeid(void), "void"},
        {typeid(Ex::Internal::TextException), "std::exception"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, TypeNames::getTypeName(c.type));
}

// Rethrows e through throwClone and expects a handler for T to catch an
// object whose most-derived type is exactly T, with e's message.
template <class T>
void expectThrownAs(const ICloneableException& e)
{
    try {
        e.throwClone();
    } catch (const T& caught) {
        // A handler for T also accepts classes derived from T, so the exact type needs its own
        // check.
        EXPECT_EQ(typeid(T), typeid(caught));
        EXPECT_EQ(e.msg(), caught.msg());
        // Different addresses show that a copy was thrown and the original was left in place.
        EXPECT_NE(static_cast<const void*>(&e), static_cast<const void*>(&caught));
        return;
    } catch (...) {
    }
    // Reached when the catch-all above took an exception of another type; the matching handler
    // returns before this point.
    ADD_FAILURE() << "throwClone of \"" << e.msg() << "\" was not caught as " << typeid(T).name();
}

TEST(CloneableException, CloneAndThrowCloneKeepTheMostDerivedType)
{
    struct Case
    {
        ExceptionPtr exception;
        const std::type_info& type;
        // The expected class must be known at compile time while the table is walked at run time,
        // so each case carries its own instantiation of expectThrownAs.
        std::function<void(const ICloneableException&)> expectThrown;
    };
    const std::vector<Case> cases = {
        {Ex::NotImplementedException("x").clone(), typeid(Ex::NotImplementedException),
         expectThrownAs<Ex::NotImplementedException>},
        {Ex::NotSupportedException("w", "x").clone(), typeid(Ex::NotSupportedException),
         expectThrownAs<Ex::NotSupportedException>},
        {Ex::ObjectDisposedException("x").clone(), typeid(Ex::ObjectDisposedException),
         expectThrownAs<Ex::ObjectDisposedException>},
        {Ex::ClonedStdException(std::out_of_range("x")).clone(), typeid(Ex::ClonedStdException),
         expectThrownAs<Ex::ClonedStdException>},
        {Ex::ClonedStrException("x").clone(), typeid(Ex::ClonedStrException), expectThrownAs<Ex::ClonedStrException>},
        {Ex::UnknownException().clone(), typeid(Ex::UnknownException), expectThrownAs<Ex::UnknownException>},
        {Ex::MemoryException(std::bad_alloc(), "ctx", 5).clone(), typeid(Ex::MemoryException),
         expectThrownAs<Ex::MemoryException>},
        {boost::make_shared<const HostNotImplemented>(), typeid(Ex::NotImplementedException),
         expectThrownAs<Ex::NotImplementedException>},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exception->msg());
        // For the cases built with clone() this is already a copy of a copy, so losses that appear
        // only on repeated cloning would show as well.
        const ExceptionPtr copy = c.exception->clone();
        ASSERT_TRUE(copy);
        EXPECT_NE(c.exception.get(), copy.get());
        // Looks at the copy, not the original. For HostNotImplemented the original still has the
        // host's type, and the inherited clone is what turns it into a NotImplementedException.
        EXPECT_EQ(c.type, typeid(*copy));
        EXPECT_EQ(c.exception->msg(), copy->msg());
        // A captured exception can be rethrown any number of times.
        c.expectThrown(*copy);
        c.expectThrown(*copy);
    }
}

TEST(CloneableException, CopiesAndAssignmentsCarryTheMessage)
{
    Ex::NotSupportedException a("a");
    const Ex::NotSupportedException b("where", "b");
    // The target starts as "Unsupported: a"; afterwards both msg() and what() must give the text
    // of b, including its bracketed origin.
    a = b;
    EXPECT_EQ("[where] Unsupported: b", a.msg());
    EXPECT_STREQ("[where] Unsupported: b", a.what());

    Ex::ClonedStdException c(std::runtime_error("c"));
    // Assignment has to replace the recorded type along with the message: c starts as a
    // std::runtime_error and must end as a std::logic_error. The assigned temporary is gone by the
    // time of the checks, so c may depend on nothing inside it.
    c = Ex::ClonedStdException(std::logic_error("d"));
    EXPECT_EQ("std::logic_error: d", c.msg());
    EXPECT_EQ(typeid(std::logic_error), c.exceptionType());
}

}
