/*
 * Causes real processor faults inside runAndCatchException and checks that each comes back as an
 * exception object with the result 0. Beyond the report itself, the tests check that the thread
 * can carry on: its floating-point settings, its stack, its C++ exception state and any enclosing
 * guard must be as they were before the call. One test lets several threads fault at once. The
 * death tests check the other side, that faults a guard must not take still end the process, and
 * so run in child processes.
 */
#include "zel/foundation/exceptions/access_violation_exception.h"
#include "zel/foundation/exceptions/cloned_exception.h"
#include "zel/foundation/exceptions/system_exception.h"

#include "zel/foundation/exceptions/internal/pointer_text.h"

#include "support/faults.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Zel = Kova::Tirsel::Zel;
namespace Ex = Kova::Tirsel::Zel::Exceptions;
namespace Testing = Kova::Tirsel::Zel::Testing;

namespace {

using ExceptionPtr = boost::shared_ptr<const Zel::ICloneableException>;

// Shorthand for the tests that want the exception; those that pass no out call the library
// directly.
int run(int (*fn)(void*), void* arg, ExceptionPtr& out)
{
    return Ex::ClonedException::runAndCatchException(fn, arg, &out);
}

// Without a line break find returns npos, and substr then yields the whole message.
std::string firstLine(const std::string& message)
{
    return message.substr(0, message.find('\n'));
}

// The second line of a fault in the test program itself.
void expectLocatedInTheTests(const Ex::SystemException& e)
{
    // If there is no line break, npos + 1 wraps to 0 and the whole message is compared, which the
    // pattern then rejects.
    const std::string second = e.msg().substr(e.msg().find('\n') + 1);
    // regex_match has to cover the whole text, so nothing may follow the location. The offset is
    // in lowercase digits, the address in uppercase and padded to 16.
    EXPECT_TRUE(std::regex_match(second, std::regex("Exception occurred at offset 0x[0-9a-f]+ in module zel_tests "
                                                    "\\(process address 0x[0-9A-F]{16}\\)")))
        << second;
    EXPECT_NE(std::string::npos, second.find(Ex::Internal::pointerText(e.getExceptionAddress())));
}

TEST(FaultCapture, AccessViolations)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    // arg serves twice: it is passed to the callback and is also the data address the exception
    // must report.
    struct Case
    {
        std::string name;
        int (*fn)(void*);
        void* arg;
        bool write;
        std::string line;
    };
    // The read at 0x10 shows that the reported address comes from the fault and is not just a
    // fixed zero.
    const std::vector<Case> cases = {
        {"null read", Testing::readFrom, nullptr, false,
         "Serious exception: Access violation reading from address 0x0000000000000000"},
        {"read of a low address", Testing::readFrom, reinterpret_cast<void*>(0x10), false,
         "Serious exception: Access violation reading from address 0x0000000000000010"},
        {"null write", Testing::writeNull, nullptr, true,
         "Serious exception: Access violation writing to address 0x0000000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExceptionPtr out;
        EXPECT_EQ(0, run(c.fn, c.arg, out));
        ASSERT_TRUE(out);
        // The exact type is asserted first, which makes the static_cast below valid.
        ASSERT_EQ(typeid(Ex::AccessViolationException), typeid(*out));
        const auto& violation = static_cast<const Ex::AccessViolationException&>(*out);
        EXPECT_EQ(0xC0000005u, violation.getExceptionCode());
        EXPECT_EQ(c.write, violation.isWriteAccess());
        EXPECT_EQ(c.arg, violation.getAddress());
        EXPECT_EQ(c.line, firstLine(violation.msg()));
        expectLocatedInTheTests(violation);
        EXPECT_THROW(out->throwClone(), Ex::AccessViolationException);
    }

    // A jump to address 0 fails at the instruction fetch, which counts as a
    // write, in no module.
    ExceptionPtr out;
    EXPECT_EQ(0, run(Testing::callNull, nullptr, out));
    ASSERT_TRUE(out);
    // A cast to a reference throws std::bad_cast if the type is wrong, which fails the test as
    // well.
    const auto& violation = dynamic_cast<const Ex::AccessViolationException&>(*out);
    EXPECT_TRUE(violation.isWriteAccess());
    EXPECT_EQ(nullptr, violation.getExceptionAddress());
    EXPECT_EQ("Serious exception: Access violation writing to address 0x0000000000000000\n"
              "Exception occurred at process address 0x0000000000000000 (unknown module)",
              violation.msg());
}

TEST(FaultCapture, IntegerDivisionByZero)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    ExceptionPtr out;
    EXPECT_EQ(0, run(Testing::divideByZero, nullptr, out));
    ASSERT_TRUE(out);
    // The plain class is expected here, not one derived from it, as a division has no data address
    // to report.
    ASSERT_EQ(typeid(Ex::SystemException), typeid(*out));
    const auto& e = static_cast<const Ex::SystemException&>(*out);
    EXPECT_EQ(0xC0000094u, e.getExceptionCode());
    // An access violation record carries the access kind and the address as parameters; a division
    // has neither.
    EXPECT_EQ(0u, e.getWin32ExceptionRecord().numberParameters);
    EXPECT_EQ("Serious exception: Integer division by zero", firstLine(e.msg()));
    expectLocatedInTheTests(e);
}

