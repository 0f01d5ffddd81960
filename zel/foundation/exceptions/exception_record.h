#ifndef ZEL_FOUNDATION_EXCEPTIONS_EXCEPTION_RECORD_H
#define ZEL_FOUNDATION_EXCEPTIONS_EXCEPTION_RECORD_H

#include <cstdint>

namespace Kova::Tirsel::Zel::Exceptions {

// Codes of the faults a guard reports (see
// ClonedException::runAndCatchException), with the values hosts know from
// structured exceptions. The top four bits 0xC mark the error class.
namespace ExceptionCode {
constexpr std::uint32_t accessViolation = 0xC0000005;
constexpr std::uint32_t illegalInstruction = 0xC000001D;
constexpr std::uint32_t arrayBoundsExceeded = 0xC000008C;
constexpr std::uint32_t floatDivideByZero = 0xC000008E;
constexpr std::uint32_t floatInexactResult = 0xC000008F;
constexpr std::uint32_t floatInvalidOperation = 0xC0000090;
constexpr std::uint32_t floatOverflow = 0xC0000091;
constexpr std::uint32_t floatUnderflow = 0xC0000093;
constexpr std::uint32_t integerDivideByZero = 0xC0000094;
constexpr std::uint32_t integerOverflow = 0xC0000095;
constexpr std::uint32_t privilegedInstruction = 0xC0000096;
constexpr std::uint32_t stackOverflow = 0xC00000FD;

constexpr std::uint32_t severityMask = 0xF0000000;
constexpr std::uint32_t errorSeverity = 0xC0000000;
}

// The access kind in the first parameter of an access violation or stack
// overflow record; the second parameter is the data address.
namespace AccessKind {
constexpr std::uintptr_t read = 0;
constexpr std::uintptr_t write = 1;
constexpr std::uintptr_t execute = 8;
}

// The description of one fault as a guard delivers it.
struct ExceptionRecord
{
    static constexpr std::uint32_t maximumParameters = 15;

    std::uint32_t exceptionCode = 0;
    std::uint32_t exceptionFlags = 0;
    // A chained record; copied with the record, never followed.
    ExceptionRecord* exceptionRecord = nullptr;
    // The code address of the faulting instruction.
    void* exceptionAddress = nullptr;
    // How many entries of exceptionInformation are valid.
    std::uint32_t numberParameters = 0;
    std::uintptr_t exceptionInformation[maximumParameters] = {};
};

// What a guard hands to its filter: the record of the fault. The machine
// context of the fault is not kept.
struct ExceptionPointers
{
    ExceptionRecord* exceptionRecord = nullptr;
};

}

#endif
