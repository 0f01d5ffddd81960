/*
 * Times laps in a private copy of a pooled timer and hands the sums to the pool when stopped.
 * Measuring therefore takes no lock; the pool is involved only at construction and when laps are
 * moved. A missing working copy marks an inert timer, and the methods that can be called on one
 * test for it first.
 */
#include "zel/foundation/logging/named_timer.h"

#include "zel/foundation/logging/timer.h"
#include "zel/foundation/logging/timer_pool.h"

#include <cstdio>

namespace Kova::Tirsel::Zel::Logging {

NamedTimer::NamedTimer(const char* name) : NamedTimer(name, &TimerPool::getInstance()) {}

NamedTimer::NamedTimer(const char* name, TimerPool* pool) : pool_(pool), working_(), pooled_(nullptr)
{
    if (!pool || !pool->isEnabled()) return;
    pooled_ = pool->getTimerByName(name);
    // Another thread may be adding to the pooled timer: copy it under the lock.
    working_ = std::make_unique<Timer>(pool->copyOf(*pooled_));
    // Drops the laps copied from the pooled timer, which would otherwise be added to it a second
    // time. Name, verbosity and overhead are kept.
    working_->reset();
    printStarting();
    working_->start();
}

NamedTimer::~NamedTimer()
{
    stop();
}

void NamedTimer::start()
{
    if (!working_) return;
    // Printed before the clock starts, so the output is not part of the lap.
    printStarting();
    working_->start();
}

void NamedTimer::lapEnd()
{
    endLap(3);
}

void NamedTimer::stop()
{
    endLap(3);
    moveLapsToPool();
}

void NamedTimer::stop(const char* format, ...)
{
    // The host text continues the lap's line, so it is left out when no lap was running or the
    // verbosity is below 2.
    if (endLap(2)) {
        va_list arguments;
        va_start(arguments, format);
        vlog(format, arguments);
        va_end(arguments);
    }
    moveLapsToPool();
}

bool NamedTimer::endLap(int lineVerbosity)
{
    if (!working_ || !working_->getRunning()) return false;
    working_->stop();
    if (working_->getVerbose() < lineVerbosity) return false;
    // Below 3 the format has no line break, because the host's text follows.
    log(lineVerbosity >= 3 ? "%s took %.4lf seconds\n" : "%s took %.4lf seconds. ", working_->getName(),
        working_->getLast());
    return true;
}

void NamedTimer::moveLapsToPool()
{
    if (!working_ || working_->getCount() <= 0) return;
    pool_->addToTimer(pooled_, working_->getCount(), working_->getTotal(), working_->getLast());
    // Without this a second stop, or the destructor after a stop, would add the same laps again.
    working_->reset();
}

void NamedTimer::printStarting() const
{
    if (working_->getVerbose() >= 4) log("%-50s is starting\n", working_->getName());
}

void NamedTimer::log(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vlog(format, arguments);
    va_end(arguments);
}

void NamedTimer::vlog(const char* format, va_list arguments)
{
    std::vprintf(format, arguments);
}

}
