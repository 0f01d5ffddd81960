#include "zel/platform/fault_guard.h"

#include <cxxabi.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Everything that runs in the signal handler (onFault and what it calls) is
// async-signal-safe: it reads the thread's innermost guard, writes plain
// data, and calls only sigaction, raise and siglongjmp.

namespace Kova::Tirsel::Zel::Platform {

namespace {

constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int faultSignalCount = sizeof faultSignals / sizeof faultSignals[0];

// Fault addresses (or stack pointers) this far below the lowest stack
// address, or this far above it inside the stack, count as a stack overflow:
// the guard area of a thread, or the gap the kernel keeps below the main
// stack, whichever is larger.
constexpr std::uintptr_t stackGapBytes = 1024 * 1024;
constexpr std::size_t altStackBytes = 64 * 1024;

std::uintptr_t pageBytes()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::uintptr_t>(page) : 4096;
}

// The runtime's per-thread exception state (Itanium C++ ABI, 2.5.2): the
// stack of exceptions being handled and the count of exceptions being thrown.
// A fault that cuts off a handler or an unwinding inside the guard leaves
// their entries behind, so the guard puts back the state of its start.
struct ExceptionGlobals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

ExceptionGlobals& exceptionGlobals()
{
    return *reinterpret_cast<ExceptionGlobals*>(abi::__cxa_get_globals());
}

// One active guard, on the stack of callWithFaultGuard.
struct GuardFrame
{
    sigjmp_buf jump;
    GuardFrame* enclosing = nullptr;
    // Fault addresses (or stack pointers) in [overflowLow, overflowHigh) mean
    // that the thread ran out of stack; both 0 when its stack is unknown.
    std::uintptr_t overflowLow = 0;
    std::uintptr_t overflowHigh = 0;
    // The floating-point environment at the guard's start. The kernel runs
    // the signal handler with a fresh one, which the jump back would keep.
    std::fenv_t environment;
    ExceptionGlobals exceptions;
    // Written by the signal handler before it jumps back.
    Fault fault;
};

// The innermost active guard of the thread. Static TLS, so that the signal
// handler reaches it without the dynamic TLS allocator.
[[gnu::tls_model("initial-exec")]] thread_local GuardFrame* innermost = nullptr;

void onFault(int signal, siginfo_t* info, void* context);

bool isOurs(const struct sigaction& action)
{
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == onFault;
}

int signalIndex(int signal)
{
    for (int i = 0; i < faultSignalCount; ++i)
        if (faultSignals[i] == signal) return i;
    return 0;
}

// The process-wide dispositions of the fault signals: the library's handler
// is installed while at least one guard is active anywhere in the process;
// the dispositions found before are kept for forwarding and put back when the
// last guard ends. The saved dispositions alternate between two slots, so
// that a handler forwarding a fault never reads a slot being written (during
// an install it reads the ones the install before saved).
class Dispositions
{
public:
    void enter()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (guards_++ == 0) install();
    }

    void leave()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--guards_ == 0) restore();
    }

    // The disposition that was in force before the guards; called in the
    // signal handler.
    const struct sigaction& previous(int signal) const
    {
        return previous_[slot_.load(std::memory_order_acquire)][signalIndex(signal)];
    }

private:
    // One system call per signal each way: the library's handler goes in and
    // the disposition found comes out in the same call.
    void install()
    {
        struct sigaction ours = {};
        ours.sa_sigaction = onFault;
        ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&ours.sa_mask);
        const int next = slot_.load(std::memory_order_relaxed) ^ 1;
        for (int i = 0; i < faultSignalCount; ++i) {
            struct sigaction& saved = previous_[next][i];
            ::sigaction(faultSignals[i], &ours, &saved);
            // Never forward to ourselves: a host may have put the library's
            // handler back after a guard ended.
            if (isOurs(saved)) {
                saved = {};
                saved.sa_handler = SIG_DFL;
            }
        }
        slot_.store(next, std::memory_order_release);
    }

    void restore()
    {
        const int slot = slot_.load(std::memory_order_relaxed);
        for (int i = 0; i < faultSignalCount; ++i) {
            struct sigaction replaced = {};
            ::sigaction(faultSignals[i], &previous_[slot][i], &replaced);
            // A handler the host installed meanwhile stays.
            if (!isOurs(replaced)) ::sigaction(faultSignals[i], &replaced, nullptr);
        }
    }

    std::mutex mutex_;
    int guards_ = 0;
    struct sigaction previous_[2][faultSignalCount] = {};
    std::atomic<int> slot_{0};
};

