#ifndef ZEL_FOUNDATION_EXCEPTIONS_NESTED_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_NESTED_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"

#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>

namespace Kova::Tirsel::Zel::Exceptions {

// Base for host exceptions that wrap the exception that caused them. The
// message is the outer text, followed by ": " and the inner exception's
// message when there is one; it is rebuilt whenever either changes.
//
// Copies share the inner exception (it is const and never changed in place).
class ZEL_API NestedException : public CloneableExceptionBase
{
public:
    ~NestedException() noexcept override;

    // Stores the inner exception; an empty pointer clears it.
    void setInnerException(boost::shared_ptr<const ICloneableException> inner);
    // Stores a clone of e: of its own class when e is a library exception,
    // otherwise of a ClonedStdException made from it.
    void setInnerException(const std::exception& e);
    void setOuterMsg(const std::string& outer);

    const std::string& outerMsg() const;
    boost::shared_ptr<const ICloneableException> innerException() const;

protected:
    NestedException();
    explicit NestedException(const std::string& outer);
    NestedException(const std::string& outer, boost::shared_ptr<const ICloneableException> inner);
    NestedException(const std::string& outer, const std::exception& e);
    NestedException(const NestedException&);
    NestedException& operator=(const NestedException&);

private:
    void updateMsg();

    boost::shared_ptr<const ICloneableException> inner_;
    std::string outer_;
};

}

#endif
