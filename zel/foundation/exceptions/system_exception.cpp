/*
 * Turns a fault into an exception that says what happened and where. A guard calls
 * sehFilterException, which accepts or declines the fault by its code and stores a clone of the
 * matching exception. The SystemException constructor has buildMessage write the first line from
 * the given text or the code, and the second from the module found for the fault address. The
 * record is copied into the object, so nothing refers to the guard's own record afterwards.
 */
#include "zel/foundation/exceptions/system_exception.h"

#include "zel/foundation/exceptions/access_violation_exception.h"
#include "zel/foundation/exceptions/internal/load_time_globals.h"
#include "zel/foundation/exceptions/internal/pointer_text.h"
#include "zel/platform/module_lookup.h"

#include <boost/make_shared.hpp>

#include <cstdint>

namespace Kova::Tirsel::Zel::Exceptions {

namespace {

namespace Code = ExceptionCode;

// The file name (without its directory) of the module that contains
// address, empty when no module does; offset is set to the distance of
// address from the module's base, or 0 when that is not inside the module's
// image.
std::string getModuleName(const void* address, std::uintptr_t& offset)
{
    // Set first, so that the early return leaves the caller a defined value.
    offset = 0;
    Platform::ModuleInfo module;
    if (!Platform::findModuleByAddress(address, module)) return std::string();
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(address);
    // The base is compared first because the unsigned subtraction would wrap for a lower address.
    // With base 0x1000 and size 0x500, address 0x1200 gives 0x200, while 0x1500 is already outside
    // and leaves 0.
    if (at >= module.base && at - module.base < module.size) offset = at - module.base;
    const std::string::size_type slash = module.path.rfind('/');
    return slash == std::string::npos ? module.path : module.path.substr(slash + 1);
}

std::string buildMessage(const ExceptionRecord& record, const std::string& msg)
{
    std::string message;
    if (!msg.empty()) {
        message = msg;
    } else {
        // Codes without a description are shown as a number: 0xC0000095 gives "Serious Windows
        // exception 0xc0000095".
        const std::string description = SystemException::getExceptionCodeMsg(record.exceptionCode);
        if (!description.empty())
            message = "Serious exception: " + description;
        else
            message = "Serious Windows exception 0x" + Internal::hexText(record.exceptionCode);
    }
    message += "\nException occurred";
    std::uintptr_t offset = 0;
    const std::string module = getModuleName(record.exceptionAddress, offset);
    const std::string address = Internal::pointerText(record.exceptionAddress);
    if (!module.empty()) {
        // Zero stands both for an address outside the image and for the base itself; in either
        // case the offset is left out and the process address still locates the fault.
        if (offset != 0) message += " at offset 0x" + Internal::hexText(offset);
        message += " in module " + module + " (process address 0x" + address + ")";
    } else {
        message += " at process address 0x" + address + " (unknown module)";
    }
    return message;
}

}

// The message is built from the parameter, since the base is constructed before record_ exists.
SystemException::SystemException(const ExceptionRecord& record, const std::string& msg)
    : CloneableExceptionBase(buildMessage(record, msg)),
      code_(record.exceptionCode),
      address_(record.exceptionAddress),
      record_(record)
{
}

SystemException::SystemException(const SystemException&) = default;
SystemException& SystemException::operator=(const SystemException&) = default;
SystemException::~SystemException() noexcept = default;

std::uint32_t SystemException::getExceptionCode() const
{
    return code_;
}

const void* SystemException::getExceptionAddress() const
{
    return address_;
}

const ExceptionRecord& SystemException::getWin32ExceptionRecord() const
{
    return record_;
}

std::string SystemException::getExceptionCodeMsg(std::uint32_t code)
{
    switch (code) {
    // Uses the shared string so that this description stays identical to the text an access
    // violation's detail replaces.
    case Code::accessViolation: return Internal::accessViolationText;
    case Code::illegalInstruction: return "Illegal instruction";
    case Code::floatDivideByZero: return "Floating-point division by zero";
    case Code::integerDivideByZero: return "Integer division by zero";
    case Code::stackOverflow: return "Stack overflow";
    default: return std::string();
    }
}

std::uint32_t SystemException::sehFilterException(std::uint32_t code, ExceptionPointers* info,
                                                  boost::shared_ptr<const ICloneableException>* out)
{
    // Done before the decision, so a declined fault can't leave an earlier capture behind.
    if (out != nullptr) out->reset();
    // For example, 0xC0000094 masks to 0xC0000000 and is handled; 0x80000003 masks to 0x80000000
    // and is declined.
    const bool handled = (code & Code::severityMask) == Code::errorSeverity;
    if (!handled || out == nullptr) return handled ? 1 : 0;

    // Declared at function level because record may refer to it until the exception is built. Its
    // address stays null and its parameter count 0.
    ExceptionRecord codeOnly;
    codeOnly.exceptionCode = code;
    const ExceptionRecord& record =
        info != nullptr && info->exceptionRecord != nullptr ? *info->exceptionRecord : codeOnly;
    // Both branches build a temporary and keep only its clone, which outlives this call.
    if (code == Code::accessViolation)
        *out = AccessViolationException(record).clone();
    else
        *out = SystemException(record, std::string()).clone();
    return 1;
}

boost::shared_ptr<const ICloneableException> SystemException::clone() const
{
    return boost::make_shared<const SystemException>(*this);
}

void SystemException::throwClone() const
{
    throw SystemException(*this);
}

}
