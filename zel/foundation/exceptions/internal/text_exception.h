#ifndef ZEL_FOUNDATION_EXCEPTIONS_INTERNAL_TEXT_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_INTERNAL_TEXT_EXCEPTION_H

#include <exception>
#include <memory>
#include <string>

namespace Kova::Tirsel::Zel::Exceptions::Internal {

// A plain std::exception that carries a message.
//
// libstdc++'s std::exception has no constructor taking a text, so checks that
// report their failure as a plain std::exception throw this type instead.
// Callers catch it as std::exception; its what() is the text. When such an
// exception is captured, its type name reads "std::exception" (see
// CloneableExceptionBase::getTypeName), as for any plain std::exception.
//
// The text is shared between copies, so copying (which the runtime may do
// while throwing) never allocates and never throws.
class TextException : public std::exception
{
public:
    explicit TextException(const std::string& text);
    explicit TextException(const char* text);

    ~TextException() noexcept override;

    const char* what() const noexcept override;

private:
    std::shared_ptr<const std::string> text_;
};

}

#endif
