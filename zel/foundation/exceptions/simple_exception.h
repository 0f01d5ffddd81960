#ifndef ZEL_FOUNDATION_EXCEPTIONS_SIMPLE_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_SIMPLE_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"

#include <string>

namespace Kova::Tirsel::Zel::Exceptions {

// An exception whose message is fixed when it is constructed.
class ZEL_API SimpleException : public CloneableExceptionBase
{
public:
    ~SimpleException() noexcept override;

protected:
    explicit SimpleException(const std::string& text);
    SimpleException(const SimpleException&);
    SimpleException& operator=(const SimpleException&);
};

// A feature that is missing: "Not implemented: " + text.
class ZEL_API NotImplementedException : public SimpleException
{
public:
    explicit NotImplementedException(const std::string& text);
    NotImplementedException(const NotImplementedException&);
    NotImplementedException& operator=(const NotImplementedException&);
    ~NotImplementedException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

// A request outside what is supported: "Unsupported: " + text, or
// "[" + where + "] Unsupported: " + text.
class ZEL_API NotSupportedException : public SimpleException
{
public:
    explicit NotSupportedException(const std::string& text);
    NotSupportedException(const std::string& where, const std::string& text);
    NotSupportedException(const NotSupportedException&);
    NotSupportedException& operator=(const NotSupportedException&);
    ~NotSupportedException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

// Use of an object after it was disposed: "Use of disposed object: " + text.
class ZEL_API ObjectDisposedException : public SimpleException
{
public:
    explicit ObjectDisposedException(const std::string& text);
    ObjectDisposedException(const ObjectDisposedException&);
    ObjectDisposedException& operator=(const ObjectDisposedException&);
    ~ObjectDisposedException() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

}

#endif
