/*
 * Stores the message of an exception and makes readable type names for use in such messages.
 * what() and msg() read the same string, so setMsg changes both at once and can invalidate a
 * pointer obtained earlier from what().
 */
#include "zel/foundation/exceptions/cloneable_exception_base.h"

#include "zel/foundation/exceptions/internal/text_exception.h"
#include "zel/platform/type_name.h"

#include <string_view>
#include <utility>

namespace Kova::Tirsel::Zel::Exceptions {

CloneableExceptionBase::CloneableExceptionBase() = default;

CloneableExceptionBase::CloneableExceptionBase(std::string message) : message_(std::move(message)) {}

CloneableExceptionBase::CloneableExceptionBase(const CloneableExceptionBase&) = default;
CloneableExceptionBase& CloneableExceptionBase::operator=(const CloneableExceptionBase&) = default;
CloneableExceptionBase::~CloneableExceptionBase() noexcept = default;

const char* CloneableExceptionBase::what() const noexcept
{
    return message_.c_str();
}

const std::string& CloneableExceptionBase::msg() const
{
    return message_;
}

void CloneableExceptionBase::setMsg(std::string message)
{
    message_ = std::move(message);
}

std::string CloneableExceptionBase::getTypeName(const std::type_info& type)
{
    // Compares the exact type before any name is made, so a class derived from TextException would
    // still get its own name.
    if (type == typeid(Internal::TextException)) return "std::exception";
    constexpr std::string_view classPrefix = "class ";
    std::string name = Platform::readableTypeName(type);
    // Cuts the prefix at the start only: "class Foo" becomes "Foo", while "struct Foo" stays
    // whole. A name shorter than the prefix compares unequal and is left alone.
    if (name.compare(0, classPrefix.size(), classPrefix) == 0) name.erase(0, classPrefix.size());
    return name;
}

}
