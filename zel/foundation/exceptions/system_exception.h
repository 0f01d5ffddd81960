#ifndef ZEL_FOUNDATION_EXCEPTIONS_SYSTEM_EXCEPTION_H
#define ZEL_FOUNDATION_EXCEPTIONS_SYSTEM_EXCEPTION_H

#include "zel/export.h"
#include "zel/foundation/exceptions/cloneable_exception_base.h"
#include "zel/foundation/exceptions/exception_record.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace Kova::Tirsel::Zel::Exceptions {

// A fault captured by a guard (see ClonedException::runAndCatchException):
// the record of the fault and a message that names it, the module and the
// offset in it, as in
//   Serious exception: Integer division by zero
//   Exception occurred at offset 0x1a2b in module host (process address 0x000055D0C2A01A2B)
class ZEL_API SystemException : public CloneableExceptionBase
{
public:
    // msg becomes the first line of the message; when it is empty, the
    // description of the record's code does.
    SystemException(const ExceptionRecord& record, const std::string& msg);
    SystemException(const SystemException&);
    SystemException& operator=(const SystemException&);
    ~SystemException() noexcept override;

    std::uint32_t getExceptionCode() const;
    // The code address of the fault.
    const void* getExceptionAddress() const;
    // The record as the guard delivered it, copied whole.
    const ExceptionRecord& getWin32ExceptionRecord() const;

    // The description of a fault code ("Access violation", "Integer division
    // by zero", ...), empty for a code without one.
    static std::string getExceptionCodeMsg(std::uint32_t code);

    // The filter of a fault guard: resets *out, then stores an
    // AccessViolationException for code 0xC0000005, or a SystemException for
    // another code of the error class (0xC0000000 in the top four bits), built
    // from the record of info. Returns 1 when *out was set (the guard handles
    // the fault), 0 when the fault is declined. The decision follows code, not
    // the record's copy of it. A null info counts as a record holding only the
    // code; with a null out nothing is stored and the answer is the same.
    static std::uint32_t sehFilterException(std::uint32_t code, ExceptionPointers* info,
                                            boost::shared_ptr<const ICloneableException>* out);

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;

private:
    std::uint32_t code_;
    const void* address_;
    ExceptionRecord record_;
};

}

#endif
