#ifndef ZEL_FOUNDATION_LOGGING_TIMER_H
#define ZEL_FOUNDATION_LOGGING_TIMER_H

#include "zel/export.h"

#include <cstdint>

namespace Kova::Tirsel::Zel::Logging {

// Measures elapsed ticks of the high-resolution counter over start/stop pairs.
// The calibrated overhead of an empty pair is subtracted from every pair, and
// the first `skip` pairs are counted but not added to the total. A plain value:
// copies and assignments copy it byte for byte. One thread at a time.
class ZEL_API Timer
{
public:
    // An enabled timer calibrates its overhead and is running when constructed.
    // A null name is the empty name; a longer name than 255 characters is cut.
    explicit Timer(bool enabled = true, const char* name = nullptr, int skip = 0);

    void start();
    void stop();
    void reset();

    // Adds n pairs and the given seconds, converted to ticks truncated toward
    // zero. An add whose seconds are not finite, whose ticks lie outside the
    // signed 64-bit range, or that would carry the total out of that range is
    // refused: the timer is left unchanged.
    void add(int n, double totalSeconds, double lastSeconds);

    bool getEnabled() const { return enabled_; }
    const char* getName() const { return name_; }
    bool getRunning() const { return running_; }
    int getVerbose() const { return verbose_; }
    void setVerbose(int verbose) { verbose_ = verbose; }

    // The pairs beyond the skipped ones, and the pairs skipped so far.
    int getCount() const;
    int getSkip() const;

    double getFrequency() const { return double(frequency_); }
    double getLast() const { return double(last_) / double(frequency_); }
    double getTotal() const { return double(total_) / double(frequency_); }
    double getOverhead() const { return double(overhead_) / double(frequency_); }

    // The report text of the timer, for example " 500.0 ms in 3 calls". It
    // lives in a buffer of the calling thread, valid until that thread's next
    // getValue call; a disabled timer gives the empty text.
    const char* getValue() const;

    // The leading integer of the environment variable, 0 for text without
    // one, saturated to the int range; -1 when the variable is not set, is
    // empty, or is 256 characters long or longer.
    static int getNumericEnv(const char* variableName);

private:
    ZEL_HIDDEN void doStart();
    ZEL_HIDDEN void doStop();
    ZEL_HIDDEN void doReset();

    ZEL_HIDDEN static std::int64_t getNativeTime();
    ZEL_HIDDEN static std::int64_t getNativeFrequency();

    bool enabled_;
    char name_[256];
    int skip_;
    std::int64_t frequency_;
    std::int64_t overhead_;
    int count_;
    std::int64_t last_;
    std::int64_t total_;
    std::int64_t startTime_;
    std::int64_t stopTime_;
    bool running_;
    int verbose_;
};

}

#endif