TEST(FaultCapture, FloatingPointDivisionByZeroWithTheTrapEnabled)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    struct Divide
    {
        static int fn(void*)
        {
            // volatile keeps the compiler from working out the quotient in advance, so the
            // division really runs and can trap.
            volatile double zero = 0.0;
            volatile double quotient = 1.0 / zero;
            return static_cast<int>(quotient);
        }
    };
    // By default the division would quietly give infinity. feenableexcept makes it raise a signal,
    // and returns -1 if the trap cannot be set.
    ASSERT_NE(-1, feenableexcept(FE_DIVBYZERO));
    ExceptionPtr out;
    const int result = run(Divide::fn, nullptr, out);
    // The caller's floating-point environment is back, the trap included.
    const int traps = fedisableexcept(FE_ALL_EXCEPT);
    // fedisableexcept returns the traps that were on before it cleared them, so one call both
    // reads the state and keeps the trap from leaking into later tests. It comes before the
    // assertions, which could end the test early.
    EXPECT_EQ(FE_DIVBYZERO, traps);
    EXPECT_EQ(0, result);
    ASSERT_TRUE(out);
    EXPECT_EQ(0xC000008Eu, dynamic_cast<const Ex::SystemException&>(*out).getExceptionCode());
    EXPECT_EQ("Serious exception: Floating-point division by zero", firstLine(out->msg()));
}

TEST(FaultCapture, TheCallersRoundingModeSurvivesAFault)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    const int mode = std::fegetround();
    // Rounding upward is not the default mode, so a guard that merely reset the environment to its
    // defaults would be noticed.
    ASSERT_EQ(0, std::fesetround(FE_UPWARD));
    ExceptionPtr out;
    run(Testing::readFrom, nullptr, out);
    EXPECT_EQ(FE_UPWARD, std::fegetround());
    // Put back before the last check; later tests in the same process would otherwise round
    // upward.
    std::fesetround(mode);
    EXPECT_TRUE(out);
}

void expectStackOverflowCaptured()
{
    // The second round shows that the first overflow left the thread able to detect and survive
    // another one.
    for (int round = 0; round < 2; ++round) {
        ExceptionPtr out;
        EXPECT_EQ(0, run(Testing::overflowStack, nullptr, out));
        ASSERT_TRUE(out);
        ASSERT_EQ(typeid(Ex::SystemException), typeid(*out));
        EXPECT_EQ(0xC00000FDu, static_cast<const Ex::SystemException&>(*out).getExceptionCode());
        EXPECT_EQ("Serious exception: Stack overflow", firstLine(out->msg()));
    }
    // The thread's stack is whole again.
    int value = 5;
    // An ordinary call must now return its own value and leave out empty.
    ExceptionPtr out;
    EXPECT_EQ(5, run(Testing::returnValue, &value, out));
    EXPECT_FALSE(out);
}

TEST(FaultCapture, StackOverflowOnTheMainThread)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    expectStackOverflowCaptured();
}

