/*
 * Puts one table of thrown values through both ways to capture an exception, catchException inside
 * a catch-all handler and runAndCatchException around a callback, and expects the same class and
 * message from both. Some rows depend on the host handlers, so both table tests register them
 * before the first capture. The remaining tests pin down the result and the out pointer when
 * nothing is thrown, and the report for a null callback.
 */
#include "zel/foundation/exceptions/cloned_exception.h"
#include "zel/foundation/exceptions/memory_exception.h"
#include "zel/foundation/exceptions/simple_exception.h"

#include "support/faults.h"

#include <boost/function.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
namespace Ex = Kova::Tirsel::Zel::Exceptions;
namespace Testing = Kova::Tirsel::Zel::Testing;

namespace {

using ExceptionPtr = boost::shared_ptr<const Zel::ICloneableException>;

// Types the library does not know; only the handlers registered below
// capture them.
struct HostFailure
{
    int code;
};
struct OtherHostFailure
{};
struct UnclaimedFailure
{};

// The handler list lives as long as the library and cannot be emptied, so
// the handlers claim only the host types above and every test sees the same
// list: one that throws, an empty one, then A (HostFailure) and B
// (HostFailure and OtherHostFailure).
void registerHostHandlers()
{
    // The static initializer runs once per process, however many tests call this; registering
    // again would put the same handlers into the list twice.
    static const bool registered = [] {
        // The rows below still expect A and B to answer, so an exception leaving a handler must
        // count as no claim and not end the search.
        Ex::ClonedException::registerExceptionHandler([]() -> ExceptionPtr { throw std::runtime_error("broken"); });
        Ex::ClonedException::registerExceptionHandler(Ex::ClonedException::ExceptionHandler());
        Ex::ClonedException::registerExceptionHandler([]() -> ExceptionPtr {
            try {
                // Rethrows the exception being handled to find out its type. This works only while
                // a catch block is active; with no exception in flight a bare throw calls
                // std::terminate.
                throw;
            } catch (const HostFailure& failure) {
                return Ex::ClonedStrException(("A: " + std::to_string(failure.code)).c_str()).clone();
            } catch (...) {
                // A null pointer says that this handler does not claim the exception, which leaves
                // it to the next one.
                return ExceptionPtr();
            }
        });
        // B claims HostFailure too, so the expected "A: 7" shows that the handler registered
        // earlier wins.
        Ex::ClonedException::registerExceptionHandler([]() -> ExceptionPtr {
            try {
                throw;
            } catch (const HostFailure&) {
                return Ex::ClonedStrException("B").clone();
            } catch (const OtherHostFailure&) {
                return Ex::ClonedStrException("B: other").clone();
            } catch (...) {
                return ExceptionPtr();
            }
        });
        return true;
    }();
    static_cast<void>(registered);
}

// One row: raise throws the value, capturedAs and message say what the capture must look like.
struct Thrown
{
    std::string name;
    std::function<void()> raise;
    // A reference is enough, since type_info objects live until the program ends.
    const std::type_info& capturedAs;
    std::string message;
};

const std::vector<Thrown>& thrownCases()
{
    // Static, because the tests hand the addresses of the rows to raiseThrown. The amount 2048
    // becomes (2048 - 1) / 1024 + 1 = 2 KiB.
    static const std::vector<Thrown> cases = {
        {"library exception", [] { throw Ex::NotImplementedException("x"); }, typeid(Ex::NotImplementedException),
         "Not implemented: x"},
        {"library exception held by a base", [] { throw Ex::MemoryException(std::bad_alloc(), "Cache", 2048); },
         typeid(Ex::MemoryException), "Failed to allocate 2 KiB memory: std::bad_alloc exception in Cache"},
        {"string literal", [] { throw "boom"; }, typeid(Ex::ClonedStrException), "boom"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, typeid(Ex::MemoryException),
         "Failed to allocate memory: std::bad_alloc exception"},
        {"standard exception", [] { throw std::out_of_range("x"); }, typeid(Ex::ClonedStdException),
         "std::out_of_range: x"},
        {"int", [] { throw 42; }, typeid(Ex::UnknownException), "Caught exception of unknown type."},
        {"host type claimed by the first handler that does", [] { throw HostFailure{7}; },
         typeid(Ex::ClonedStrException), "A: 7"},
        {"host type claimed by a later handler", [] { throw OtherHostFailure(); }, typeid(Ex::ClonedStrException),
         "B: other"},
        {"host type no handler claims", [] { throw UnclaimedFailure(); }, typeid(Ex::UnknownException),
         "Caught exception of unknown type."},
    };
    return cases;
}

// Expects a captured exception of the given class and message whose
// throwClone throws that class again.
void expectCaptured(const ExceptionPtr& captured, const Thrown& c)
{
    // A failed assertion leaves only this helper, so the caller's loop goes on with the next row.
    ASSERT_TRUE(captured);
    // Dereferencing makes typeid look at the dynamic type, so a capture cut down to a base class
    // fails here.
    EXPECT_EQ(c.capturedAs, typeid(*captured));
    EXPECT_EQ(c.message, captured->msg());
    try {
        captured->throwClone();
    } catch (const Zel::ICloneableException& again) {
        EXPECT_EQ(c.capturedAs, typeid(again));
        EXPECT_EQ(c.message, again.msg());
    }
}

TEST(ClonedExceptionCapture, CatchExceptionKeepsTheMostDerivedTypeOrAsksTheHandlers)
{
    registerHostHandlers();
    for (const Thrown& c : thrownCases()) {
        SCOPED_TRACE(c.name);
        ExceptionPtr captured;
        try {
            c.raise();
        } catch (...) {
            // Has to be called inside the handler, where the thrown value is still the current
            // exception.
            captured = Ex::ClonedException::catchException();
        }
        expectCaptured(captured, c);
    }
}

// Returns 1 only if raise comes back, so the 0 the tests expect cannot stem from the callback
// itself.
int raiseThrown(void* arg)
{
    static_cast<const Thrown*>(arg)->raise();
    return 1;
}

TEST(ClonedExceptionCapture, RunAndCatchExceptionCapturesWhatTheCallBackThrows)
{
    registerHostHandlers();
    for (const Thrown& c : thrownCases()) {
        SCOPED_TRACE(c.name);
        ExceptionPtr out;
        // The const_cast only gets the row through the void pointer; raiseThrown casts it back to
        // const and changes nothing.
        EXPECT_EQ(0, Ex::ClonedException::runAndCatchException(raiseThrown, const_cast<Thrown*>(&c), &out));
        expectCaptured(out, c);

        // A stale exception in *out is replaced; without out the failure
        // shows in the result alone.
        ExceptionPtr stale = Ex::NotSupportedException("stale").clone();
        EXPECT_EQ(0, Ex::ClonedException::runAndCatchException(raiseThrown, const_cast<Thrown*>(&c), &stale));
        EXPECT_EQ(c.message, stale->msg());
        EXPECT_EQ(0, Ex::ClonedException::runAndCatchException(raiseThrown, const_cast<Thrown*>(&c), nullptr));
    }
}

TEST(ClonedExceptionCapture, RunAndCatchExceptionReturnsTheResultAndLeavesOutAlone)
{
    // The value 0 is also what a failed call returns; there only the untouched out tells success
    // from failure.
    for (int value : {7, 0, -3}) {
        SCOPED_TRACE(value);
        ExceptionPtr out;
        EXPECT_EQ(value, Ex::ClonedException::runAndCatchException(Testing::returnValue, &value, &out));
        EXPECT_FALSE(out);

        const ExceptionPtr earlier = Ex::NotSupportedException("earlier").clone();
        ExceptionPtr kept = earlier;
        EXPECT_EQ(value, Ex::ClonedException::runAndCatchException(Testing::returnValue, &value, &kept));
        // Compares the pointers, not the texts: the very same object must still be there.
        EXPECT_EQ(earlier, kept);

        EXPECT_EQ(value, Ex::ClonedException::runAndCatchException(Testing::returnValue, &value, nullptr));
    }
}

TEST(ClonedExceptionCapture, NullCallBackIsCapturedAsInvalidArgument)
{
    ExceptionPtr out;
    // Even a missing callback is reported through out with the result 0, as if the callback had
    // thrown.
    EXPECT_EQ(0, Ex::ClonedException::runAndCatchException(nullptr, nullptr, &out));
    ASSERT_TRUE(out);
    EXPECT_EQ(typeid(Ex::ClonedStdException), typeid(*out));
    EXPECT_EQ("std::invalid_argument: [ClonedException::runAndCatchException] Call-back is null.", out->msg());
}

}
