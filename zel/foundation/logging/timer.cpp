#include "zel/foundation/logging/timer.h"

#include "zel/platform/monotonic_clock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Kova::Tirsel::Zel::Logging {

static_assert(std::is_trivially_copyable_v<Timer>, "timers are copied and assigned byte for byte");

namespace {

constexpr std::size_t textSize = 1024;

// Sums that run out of the range of their type stay at its end instead of
// overflowing: a long-running host cannot carry a count or a total into
// undefined behaviour.
std::int64_t saturatedSum(std::int64_t a, std::int64_t b)
{
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

int clampToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// Seconds times ticks per second, truncated toward zero; false when the
// product is not finite or lies outside the signed 64-bit range.
bool toTicks(double seconds, std::int64_t frequency, std::int64_t& ticks)
{
    const double value = seconds * double(frequency);
    // 2^63 is exact in double; the doubles in [-2^63, 2^63) truncate into range.
    constexpr double limit = 9223372036854775808.0;
    if (!(value >= -limit && value < limit)) return false;
    ticks = std::int64_t(value);
    return true;
}

}

Timer::Timer(bool enabled, const char* name, int skip)
    : enabled_(enabled),
      name_(),
      skip_(skip),
      frequency_(1),
      overhead_(0),
      count_(0),
      last_(0),
      total_(0),
      startTime_(0),
      stopTime_(0),
      running_(false),
      verbose_(enabled ? 1 : 0)
{
    if (!enabled) return;
    if (name) {
        std::strncpy(name_, name, sizeof name_ - 1);
        name_[sizeof name_ - 1] = '\0';
    }
    frequency_ = getNativeFrequency();
    if (frequency_ == 0) frequency_ = 1;
    // The overhead is 90 % of what the third of three empty pairs measured;
    // the first two warm up the counter and the code.
    for (int i = 0; i < 3; ++i) {
        doStart();
        doStop();
    }
    overhead_ += last_ * 9 / 10;
    doReset();
    doStart();
}

void Timer::start()
{
    if (enabled_) doStart();
}

void Timer::stop()
{
    if (enabled_) doStop();
}

void Timer::reset()
{
    if (enabled_) doReset();
}

void Timer::add(int n, double totalSeconds, double lastSeconds)
{
    if (!enabled_) return;
    std::int64_t totalTicks, lastTicks;
    if (!toTicks(totalSeconds, frequency_, totalTicks) || !toTicks(lastSeconds, frequency_, lastTicks)) return;
    total_ = saturatedSum(total_, totalTicks);
    last_ = lastTicks;
    count_ = clampToInt(std::int64_t(count_) + n);
}

int Timer::getCount() const
{
    return count_ < skip_ ? 0 : clampToInt(std::int64_t(count_) - skip_);
}

int Timer::getSkip() const
{
    return std::min(skip_, count_);
}

const char* Timer::getValue() const
{
    if (!enabled_) return "";
    char text[textSize];
    std::size_t used = 0;
    auto append = [&](const char* format, auto... args) {
        const int written = std::snprintf(text + used, textSize - used, format, args...);
        if (written > 0) used = std::min(textSize - 1, used + std::size_t(written));
    };
    if (count_ <= skip_) {
        append("%s", "No calls logged");
    } else {
        const double t = double(total_) / double(frequency_);
        if (t < 0.00999)
            append("%6.1lf us", t * 1000000);
        else if (t < 9.99)
            append("%6.1lf ms", t * 1000);
        else
            append("%6.1lf s ", t);
    }
    const std::int64_t counted = std::int64_t(count_) - skip_;
    if (counted > 1) append(" in %d calls", clampToInt(counted));
    if (const int skipped = getSkip(); skipped != 0) append(" (first %d not counted)", skipped);
    if (running_) append("%s", " STILL RUNNING (forgot to Stop?)");
    // Each thread has a buffer of its own, so that a text is not overwritten
    // by another thread's call while it is read.
    thread_local char value[textSize];
    std::memcpy(value, text, used + 1);
    return value;
}

int Timer::getNumericEnv(const char* variableName)
{
    const char* value = variableName ? std::getenv(variableName) : nullptr;
    if (!value) return -1;
    const std::size_t length = std::strlen(value);
    if (length == 0 || length >= 256) return -1;
    // strtol reads the same leading integer as atoi but saturates where atoi
    // would overflow.
    return clampToInt(std::strtol(value, nullptr, 10));
}

void Timer::doStart()
{
    running_ = true;
    startTime_ = getNativeTime();
}

void Timer::doStop()
{
    stopTime_ = getNativeTime();
    if (!running_) return;
    last_ = stopTime_ - startTime_ - overhead_;
    if (count_ >= skip_) total_ = saturatedSum(total_, last_);
    if (count_ != INT_MAX) ++count_;
    running_ = false;
}

void Timer::doReset()
{
    last_ = 0;
    total_ = 0;
    count_ = 0;
    running_ = false;
}

std::int64_t Timer::getNativeTime()
{
    return Platform::monotonicTicks();
}

std::int64_t Timer::getNativeFrequency()
{
    return Platform::monotonicTicksPerSecond;
}

}
