/*
 * Checks callWithFaultGuard against the real SIGSEGV disposition, which the whole process shares.
 * HostDisposition installs a handler that counts its calls in hostCalls and jumps back to
 * hostJump, so a test can survive a fault and tell who took it. OpenGuard holds a guard open on a
 * second thread, which keeps the library's handler in force while the test thread faults outside
 * any guard. The tests then compare the handler in force and the count before, during and after
 * such guards.
 */
#include "zel/platform/fault_guard.h"

#include "support/faults.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace Platform = Kova::Tirsel::Zel::Platform;
namespace Testing = Kova::Tirsel::Zel::Testing;
using Kind = Platform::Fault::Kind;

namespace {

sigjmp_buf hostJump;
std::atomic<int> hostCalls{0};

void hostHandler(int, siginfo_t*, void*)
{
    hostCalls.fetch_add(1);
    // Returning instead would run the faulting read again and fault without end.
    siglongjmp(hostJump, 1);
}

void otherHostHandler(int, siginfo_t*, void*) {}

// A host's own SIGSEGV handler, for the lifetime of the object.
class HostDisposition
{
public:
    HostDisposition()
    {
        struct sigaction action = {};
        action.sa_sigaction = hostHandler;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &saved_);
        // Lets each test count from zero, as hostCalls outlives the object.
        hostCalls = 0;
    }
    ~HostDisposition() { sigaction(SIGSEGV, &saved_, nullptr); }

    // Only queries, since the new action is null. A handler set without SA_SIGINFO, the default
    // action included, gives nullptr.
    static void (*current())(int, siginfo_t*, void*)
    {
        struct sigaction action = {};
        sigaction(SIGSEGV, nullptr, &action);
        return (action.sa_flags & SA_SIGINFO) != 0 ? action.sa_sigaction : nullptr;
    }

private:
    struct sigaction saved_ = {};
};

// A null read outside any guard, which the host's handler jumps out of.
void faultOutsideTheGuards()
{
    // The second argument saves the signal mask. SIGSEGV is blocked while the handler runs, so
    // without the restored mask the next fault would kill the process. After the jump sigsetjmp
    // returns 1, which skips the read.
    if (sigsetjmp(hostJump, 1) == 0) Testing::readFrom(nullptr);
}

// Holds a guard open on a thread of its own until release.
class OpenGuard
{
public:
    // Returns only once wait() runs inside the guard, so the caller can rely on the guard being
    // open.
    OpenGuard()
        : thread_([this] {
              int result = 0;
              Platform::Fault fault;
              Platform::callWithFaultGuard(wait, this, result, fault);
          })
    {
        while (!inside_.load()) std::this_thread::yield();
    }
    ~OpenGuard() { release(); }

    // May be called again: after the first join the thread is no longer joinable, so the
    // destructor does nothing more. On return the guard has ended.
    void release()
    {
        released_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    static int wait(void* arg)
    {
        auto& self = *static_cast<OpenGuard*>(arg);
        self.inside_ = true;
        while (!self.released_.load()) std::this_thread::yield();
        return 0;
    }

    std::atomic<bool> inside_{false};
    std::atomic<bool> released_{false};
    // Declared last so that both flags are initialized before the thread starts to use them.
    std::thread thread_;
};

TEST(FaultGuard, TheHostsHandlerStaysInForceOutsideTheGuards)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    const HostDisposition host;
    int result = 0;
    Platform::Fault fault;
    EXPECT_FALSE(Platform::callWithFaultGuard(Testing::readFrom, nullptr, result, fault));
    EXPECT_EQ(Kind::accessViolation, fault.kind);
    EXPECT_EQ(Platform::Fault::Access::read, fault.access);
    EXPECT_EQ(0, hostCalls.load());
    EXPECT_EQ(hostHandler, HostDisposition::current());

    faultOutsideTheGuards();
    EXPECT_EQ(1, hostCalls.load());

    // While another thread is inside a guard, a fault of this thread goes on
    // to the host's handler.
    {
        const OpenGuard other;
        // The other thread's guard has replaced the disposition for this thread too.
        EXPECT_NE(hostHandler, HostDisposition::current());
        faultOutsideTheGuards();
        EXPECT_EQ(2, hostCalls.load());
    }
    EXPECT_EQ(hostHandler, HostDisposition::current());
}

TEST(FaultGuard, AHandlerInstalledDuringAGuardIsKept)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    const HostDisposition host;
    OpenGuard other;
    struct sigaction action = {};
    action.sa_sigaction = otherHostHandler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    // Replaces the library's handler while the guard is open. When the guard ends it must leave
    // this one alone rather than put back hostHandler, which was in force at its start.
    sigaction(SIGSEGV, &action, nullptr);
    other.release();
    EXPECT_EQ(otherHostHandler, HostDisposition::current());
}

// Run inside an outer guard, so the exception has to leave two nested guards; the return is not
// reached.
int throwInsideAnInnerGuard(void*)
{
    int result = 0;
    Platform::Fault fault;
    Platform::callWithFaultGuard([](void*) -> int { throw std::runtime_error("through"); }, nullptr, result, fault);
    return 1;
}

TEST(FaultGuard, ExceptionsPassThroughAndEndTheGuardsTheyLeave)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    const HostDisposition host;
    int result = 0;
    Platform::Fault fault;
    EXPECT_THROW(Platform::callWithFaultGuard(throwInsideAnInnerGuard, nullptr, result, fault), std::runtime_error);
    EXPECT_EQ(hostHandler, HostDisposition::current());
    // No guard of this thread is left behind: with the library's handler in
    // force (another thread is inside a guard), a fault goes to the host.
    {
        const OpenGuard other;
        faultOutsideTheGuards();
    }
    EXPECT_EQ(1, hostCalls.load());

    // After the exception the same thread can still open guards, both for a normal return and for
    // a fault. The count stays at 1 because the guard takes the division fault.
    int value = 4;
    EXPECT_TRUE(Platform::callWithFaultGuard(Testing::returnValue, &value, result, fault));
    EXPECT_EQ(4, result);
    EXPECT_FALSE(Platform::callWithFaultGuard(Testing::divideByZero, nullptr, result, fault));
    EXPECT_EQ(Kind::integerDivideByZero, fault.kind);
    EXPECT_EQ(1, hostCalls.load());
}

TEST(FaultGuard, TheCallersSignalMaskIsBackAfterAFault)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    struct BlockThenFault
    {
        static int fn(void*)
        {
            sigset_t block;
            sigemptyset(&block);
            sigaddset(&block, SIGUSR1);
            // The fault comes with SIGUSR1 still blocked, so only the guard can bring back the
            // mask of its start.
            pthread_sigmask(SIG_BLOCK, &block, nullptr);
            return Testing::readFrom(nullptr);
        }
    };
    int result = 0;
    Platform::Fault fault;
    EXPECT_FALSE(Platform::callWithFaultGuard(BlockThenFault::fn, nullptr, result, fault));
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_EQ(0, sigismember(&mask, SIGUSR1));
    EXPECT_EQ(0, sigismember(&mask, SIGSEGV));
}

}