Dispositions dispositions;

// A fault raised by an instruction, as opposed to a signal sent by kill,
// raise or sigqueue (whose codes are 0 or negative).
bool raisedByFault(const siginfo_t* info)
{
    return info != nullptr && info->si_code > 0;
}

// Hands a fault or signal the guard does not take to the disposition in
// force before the guards: its handler is called on the same stack with the
// same arguments (its flags and mask are not replayed), or its default action
// happens.
void forward(int signal, siginfo_t* info, void* context)
{
    const struct sigaction& previous = dispositions.previous(signal);
    if ((previous.sa_flags & SA_SIGINFO) != 0) {
        if (previous.sa_sigaction != nullptr && previous.sa_sigaction != onFault) {
            previous.sa_sigaction(signal, info, context);
            return;
        }
    } else if (previous.sa_handler == SIG_IGN) {
        // A sent signal stays ignored; the kernel does not let a fault be
        // ignored, and neither does this.
        if (!raisedByFault(info)) return;
    } else if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: put it back and let it happen. A fault happens
    // again when the instruction is repeated on return; a sent signal is
    // raised again and stays pending until this handler returns.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    if (!raisedByFault(info)) ::raise(signal);
}

Fault::Kind floatingPointKind(int code)
{
    switch (code) {
    case FPE_INTDIV: return Fault::Kind::integerDivideByZero;
    case FPE_INTOVF: return Fault::Kind::integerOverflow;
    case FPE_FLTDIV: return Fault::Kind::floatDivideByZero;
    case FPE_FLTOVF: return Fault::Kind::floatOverflow;
    case FPE_FLTUND: return Fault::Kind::floatUnderflow;
    case FPE_FLTRES: return Fault::Kind::floatInexactResult;
    case FPE_FLTSUB: return Fault::Kind::floatSubscriptOutOfRange;
    default: return Fault::Kind::floatInvalidOperation;
    }
}

bool inOverflowRange(const GuardFrame& frame, std::uintptr_t address)
{
    return address >= frame.overflowLow && address < frame.overflowHigh;
}

// Describes the fault in the innermost guard from the signal and the machine
// context of the fault.
void describeFault(int signal, const siginfo_t& info, const ucontext_t* context, GuardFrame& frame)
{
    Fault& fault = frame.fault;
    fault = Fault();
    std::uintptr_t stackPointer = 0;
#if defined(__x86_64__)
    fault.codeAddress = reinterpret_cast<void*>(context->uc_mcontext.gregs[REG_RIP]);
    stackPointer = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    // The error code of a page fault (trap 14) tells writes (bit 1) and
    // instruction fetches (bit 4) from reads.
    constexpr greg_t pageFault = 14;
    if (context->uc_mcontext.gregs[REG_TRAPNO] == pageFault) {
        const greg_t error = context->uc_mcontext.gregs[REG_ERR];
        if ((error & 0x10) != 0)
            fault.access = Fault::Access::execute;
        else if ((error & 0x2) != 0)
            fault.access = Fault::Access::write;
    }
#else
    (void)context;
    if (signal == SIGFPE || signal == SIGILL) fault.codeAddress = info.si_addr;
#endif
    switch (signal) {
    case SIGSEGV:
    case SIGBUS: {
        fault.dataAddress = info.si_addr;
        const std::uintptr_t dataAddress = reinterpret_cast<std::uintptr_t>(info.si_addr);
        const bool overflow = inOverflowRange(frame, dataAddress) || inOverflowRange(frame, stackPointer);
        fault.kind = overflow ? Fault::Kind::stackOverflow : Fault::Kind::accessViolation;
        break;
    }
    case SIGFPE: fault.kind = floatingPointKind(info.si_code); break;
    default:
        fault.kind = info.si_code == ILL_PRVOPC || info.si_code == ILL_PRVREG ? Fault::Kind::privilegedInstruction
                                                                              : Fault::Kind::illegalInstruction;
        break;
    }
}

