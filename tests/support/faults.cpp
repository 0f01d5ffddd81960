#include "support/faults.h"

namespace Kova::Tirsel::Zel::Testing {

namespace {

// Read through volatile objects, so that the compiler can neither prove the
// faults nor drop them.
int* volatile nullTarget = nullptr;
int (*volatile nullFunction)(void*) = nullptr;
volatile int zero = 0;
volatile bool stopRecursion = false;

[[gnu::noinline]] int recurse(volatile char* caller)
{
    volatile char frame[512];
    frame[0] = caller != nullptr ? static_cast<char>(caller[0] + 1) : 0;
    if (stopRecursion) return frame[0];
    // Not a tail call: the frame stays while the callee runs.
    return recurse(frame) + frame[0];
}

}

int readFrom(void* arg)
{
    const int* volatile address = static_cast<const int*>(arg);
    return *address;
}

int writeNull(void*)
{
    *nullTarget = 1;
    return 1;
}

int callNull(void* arg)
{
    return nullFunction(arg) + 1;
}

int divideByZero(void*)
{
    volatile int dividend = 1;
    return dividend / zero;
}

int overflowStack(void*)
{
    return recurse(nullptr);
}

int returnValue(void* arg)
{
    return *static_cast<int*>(arg);
}

}