TEST(FaultCapture, StackOverflowOnAThreadWithASmallStack)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    pthread_attr_t attributes;
    ASSERT_EQ(0, pthread_attr_init(&attributes));
    // 128 * 1024 gives 131072 bytes, far less than a usual thread stack; the guard has to work
    // within that too.
    ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, 128 * 1024));
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes.
    ASSERT_EQ(0, pthread_create(
                     &thread, &attributes,
                     [](void*) -> void* {
                         expectStackOverflowCaptured();
                         return nullptr;
                     },
                     nullptr));
    // Waits for the thread, so that its failures are recorded while this test is still running.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Runs a null read in a guard nested in the callback, then faults or returns
// as the flag says.
int nestedGuards(void* arg)
{
    ExceptionPtr inner;
    // The result -1 differs from both values the test expects, 5 and 0, so a failure of the inner
    // guard cannot pass for success.
    if (Ex::ClonedException::runAndCatchException(Testing::readFrom, nullptr, &inner) != 0 || !inner ||
        typeid(*inner) != typeid(Ex::AccessViolationException))
        return -1;
    // The inner guard has returned by now, so only the outer one is left to take this fault.
    if (*static_cast<bool*>(arg)) return Testing::divideByZero(nullptr);
    return 5;
}

TEST(FaultCapture, AFaultInANestedGuardIsCapturedByIt)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    bool faultAfterwards = false;
    ExceptionPtr out;
    EXPECT_EQ(5, run(nestedGuards, &faultAfterwards, out));
    EXPECT_FALSE(out);

    // After the inner guard ended, a fault goes to the outer one.
    faultAfterwards = true;
    // out was empty after the first call, so what it holds now must come from this one.
    EXPECT_EQ(0, run(nestedGuards, &faultAfterwards, out));
    ASSERT_TRUE(out);
    EXPECT_EQ(0xC0000094u, dynamic_cast<const Ex::SystemException&>(*out).getExceptionCode());
}

TEST(FaultCapture, WithoutOutAFaultShowsInTheResult)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    // The fault is still caught when there is nowhere to store it; 0 is then all the caller
    // learns.
    EXPECT_EQ(0, Ex::ClonedException::runAndCatchException(Testing::writeNull, nullptr, nullptr));
    EXPECT_EQ(0, Ex::ClonedException::runAndCatchException(Testing::divideByZero, nullptr, nullptr));
}

// Faults in its destructor, which puts the fault in the middle of stack unwinding when an
// exception passes through.
struct FaultingDestructor
{
    ~FaultingDestructor() { Testing::writeNull(nullptr); }
};

int faultWhileHandling(void*)
{
    try {
        throw std::runtime_error("being handled");
    } catch (...) {
        // The fault leaves the catch block without its normal end, so the runtime would still
        // count the exception as being handled unless the guard clears it.
        return Testing::readFrom(nullptr);
    }
}

int faultWhileUnwinding(void*)
{
    const FaultingDestructor faulting;
    // Unwinding destroys the local object first, so the fault strikes while this exception is
    // thrown but not yet caught.
    throw std::runtime_error("being thrown");
}

// A type of its own, so that no exception from the callbacks can be mistaken for it.
struct HostMarker
{};

TEST(FaultCapture, ExceptionsOfTheCutOffFramesAreForgotten)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    for (int (*fn)(void*) : {faultWhileHandling, faultWhileUnwinding}) {
        ExceptionPtr out;
        EXPECT_EQ(0, run(fn, nullptr, out));
        ASSERT_TRUE(out);
        EXPECT_EQ(typeid(Ex::AccessViolationException), typeid(*out));
        // A handled exception left behind by faultWhileHandling would show up here.
        EXPECT_FALSE(std::current_exception());
        // The interrupted throw of faultWhileUnwinding would leave this count at 1.
        EXPECT_EQ(0, std::uncaught_exceptions());

        // Inside a handler of the caller, its exception stays the one being
        // handled.
        bool rethrown = false;
        try {
            throw HostMarker();
        } catch (...) {
            // The result was checked above; this call is only there to disturb the exception state
            // of the surrounding handler.
            run(fn, nullptr, out);
            try {
                // Rethrows whatever the runtime takes for the current exception. Had the guard
                // dropped too much or too little, this would not be the HostMarker.
                throw;
            } catch (const HostMarker&) {
                rethrown = true;
            }
        }
        EXPECT_TRUE(rethrown);
        EXPECT_FALSE(std::current_exception());
    }
}

