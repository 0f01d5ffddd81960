/*
 * Holds an exception's message in a shared immutable string that what() exposes.
 */
#include "zel/foundation/exceptions/text_exception.h"

namespace Kova::Tirsel::Zel::Exceptions {

TextException::TextException(const std::string& text)
    : text_(std::make_shared<const std::string>(text))
{
}

// Null becomes an empty message, since std::string must not be built from null.
TextException::TextException(const char* text)
    : text_(std::make_shared<const std::string>(text != nullptr ? text : ""))
{
}

TextException::~TextException() noexcept = default;

const char* TextException::what() const noexcept
{
    return text_->c_str();
}

}
