/*
 * Composes the message of a failed allocation once, in the constructor, from the amount, the
 * context and the type name of the wrapped exception. Copies, clones and rethrown clones take over
 * the finished text along with the fields.
 */
#include "zel/foundation/exceptions/memory_exception.h"

#include <boost/make_shared.hpp>

namespace Kova::Tirsel::Zel::Exceptions {

MemoryException::MemoryException(const std::bad_alloc& e) : MemoryException(e, std::string(), 0) {}

MemoryException::MemoryException(const std::bad_alloc& e, const std::string& context, std::uint32_t amount)
    : ClonedStdException(e),
      amount_(amount),
      context_(context)
{
    // Must come last: it reads the exception type from the base and both members.
    updateMsg();
}

MemoryException::MemoryException(const MemoryException&) = default;
MemoryException& MemoryException::operator=(const MemoryException&) = default;
MemoryException::~MemoryException() noexcept = default;

bool MemoryException::hasAllocationAmount() const
{
    return amount_ != 0;
}

std::uint32_t MemoryException::getAllocationAmount() const
{
    return amount_;
}

boost::shared_ptr<const ICloneableException> MemoryException::clone() const
{
    return boost::make_shared<const MemoryException>(*this);
}

void MemoryException::throwClone() const
{
    throw MemoryException(*this);
}

void MemoryException::updateMsg()
{
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB"};

    std::string message = "Failed to allocate ";
    if (amount_ != 0) {
        // Units step at 1000 rather than 1024 so that the number stays below
        // four digits; each step rounds up.
        std::uint32_t n = amount_;
        int unit = 0;
        // Rounds up without the overflow that adding 1023 first could cause. 1025 gives 1024 /
        // 1024 + 1 = 2 KiB; 1022977 gives 1000 KiB, which is still too long, and then 999 / 1024 +
        // 1 = 1 MiB.
        while (n >= 1000 && unit < 3) {
            n = (n - 1) / 1024 + 1;
            ++unit;
        }
        message += std::to_string(n);
        message += ' ';
        message += units[unit];
        message += ' ';
    }
    message += "memory: ";
    message += getTypeName(exceptionType());
    message += " exception";
    if (!context_.empty()) {
        message += " in ";
        message += context_;
    }
    setMsg(std::move(message));
}

}
