#ifndef ZEL_FOUNDATION_EXCEPTIONS_CLONED_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_CLONED_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>
#include <typeinfo>
#include <vector>

namespace Kova::Tirsel::Zel::Exceptions {

// A captured exception of a type outside the library's tree: remembers the
// run-time type of what was caught, so that it can be named and rethrown.
//
// Its static functions capture exceptions of any type for hosts that must
// not let them pass (a plain-function boundary, another language, a thread
// function) and rethrow them later with throwClone.
class ZEL_API ClonedException : public CloneableExceptionBase
{
public:
    // A translator for exception types the library does not know: called
    // while the exception is being handled, it may rethrow it and catch the
    // types it knows; it returns the captured exception or an empty pointer.
    typedef boost::function0<boost::shared_ptr<const ICloneableException>> ExceptionHandler;

    ~ClonedException() noexcept override;

    // The run-time type of the captured exception.
    const std::type_info& exceptionType() const;

    // Called from inside a handler: the exception being handled as a cloned
    // exception whose throwClone rethrows it as its most-derived type. Library
    // exceptions keep their class; a C string becomes a ClonedStrException,
    // std::bad_alloc a MemoryException, another std::exception a
    // ClonedStdException. Anything else goes to the registered handlers in
    // registration order (one that throws is skipped); when none of them
    // captures it, it becomes an UnknownException. Outside a handler there is
    // nothing to rethrow, and the runtime ends the process.
    static boost::shared_ptr<const ICloneableException> catchException();

    // Appends a copy of handler to the handlers catchException asks. Not
    // guarded: it must not run concurrently with another registration or with
    // any capture.
    static void registerExceptionHandler(const ExceptionHandler& handler);

    // Returns fn(arg) when fn returns. When fn throws, or raises a fault of
    // the error class (an access violation, a division by zero, a stack
    // overflow, an illegal instruction), stores the captured exception in
    // *out and returns 0; nothing thrown or raised leaves this function. On
    // success *out is left as it was, so callers pass an empty pointer and
    // test it afterwards (fn may itself return 0). With a null out the call
    // still runs and is guarded, and 0 tells of a failure.
    //
    // A fault leaves the frames of fn without destroying their objects; the
    // process goes on normally after it. A null fn is captured as a
    // std::invalid_argument.
    static int runAndCatchException(int (*fn)(void*), void* arg, boost::shared_ptr<const ICloneableException>* out);

protected:
    // The message is the readable name of type, ": " and text when prefix is
    // true, otherwise text alone.
    ClonedException(const std::type_info& type, std::string text, bool prefix);
    ClonedException(const ClonedException&);
    ClonedException& operator=(const ClonedException&);

private:
    const std::type_info* type_;

    // Empty at load; handlers are appended and never removed.
    static std::vector<ExceptionHandler> ex_handlers_;
};

// A captured std::exception: its most-derived type and its what(), as in
// "std::runtime_error: text".
class ZEL_API ClonedStdException : public ClonedException
{
public:
    explicit ClonedStdException(const std::exception& e);
    ClonedStdException(const ClonedStdException&);
    ClonedStdException& operator=(const ClonedStdException&);
    ~ClonedStdException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

// A captured C string: the text unchanged, without a type name. A null
// pointer gives an empty message.
class ZEL_API ClonedStrException : public ClonedException
{
public:
    explicit ClonedStrException(const char* text);
    ClonedStrException(const ClonedStrException&);
    ClonedStrException& operator=(const ClonedStrException&);
    ~ClonedStrException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

// A captured exception of a type nobody could name; its type is void.
class ZEL_API UnknownException : public ClonedException
{
public:
    UnknownException();
    UnknownException(const UnknownException&);
    UnknownException& operator=(const UnknownException&);
    ~UnknownException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

}

#endif
