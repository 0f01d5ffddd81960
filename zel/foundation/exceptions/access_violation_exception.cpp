/*
 * Turns the record of a failed memory access into an exception that knows the address and the kind
 * of access. The base class makes a general message from the record first; the constructor then
 * stores the two details and writes them into that message. Cloning and throwing go through the
 * copy constructor, so this rewriting happens only when an exception is built from a record.
 */
#include "zel/foundation/exceptions/access_violation_exception.h"

#include "zel/foundation/exceptions/internal/load_time_globals.h"
#include "zel/foundation/exceptions/internal/pointer_text.h"

#include <boost/make_shared.hpp>

#include <algorithm>

namespace Kova::Tirsel::Zel::Exceptions {

namespace {

// A parameter of the record, or 0 beyond its parameter count.
std::uintptr_t parameter(const ExceptionRecord& record, std::uint32_t index)
{
    // The record's own count is capped at maximumParameters, so an overstated count cannot move
    // the index check past that limit.
    const std::uint32_t count = std::min(record.numberParameters, ExceptionRecord::maximumParameters);
    return index < count ? record.exceptionInformation[index] : 0;
}

}

AccessViolationException::AccessViolationException(const ExceptionRecord& record)
    : SystemException(record, std::string()),
      address_(reinterpret_cast<const void*>(parameter(record, 1))),
      write_(parameter(record, 0) != 0)
{
    // Has to run after the initializers, since it reads address_ and write_ as well as the message
    // of the base class.
    appendDetailedMessage();
}

AccessViolationException::AccessViolationException(const AccessViolationException&) = default;
AccessViolationException& AccessViolationException::operator=(const AccessViolationException&) = default;
AccessViolationException::~AccessViolationException() noexcept = default;

const void* AccessViolationException::getAddress() const
{
    return address_;
}

bool AccessViolationException::isWriteAccess() const
{
    return write_;
}

boost::shared_ptr<const ICloneableException> AccessViolationException::clone() const
{
    return boost::make_shared<const AccessViolationException>(*this);
}

void AccessViolationException::throwClone() const
{
    throw AccessViolationException(*this);
}

void AccessViolationException::appendDetailedMessage()
{
    const std::string& marker = Internal::accessViolationText;
    std::string message = msg();
    const std::string::size_type at = message.find(marker);
    // Without the marker there is no place for the details, and the message stays as the base
    // class made it.
    if (at == std::string::npos) return;
    const std::string detail =
        marker + (write_ ? " writing to" : " reading from") + " address 0x" + Internal::pointerText(address_);
    // Replaces just the first occurrence; the text before and after it is kept.
    message.replace(at, marker.size(), detail);
    setMsg(std::move(message));
}

}
