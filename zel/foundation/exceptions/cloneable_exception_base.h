#ifndef ZEL_FOUNDATION_EXCEPTIONS_CLONEABLE_EXCEPTION_BASE_H
#define ZEL_FOUNDATION_EXCEPTIONS_CLONEABLE_EXCEPTION_BASE_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception.h"

#include <string>
#include <typeinfo>

namespace Kova::Tirsel::Zel::Exceptions {

// Common base of the library's exceptions: stores the message that msg() and
// what() return. clone and throwClone are left to the concrete classes.
class ZEL_API CloneableExceptionBase : public ICloneableException
{
public:
    ~CloneableExceptionBase() noexcept override;

    const char* what() const noexcept override;
    const std::string& msg() const override;

protected:
    CloneableExceptionBase();
    explicit CloneableExceptionBase(std::string message);
    CloneableExceptionBase(const CloneableExceptionBase&);
    CloneableExceptionBase& operator=(const CloneableExceptionBase&);

    // Replaces the message; for classes that build it after construction.
    void setMsg(std::string message);

    // Readable name of a type for messages, such as "std::bad_alloc". A
    // leading "class " is removed; any other form is kept as it is. The
    // library's internal text exception reads "std::exception", the type it
    // stands in for.
    static std::string getTypeName(const std::type_info& type);

private:
    std::string message_;
};

}

#endif
