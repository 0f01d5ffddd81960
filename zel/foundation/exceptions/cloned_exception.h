#ifndef ZEL_FOUNDATION_EXCEPTIONS_CLONED_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_CLONED_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"

#include <exception>
#include <string>
#include <typeinfo>

namespace Kova::Tirsel::Zel::Exceptions {

// A captured exception of a type outside the library's tree: remembers the
// run-time type of what was caught, so that it can be named and rethrown.
class ZEL_API ClonedException : public CloneableExceptionBase
{
public:
    ~ClonedException() noexcept override;

    // The run-time type of the captured exception.
    const std::type_info& exceptionType() const;

protected:
    // The message is the readable name of type, ": " and text when prefix is
    // true, otherwise text alone.
    ClonedException(const std::type_info& type, std::string text, bool prefix);
    ClonedException(const ClonedException&);
    ClonedException& operator=(const ClonedException&);

private:
    const std::type_info* type_;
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
