#include "zel/foundation/exceptions/cloned_exception.h"

#include "zel/foundation/exceptions/exception_record.h"
#include "zel/foundation/exceptions/memory_exception.h"
#include "zel/foundation/exceptions/system_exception.h"
#include "zel/platform/fault_guard.h"

#include <boost/make_shared.hpp>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace Kova::Tirsel::Zel::Exceptions {

namespace {

// What a guard throws for a fault its filter declined: a type no catch
// clause of catchException names, so that it ends as an UnknownException
// unless a registered handler captures it.
struct DeclinedFault
{
    ExceptionRecord record;
};

std::uint32_t codeOf(Platform::Fault::Kind kind)
{
    namespace Code = ExceptionCode;
    using Kind = Platform::Fault::Kind;
    switch (kind) {
    case Kind::accessViolation: return Code::accessViolation;
    case Kind::stackOverflow: return Code::stackOverflow;
    case Kind::integerDivideByZero: return Code::integerDivideByZero;
    case Kind::integerOverflow: return Code::integerOverflow;
    case Kind::floatDivideByZero: return Code::floatDivideByZero;
    case Kind::floatOverflow: return Code::floatOverflow;
    case Kind::floatUnderflow: return Code::floatUnderflow;
    case Kind::floatInexactResult: return Code::floatInexactResult;
    case Kind::floatInvalidOperation: return Code::floatInvalidOperation;
    case Kind::floatSubscriptOutOfRange: return Code::arrayBoundsExceeded;
    case Kind::privilegedInstruction: return Code::privilegedInstruction;
    case Kind::illegalInstruction: break;
    }
    return Code::illegalInstruction;
}

std::uintptr_t accessKindOf(Platform::Fault::Access access)
{
    switch (access) {
    case Platform::Fault::Access::write: return AccessKind::write;
    case Platform::Fault::Access::execute: return AccessKind::execute;
    case Platform::Fault::Access::read: break;
    }
    return AccessKind::read;
}

// The record of a fault: its code and code address; a failed memory access
// adds the access kind and the data address as parameters.
ExceptionRecord recordOf(const Platform::Fault& fault)
{
    ExceptionRecord record;
    record.exceptionCode = codeOf(fault.kind);
    record.exceptionAddress = fault.codeAddress;
    if (fault.kind == Platform::Fault::Kind::accessViolation || fault.kind == Platform::Fault::Kind::stackOverflow) {
        record.numberParameters = 2;
        record.exceptionInformation[0] = accessKindOf(fault.access);
        record.exceptionInformation[1] = reinterpret_cast<std::uintptr_t>(fault.dataAddress);
    }
    return record;
}

// The inner guard of runAndCatchException: fn(arg) with its faults handed to
// the filter. Returns fn's result, or 0 when the filter captured a fault into
// *out; a declined fault and every thrown exception travel on.
int sehGuardedCall(int (*fn)(void*), void* arg, boost::shared_ptr<const ICloneableException>* out)
{
    int result = 0;
    Platform::Fault fault;
    if (Platform::callWithFaultGuard(fn, arg, result, fault)) return result;
    ExceptionRecord record = recordOf(fault);
    ExceptionPointers pointers;
    pointers.exceptionRecord = &record;
    if (SystemException::sehFilterException(record.exceptionCode, &pointers, out) == 1) return 0;
    throw DeclinedFault{record};
}

}

ClonedException::ClonedException(const std::type_info& type, std::string text, bool prefix)
    : CloneableExceptionBase(prefix ? getTypeName(type) + ": " + text : std::move(text)),
      type_(&type)
{
}

ClonedException::ClonedException(const ClonedException&) = default;
ClonedException& ClonedException::operator=(const ClonedException&) = default;
ClonedException::~ClonedException() noexcept = default;

const std::type_info& ClonedException::exceptionType() const
{
    return *type_;
}

boost::shared_ptr<const ICloneableException> ClonedException::catchException()
{
    try {
        throw;
    } catch (const ICloneableException& e) {
        return e.clone();
    } catch (const char* text) {
        return ClonedStrException(text).clone();
    } catch (const std::bad_alloc& e) {
        return MemoryException(e).clone();
    } catch (const std::exception& e) {
        return ClonedStdException(e).clone();
    } catch (...) {
        // The exception is still being handled (by the caller), so a handler
        // can rethrow it.
        for (const ExceptionHandler& handler : ex_handlers_) {
            try {
                boost::shared_ptr<const ICloneableException> captured = handler();
                if (captured) return captured;
            } catch (...) {
                // A handler that throws, or an empty one, is skipped.
            }
        }
    }
    return UnknownException().clone();
}

void ClonedException::registerExceptionHandler(const ExceptionHandler& handler)
{
    ex_handlers_.push_back(handler);
}

int ClonedException::runAndCatchException(int (*fn)(void*), void* arg,
                                          boost::shared_ptr<const ICloneableException>* out)
{
    boost::shared_ptr<const ICloneableException> discarded;
    boost::shared_ptr<const ICloneableException>* target = out != nullptr ? out : &discarded;
    try {
        if (fn == nullptr) throw std::invalid_argument("[ClonedException::runAndCatchException] Call-back is null.");
        return sehGuardedCall(fn, arg, target);
    } catch (...) {
        try {
            *target = catchException();
        } catch (...) {
            // The capture itself failed (it could not allocate): capture that
            // failure instead; when even that fails, *target stays empty.
            try {
                *target = catchException();
            } catch (...) {
                target->reset();
            }
        }
        return 0;
    }
}

ClonedStdException::ClonedStdException(const std::exception& e) : ClonedException(typeid(e), e.what(), true) {}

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

UnknownException::UnknownException() : ClonedException(typeid(void), "Caught exception of unknown type.", false) {}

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