void onFault(int signal, siginfo_t* info, void* context)
{
    GuardFrame* frame = innermost;
    if (frame != nullptr && raisedByFault(info)) {
        describeFault(signal, *info, static_cast<const ucontext_t*>(context), *frame);
        // A fault after the jump goes to the enclosing guard.
        innermost = frame->enclosing;
        siglongjmp(frame->jump, 1);
    }
    const int savedErrno = errno;
    forward(signal, info, context);
    errno = savedErrno;
}

// What a thread keeps for its guards: the range of addresses that means a
// stack overflow, and the alternate signal stack the library gave it, which
// is released when the thread ends.
class ThreadState
{
public:
    ThreadState()
    {
        findStackBounds();
        provideAltStack();
    }

    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;

    ~ThreadState()
    {
        if (altStack_ == nullptr) return;
        stack_t current = {};
        if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == altStack_ + altStackGuard_) {
            stack_t off = {};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        }
        ::munmap(altStack_, altStackMapped_);
    }

    std::uintptr_t overflowLow() const { return overflowLow_; }
    std::uintptr_t overflowHigh() const { return overflowHigh_; }

private:
    void findStackBounds()
    {
        pthread_attr_t attributes;
        if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
        void* stack = nullptr;
        std::size_t stackSize = 0;
        std::size_t guardSize = 0;
        if (::pthread_attr_getstack(&attributes, &stack, &stackSize) == 0 && stack != nullptr) {
            ::pthread_attr_getguardsize(&attributes, &guardSize);
            const std::uintptr_t low = reinterpret_cast<std::uintptr_t>(stack);
            const std::uintptr_t gap = std::max<std::uintptr_t>(guardSize, stackGapBytes);
            overflowLow_ = low > gap ? low - gap : 0;
            // The lowest stack address the system reports may lie below
            // where the stack can grow (the main thread's stack stops short
            // of the mapping below it), so faults a little above it count too.
            overflowHigh_ = low + std::min<std::uintptr_t>(stackSize, gap);
        }
        ::pthread_attr_destroy(&attributes);
    }

    // Gives the thread an alternate signal stack, with an inaccessible page
    // below it, unless it has one already. Without one (the mapping failed) a
    // stack overflow ends the process as it would without the guard.
    void provideAltStack()
    {
        stack_t current = {};
        if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) return;
        const std::uintptr_t page = pageBytes();
        const std::size_t usable = (std::max<std::size_t>(altStackBytes, 4 * SIGSTKSZ) + page - 1) / page * page;
        const std::size_t mapped = usable + page;
        void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED) return;
        char* base = static_cast<char*>(memory);
        stack_t stack = {};
        stack.ss_sp = base + page;
        stack.ss_size = usable;
        if (::mprotect(base, page, PROT_NONE) != 0 || ::sigaltstack(&stack, nullptr) != 0) {
            ::munmap(memory, mapped);
            return;
        }
        altStack_ = base;
        altStackGuard_ = page;
        altStackMapped_ = mapped;
    }

    std::uintptr_t overflowLow_ = 0;
    std::uintptr_t overflowHigh_ = 0;
    char* altStack_ = nullptr;
    std::size_t altStackGuard_ = 0;
    std::size_t altStackMapped_ = 0;
};

// Links a frame as the thread's innermost guard for the lifetime of the
// scope, with the library's handler installed meanwhile.
class GuardScope
{
public:
    GuardScope()
    {
        static thread_local ThreadState thread;
        frame.overflowLow = thread.overflowLow();
        frame.overflowHigh = thread.overflowHigh();
        frame.enclosing = innermost;
        std::fegetenv(&frame.environment);
        frame.exceptions = exceptionGlobals();
        dispositions.enter();
    }

    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

    ~GuardScope()
    {
        innermost = frame.enclosing;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        dispositions.leave();
    }

    void activate()
    {
        innermost = &frame;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

    GuardFrame frame;
};

}

bool callWithFaultGuard(int (*fn)(void*), void* arg, int& result, Fault& fault)
{
    GuardScope scope;
    if (sigsetjmp(scope.frame.jump, 1) != 0) {
        // Back from the signal handler; the signal mask is restored, the
        // floating-point environment and the exception state are put back
        // here.
        std::fesetenv(&scope.frame.environment);
        exceptionGlobals() = scope.frame.exceptions;
        fault = scope.frame.fault;
        return false;
    }
    scope.activate();
    result = fn(arg);
    return true;
}

}
