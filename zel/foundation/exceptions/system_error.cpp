/*
 * Turns a system error number into an exception whose text is looked up once, at construction,
 * while the number stays available to callers.
 */
#include "zel/foundation/exceptions/system_error.h"

#include "zel/platform/error_text.h"

#include <boost/make_shared.hpp>

namespace Kova::Tirsel::Zel::Exceptions {

// getErrorMsg can run before the base exists because it is static and uses no member.
SystemError::SystemError(std::uint32_t code) : CloneableExceptionBase("[SystemError] " + getErrorMsg(code)), code_(code)
{
}

SystemError::SystemError(const SystemError&) = default;
SystemError& SystemError::operator=(const SystemError&) = default;
SystemError::~SystemError() noexcept = default;

std::uint32_t SystemError::getErrorCode() const
{
    return code_;
}

boost::shared_ptr<const ICloneableException> SystemError::clone() const
{
    return boost::make_shared<const SystemError>(*this);
}

void SystemError::throwClone() const
{
    throw SystemError(*this);
}

std::string SystemError::getErrorMsg(std::uint32_t code)
{
    std::string text;
    if (!Platform::systemErrorText(code, text)) text = "Failed to format Windows error message.";
    // Cuts at the first line break of either kind, so "Denied.\r\nMore" becomes "Denied."
    const std::string::size_type lineEnd = text.find_first_of("\r\n");
    if (lineEnd != std::string::npos) text.erase(lineEnd);
    return text;
}

}
