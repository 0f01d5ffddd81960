/*
 * Keeps one timer per name and guards the shared timers with the pool's mutex. A name's timer is
 * created on first request, and its address stays valid for the rest of the process. Threads pass
 * in finished sums through addToTimer rather than running a pooled timer themselves. Reports work
 * on copies taken under the lock, so nothing is printed while it is held.
 */
#include "zel/foundation/logging/timer_pool.h"

#include "zel/foundation/threading/mutex.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Kova::Tirsel::Zel::Logging {

namespace {

// The timers of every pool stay allocated until the process ends, so that the
// pointers handed out stay valid after their pool is gone. They are chained
// from one constant-initialized head, which keeps them reachable.
struct RetainedTimer
{
    Timer timer;
    RetainedTimer* next;
};

std::atomic<RetainedTimer*> retainedTimers{nullptr};

Timer* newRetainedTimer(bool enabled, const char* name)
{
    auto* node = new RetainedTimer{Timer(enabled, name, 0), retainedTimers.load(std::memory_order_relaxed)};
    // A failed exchange stores the current head in node->next, so the next try links to the right
    // node. Release order makes the filled node visible before its address.
    while (!retainedTimers.compare_exchange_weak(node->next, node, std::memory_order_release,
                                                 std::memory_order_relaxed)) {}
    return &node->timer;
}

}

TimerPool::TimerPool(bool enabled, int verbose)
    : enabled_(enabled),
      defaultTimer_(newRetainedTimer(false, nullptr)),
      verbose_(enabled ? verbose : 0),
      mutex_(std::make_unique<Threading::Mutex>())
{
}

TimerPool::~TimerPool()
{
    printAll();
}

TimerPool& TimerPool::getInstance()
{
    // An unset variable gives -1, which disables the pool; "0" enables it with verbosity 0, so it
    // collects without reporting.
    static const int verbose = Timer::getNumericEnv("TIRSEL_TIMERS");
    static TimerPool pool(verbose >= 0, verbose);
    return pool;
}

Timer* TimerPool::getTimerByName(const char* name)
{
    if (!enabled_) return defaultTimer_;
    const std::string key = name ? name : "";
    Threading::Mutex::Lock lock(*mutex_);
    // The first request for a name inserts a null entry here, filled in below under the same lock.
    Timer*& timer = timers_[key];
    if (!timer) {
        try {
            timer = newRetainedTimer(true, key.c_str());
        } catch (...) {
            // The other methods use entries without a null test, so a failed creation must not
            // leave one behind.
            timers_.erase(key);
            throw;
        }
        // A new enabled timer is running; the reset leaves it idle with no laps.
        timer->reset();
        timer->setVerbose(verbose_);
    }
    return timer;
}

void TimerPool::addToTimer(Timer* timer, int n, double totalSeconds, double lastSeconds)
{
    if (!enabled_ || !timer) return;
    Threading::Mutex::Lock lock(*mutex_);
    timer->add(n, totalSeconds, lastSeconds);
}

void TimerPool::resetAll()
{
    if (!enabled_) return;
    Threading::Mutex::Lock lock(*mutex_);
    for (auto& entry : timers_) entry.second->reset();
}

void TimerPool::setVerbose(int verbose)
{
    if (!enabled_) return;
    Threading::Mutex::Lock lock(*mutex_);
    // Remembered for timers created later; the loop reaches only those that exist now.
    verbose_ = verbose;
    for (auto& entry : timers_) entry.second->setVerbose(verbose);
}

// The lock covers only the building of the list. Reading the timers through it afterwards is not
// guarded, unlike the copies from copyAllTimers.
std::vector<const Timer*> TimerPool::getAllTimers() const
{
    Threading::Mutex::Lock lock(*mutex_);
    std::vector<const Timer*> timers;
    timers.reserve(timers_.size());
    for (const auto& entry : timers_) timers.push_back(entry.second);
    return timers;
}

std::vector<Timer> TimerPool::copyAllTimers(bool reset)
{
    Threading::Mutex::Lock lock(*mutex_);
    std::vector<Timer> copies;
    copies.reserve(timers_.size());
    for (auto& entry : timers_) {
        copies.push_back(*entry.second);
        // Copy and reset happen under one lock, so a lap added by another thread is either in this
        // copy or kept for the next.
        if (reset) entry.second->reset();
    }
    return copies;
}

void TimerPool::printAll()
{
    if (!enabled_) return;
    bool printed = false;
    for (const Timer& timer : copyAllTimers(false)) {
        if (timer.getVerbose() < 1 || !(timer.getCount() > 0 || timer.getRunning())) continue;
        // The heading waits for the first timer worth listing, so a pool without any prints
        // nothing.
        if (!printed) std::printf("\nTiming results:\n");
        printed = true;
        const char* name = timer.getName();
        // A name too long for the 50-character column gets its own line, with the value below.
        if (std::strlen(name) > 50)
            std::printf("  %s\n%-50s %s\n", name, "", timer.getValue());
        else
            std::printf("  %-50s   %s\n", name, timer.getValue());
    }
    if (printed) std::printf("End of report\n\n");
}

Timer TimerPool::copyOf(const Timer& timer) const
{
    Threading::Mutex::Lock lock(*mutex_);
    // The returned copy is complete before the lock is released.
    return timer;
}

}
