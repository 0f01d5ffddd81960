/*
 * Checks that successive clock readings never decrease and that their unit is the nanosecond.
 */
#include "zel/platform/monotonic_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Platform = Kova::Tirsel::Zel::Platform;

TEST(MonotonicClock, NeverStepsBackAndCountsNanoseconds)
{
    std::int64_t previous = Platform::monotonicTicks();
    for (int i = 0; i < 10000; ++i) {
        const std::int64_t now = Platform::monotonicTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const std::int64_t before = Platform::monotonicTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // sleep_for waits at least 2 ms, so the bound is 2 * 1000000000 / 1000 = 2000000 ticks; no
    // upper bound, as sleeps may overrun.
    EXPECT_GE(Platform::monotonicTicks() - before, 2 * Platform::monotonicTicksPerSecond / 1000);
}
