#ifndef ZEL_FOUNDATION_LOGGING_NAMED_TIMER_H
#define ZEL_FOUNDATION_LOGGING_NAMED_TIMER_H

#include "zel/export.h"

#include <cstdarg>
#include <memory>

// Lets the compiler check a printf format and its arguments; the arguments
// are the positions of the format and of the first argument it formats
// (0 for a va_list), counting the object of a member function as 1.
#if defined(__GNUC__) || defined(__clang__)
#define ZEL_PRINTF_FORMAT(formatPosition, firstArgument) __attribute__((format(printf, formatPosition, firstArgument)))
#else
#define ZEL_PRINTF_FORMAT(formatPosition, firstArgument)
#endif

namespace Kova::Tirsel::Zel::Logging {

class Timer;
class TimerPool;

// Scoped timer of a code section: it times laps in a working copy of the
// pool's timer of its name and adds them to the pooled timer on stop, so that
// several threads may time sections of one name at once. It runs from
// construction; destruction stops it. Progress lines go to standard output
// when the timer's verbosity asks for them. Inert (every call does nothing)
// when the pool is null or disabled. Not copyable: a copy would share the
// working timer.
class ZEL_API NamedTimer
{
public:
    explicit NamedTimer(const char* name);
    NamedTimer(const char* name, TimerPool* pool);
    ~NamedTimer();

    NamedTimer(const NamedTimer&) = delete;
    NamedTimer& operator=(const NamedTimer&) = delete;

    void start();
    // Ends a lap; the lap stays in the working timer.
    void lapEnd();
    // Ends the lap and adds the laps to the pooled timer.
    void stop();
    // The same; its line, printed from verbosity 2 on, is followed by the
    // host's format applied to the further arguments.
    void stop(const char* format, ...) ZEL_PRINTF_FORMAT(2, 3);

private:
    // Stops a running lap and, from the given verbosity on, prints its line;
    // true when it printed the line.
    ZEL_HIDDEN bool endLap(int lineVerbosity);
    ZEL_HIDDEN void moveLapsToPool();
    ZEL_HIDDEN void printStarting() const;

    ZEL_HIDDEN static void log(const char* format, ...) ZEL_PRINTF_FORMAT(1, 2);
    ZEL_HIDDEN static void vlog(const char* format, va_list arguments) ZEL_PRINTF_FORMAT(1, 0);

    TimerPool* pool_;
    std::unique_ptr<Timer> working_;
    Timer* pooled_;
};

}

#endif
