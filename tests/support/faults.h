#ifndef ZEL_TESTS_SUPPORT_FAULTS_H
#define ZEL_TESTS_SUPPORT_FAULTS_H

// Call-backs that raise processor faults, for the tests of fault guards. Each
// has the signature runAndCatchException takes; the compiler cannot see the
// faults coming, so it emits the faulting instruction as written.

// Builds whose sanitizer takes the fault signals itself (AddressSanitizer),
// or traps the undefined behaviour before the fault (the sanitize preset adds
// UndefinedBehaviorSanitizer to it), skip the tests that raise faults.
// ThreadSanitizer passes the faults on to the guard, so its builds run them.
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_SANITIZER_TAKES_FAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ZEL_SANITIZER_TAKES_FAULTS 1
#endif
#endif

#ifdef ZEL_SANITIZER_TAKES_FAULTS
#define ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS() GTEST_SKIP() << "the sanitizer of this build takes the fault signals"
#else
#define ZEL_SKIP_IF_SANITIZER_TAKES_FAULTS() static_cast<void>(0)
#endif

// Under any sanitizer a fault outside a guard goes to the sanitizer's own
// handler, which reports it and ends the process with an exit code of its
// own rather than by the signal: tests of how such faults end the process
// skip there.
#if defined(ZEL_SANITIZER_TAKES_FAULTS) || defined(__SANITIZE_THREAD__)
#define ZEL_SKIP_IF_SANITIZER_ENDS_FAULTS() GTEST_SKIP() << "the sanitizer of this build ends faulting processes itself"
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEL_SKIP_IF_SANITIZER_ENDS_FAULTS() GTEST_SKIP() << "the sanitizer of this build ends faulting processes itself"
#endif
#endif
#ifndef ZEL_SKIP_IF_SANITIZER_ENDS_FAULTS
#define ZEL_SKIP_IF_SANITIZER_ENDS_FAULTS() static_cast<void>(0)
#endif

namespace Kova::Tirsel::Zel::Testing {

// Reads an int from the address arg points to (null when arg is null).
int readFrom(void* arg);
// Writes an int to address 0.
int writeNull(void*);
// Calls a function at address 0.
int callNull(void*);
// Divides an int by zero.
int divideByZero(void*);
// Recurses until the stack runs out.
int overflowStack(void*);
// Returns the int arg points to.
int returnValue(void* arg);

}

#endif
