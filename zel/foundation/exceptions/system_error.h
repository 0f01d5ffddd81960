#ifndef ZEL_FOUNDATION_EXCEPTIONS_SYSTEM_ERROR_H
#define ZEL_FOUNDATION_EXCEPTIONS_SYSTEM_ERROR_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"

#include <cstdint>
#include <string>

namespace Kova::Tirsel::Zel::Exceptions {

// A system error number with the system's text for it, as in
// "[SystemError] No such file or directory". On this platform the numbers
// are errno values; for a number without a text the message reads
// "[SystemError] Failed to format Windows error message."
class ZEL_API SystemError : public CloneableExceptionBase
{
public:
    explicit SystemError(std::uint32_t code);
    SystemError(const SystemError&);
    SystemError& operator=(const SystemError&);
    ~SystemError() noexcept override;

    std::uint32_t getErrorCode() const;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

private:
    // The first line of the system's text for code.
    static std::string getErrorMsg(std::uint32_t code);

    std::uint32_t code_;
};

}

#endif
