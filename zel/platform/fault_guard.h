#ifndef ZEL_PLATFORM_FAULT_GUARD_H
#define ZEL_PLATFORM_FAULT_GUARD_H

namespace Kova::Tirsel::Zel::Platform {

// One fault, as the guard saw it.
struct Fault
{
    enum class Kind
    {
        accessViolation,
        stackOverflow,
        integerDivideByZero,
        integerOverflow,
        floatDivideByZero,
        floatOverflow,
        floatUnderflow,
        floatInexactResult,
        floatInvalidOperation,
        floatSubscriptOutOfRange,
        illegalInstruction,
        privilegedInstruction
    };
    enum class Access
    {
        read,
        write,
        execute
    };

    Kind kind = Kind::accessViolation;
    // The faulting instruction.
    void* codeAddress = nullptr;
    // The failed memory access of an access violation or stack overflow.
    Access access = Access::read;
    void* dataAddress = nullptr;
};

// Calls fn(arg) on the calling thread inside a fault guard.
//
// A synchronous fault that an instruction of this thread raises inside the
// call (SIGSEGV, SIGBUS, SIGFPE, SIGILL from the kernel) ends the call: the
// stack is cut back to this function, which returns false with the fault
// described in fault.
// Objects of the abandoned frames are not destroyed; exceptions that they were
// handling or throwing are forgotten, and the floating-point environment is
// that of the guard's start. A stack overflow is
// caught on an alternate signal stack, which the thread gets on its first
// guard unless it has one.
//
// When fn returns, the result is stored and the function returns true; a C++
// exception thrown by fn passes through unchanged.
//
// Guards are per thread and nest: the innermost guard of the faulting thread
// takes the fault. The fault signals are handled by the library only while
// some thread is inside a guard; faults of threads outside a guard, and the
// same signals sent by kill or raise, go to the disposition that was in force
// before, which is restored when the last guard of the process ends.
bool callWithFaultGuard(int (*fn)(void*), void* arg, int& result, Fault& fault);

}

#endif
