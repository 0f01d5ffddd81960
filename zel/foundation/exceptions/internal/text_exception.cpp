/*
 * Puts the message into a shared constant string, taking a null text as empty because std::string
 * cannot be built from null.
 */
#include "zel/foundation/exceptions/internal/text_exception.h"

namespace Kova::Tirsel::Zel::Exceptions::Internal {

TextException::TextException(const std::string& text) : text_(std::make_shared<const std::string>(text)) {}

TextException::TextException(const char* text) : text_(std::make_shared<const std::string>(text != nullptr ? text : ""))
{
}

TextException::~TextException() noexcept = default;

const char* TextException::what() const noexcept
{
    return text_->c_str();
}

}
