#include "zel/foundation/exceptions/cloned_exception.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace Kova::Tirsel::Zel::Exceptions {

ClonedException::ClonedException(const std::type_info& type, std::string text, bool prefix)
    : CloneableExceptionBase(prefix ? getTypeName(type) + ": " + text : std::move(text))
    , type_(&type)
{
}

ClonedException::ClonedException(const ClonedException&) = default;
ClonedException& ClonedException::operator=(const ClonedException&) = default;
ClonedException::~ClonedException() noexcept = default;

const std::type_info& ClonedException::exceptionType() const
{
    return *type_;
}

ClonedStdException::ClonedStdException(const std::exception& e)
    : ClonedException(typeid(e), e.what(), true)
{
}

ClonedStdException::ClonedStdException(const ClonedStdException&) = default;
ClonedStdException& ClonedStdException::operator=(const ClonedStdException&) = default;
ClonedStdException::~ClonedStdException() noexcept = default;

boost::shared_ptr<const ICloneableException> ClonedStdException::clone() const
{
    return boost::make_shared<const ClonedStdException>(*this);
}

void ClonedStdException::throwClone() const
{
    throw ClonedStdException(*this);
}

ClonedStrException::ClonedStrException(const char* text)
    : ClonedException(typeid(const char*), text != nullptr ? text : "", false)
{
}

ClonedStrException::ClonedStrException(const ClonedStrException&) = default;
ClonedStrException& ClonedStrException::operator=(const ClonedStrException&) = default;
ClonedStrException::~ClonedStrException() noexcept = default;

boost::shared_ptr<const ICloneableException> ClonedStrException::clone() const
{
    return boost::make_shared<const ClonedStrException>(*this);
}

void ClonedStrException::throwClone() const
{
    throw ClonedStrException(*this);
}

UnknownException::UnknownException()
    : ClonedException(typeid(void), "Caught exception of unknown type.", false)
{
}

UnknownException::UnknownException(const UnknownException&) = default;
UnknownException& UnknownException::operator=(const UnknownException&) = default;
UnknownException::~UnknownException() noexcept = default;

boost::shared_ptr<const ICloneableException> UnknownException::clone() const
{
    return boost::make_shared<const UnknownException>(*this);
}

void UnknownException::throwClone() const
{
    throw UnknownException(*this);
}

}
