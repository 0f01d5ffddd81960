#ifndef ZEL_FOUNDATION_LOGGING_TIMER_POOL_H
#define ZEL_FOUNDATION_LOGGING_TIMER_POOL_H

#include "zel/export.h"
#include "zel/foundation/logging/timer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::Threading {
class Mutex;
}

namespace Kova::Tirsel::Zel::Logging {

// One named timer per name. The timers (and the default timer of a disabled
// pool) are kept until the process ends: a pointer from getTimerByName stays
// valid also after the pool has been destroyed. The table and every update of
// a timer through the pool run under the pool's mutex. Not copyable: a copy
// would share the mutex.
class ZEL_API TimerPool
{
public:
    // verbose is kept only when enabled; a disabled pool has verbosity 0.
    explicit TimerPool(bool enabled = true, int verbose = 1);
    // Prints the report (printAll).
    ~TimerPool();

    TimerPool(const TimerPool&) = delete;
    TimerPool& operator=(const TimerPool&) = delete;

    // The process's pool, built on first use from the environment variable
    // "TIRSEL_TIMERS": enabled when its number is 0 or more, with that number
    // as verbosity. It is destroyed, printing the report, at unload.
    static TimerPool& getInstance();

    bool isEnabled() const { return enabled_; }

    // The timer of the name, created reset (not running, nothing counted)
    // with the pool's verbosity on first request; a null name is the empty
    // name. A disabled pool hands out its one disabled timer for every name.
    Timer* getTimerByName(const char* name);

    void addToTimer(Timer* timer, int n, double totalSeconds, double lastSeconds);
    void resetAll();
    void setVerbose(int verbose);

    // The timers in name order: pointers to them, or copies taken under the
    // mutex (each one reset right after it is copied when reset is true).
    std::vector<const Timer*> getAllTimers() const;
    std::vector<Timer> copyAllTimers(bool reset);

    // Prints on standard output one line per timer of verbosity 1 or more
    // that counted pairs beyond its skip count or is still running, between
    // a heading and an end line; nothing when no timer qualifies or the pool
    // is disabled.
    void printAll();

private:
    friend class NamedTimer;

    // A copy of one of the pool's timers, taken under the mutex.
    ZEL_HIDDEN Timer copyOf(const Timer& timer) const;

    bool enabled_;
    Timer* defaultTimer_;
    int verbose_;
    std::map<std::string, Timer*> timers_;
    std::unique_ptr<Threading::Mutex> mutex_;
};

}

#endif