TEST(FaultCaptureConcurrency, ThreadsFaultingAtOnceEachGetTheirOwnRecord)
{
    ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS();
    constexpr int threadCount = 8;
    constexpr int rounds = 20;
    // A starting gate: each thread counts itself off and spins until the count reaches 0, so that
    // the faults overlap.
    std::atomic<int> waiting{threadCount};
    // Sized in advance, and each thread appends only to its own inner vector, so no lock is
    // needed.
    std::vector<std::vector<const void*>> addresses(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop changes it; the rest is captured by reference
        // and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {}
            // Thread 2 in round 5 reads 0x100 * 3 + 5 = 0x305. With 20 rounds, fewer than 0x100,
            // no two threads share an address, and the highest, 0x813, is still in the first page.
            for (int r = 0; r < rounds; ++r) {
                // Each thread reads its own unmapped address.
                void* address = reinterpret_cast<void*>(std::uintptr_t(0x100) * (t + 1) + r);
                ExceptionPtr out;
                // A missed capture adds no entry, so the size check after the join reports it.
                if (Ex::ClonedException::runAndCatchException(Testing::readFrom, address, &out) != 0 || !out) continue;
                const auto* violation = dynamic_cast<const Ex::AccessViolationException*>(out.get());
                // An exception of another type is stored as null, which matches none of the
                // expected addresses.
                addresses[t].push_back(violation != nullptr ? violation->getAddress() : nullptr);
            }
        });
    }
    // Joining also makes the vectors written by the threads visible to the checks below.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < threadCount; ++t) {
        ASSERT_EQ(std::size_t(rounds), addresses[t].size()) << "thread " << t;
        for (int r = 0; r < rounds; ++r)
            EXPECT_EQ(reinterpret_cast<const void*>(std::uintptr_t(0x100) * (t + 1) + r), addresses[t][r]);
    }
}

// Keeps a guard open on another thread until the process ends, so that the
// library's handler is installed while the caller faults outside any guard.
void holdAGuardOpen()
{
    // Static, since the detached thread goes on after this function returns, and since the
    // callback can then use them without capturing and stay a plain function pointer.
    static std::mutex mutex;
    static std::condition_variable entered;
    static bool inside = false;
    std::thread([] {
        int (*wait)(void*) = [](void*) -> int {
            {
                // The flag changes under the mutex, so the waiting thread cannot miss the
                // notification between its check and its sleep.
                std::lock_guard<std::mutex> lock(mutex);
                inside = true;
            }
            entered.notify_all();
            // pause returns after a handled signal; the loop keeps the guard open regardless.
            for (;;) pause();
        };
        ExceptionPtr out;
        Ex::ClonedException::runAndCatchException(wait, nullptr, &out);
    }).detach();
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate covers both a spurious wake-up and a notification sent before the wait began.
    entered.wait(lock, [] { return inside; });
}

TEST(FaultCaptureDeathTest, FaultsOutsideTheGuardEndTheProcess)
{
    ZEL_SKIP_IF_SANITIZER_ENDS_FAULTS();
    // The threadsafe style starts the test program anew for each child instead of going on in a
    // bare fork. Each statement ends in _Exit, so a child that survives exits normally and fails
    // the check for a signal.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // After a captured fault, a fault outside the guard ends the process as it
    // would without the library.
    EXPECT_EXIT(
        {
            ExceptionPtr out;
            run(Testing::readFrom, nullptr, out);
            if (!out) std::_Exit(3);
            Testing::writeNull(nullptr);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    // So does one while another thread is inside a guard.
    EXPECT_EXIT(
        {
            holdAGuardOpen();
            Testing::divideByZero(nullptr);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
    // A fault signal sent rather than raised by an instruction is not taken
    // by the guard either.
    EXPECT_EXIT(
        {
            ExceptionPtr out;
            run([](void*) { return std::raise(SIGSEGV); }, nullptr, out);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
}

}
