/*
 * Defines the root exception's special members and answers what() through the virtual msg(), so a
 * derived class that supplies the message gets both.
 */
#include "zel/foundation/exceptions/cloneable_exception.h"

namespace Kova::Tirsel::Zel {

ICloneableException::ICloneableException() = default;
ICloneableException::ICloneableException(const ICloneableException&) = default;
ICloneableException& ICloneableException::operator=(const ICloneableException&) = default;
ICloneableException::~ICloneableException() noexcept = default;

const char* ICloneableException::what() const noexcept
{
    // The pointer is good only as long as the string that msg() refers to lives unchanged.
    return msg().c_str();
}

}
