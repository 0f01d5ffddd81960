#ifndef ZEL_FOUNDATION_EXCEPTIONS_CLONEABLE_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_CLONEABLE_EXCEPTION_H

#include "zel/export.h"

#include <boost/shared_ptr.hpp>

#include <exception>
#include <string>

namespace Kova::Tirsel::Zel {

// Root of every exception of the library: a std::exception that can copy
// itself onto the heap (clone) and throw a copy of its most-derived type
// (throwClone). A captured exception can therefore be kept as a
// boost::shared_ptr<ICloneableException const>, handed to another call stack
// and rethrown there with its exact type, any number of times.
//
// The message lives in the derived classes; catch library exceptions by
// reference. A copy sliced down to std::exception keeps none of it (with
// libstdc++ the sliced copy's what() is the runtime's fixed "std::exception").
class ZEL_API ICloneableException : public std::exception
{
public:
    ~ICloneableException() noexcept override;

    // The characters of msg().
    const char* what() const noexcept override;

    virtual const std::string& msg() const = 0;

    // A new heap copy of the most-derived object.
    virtual boost::shared_ptr<const ICloneableException> clone() const = 0;

    // Throws a copy of the most-derived object by value; never returns.
    [[noreturn]] virtual void throwClone() const = 0;

protected:
    ICloneableException();
    ICloneableException(const ICloneableException&);
    ICloneableException& operator=(const ICloneableException&);
};

}

#endif
