/*
 * Runs timers from several threads at once to check that report texts stay separate per thread and
 * that no lap is lost while another thread uses the same pool. Both tests join their worker
 * threads before the final check, so the last reads need no lock.
 */
#include "zel/foundation/logging/named_timer.h"
#include "zel/foundation/logging/timer.h"
#include "zel/foundation/logging/timer_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using Kova::Tirsel::Zel::Logging::NamedTimer;
using Kova::Tirsel::Zel::Logging::Timer;
using Kova::Tirsel::Zel::Logging::TimerPool;

TEST(TimerConcurrency, ValueTextsOfThreadsDoNotMix)
{
    constexpr int threadCount = 4;
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0}, ready{0};
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &mismatches, &ready] {
            Timer timer(true, "value");
            // A new timer is already running; the reset stops it, which keeps the running notice
            // out of the text. The count is at least 2, so the text includes the calls part.
            timer.reset();
            timer.add(t + 2, 0.5, 0.5);
            const std::string expected = " 500.0 ms in " + std::to_string(t + 2) + " calls";
            // All threads ask for their texts at the same time.
            ++ready;
            while (ready.load() < threadCount) {}
            for (int i = 0; i < 20000; ++i)
                if (expected != timer.getValue()) ++mismatches;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, mismatches.load());
}

TEST(NamedTimerConcurrency, ThreadsTimeOneNameAtOnceWhileThePoolIsRead)
{
    TimerPool pool(true, 0);
    constexpr int threadCount = 4;
    constexpr int sections = 500;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            // These calls write to, copy and look up pooled timers while the workers add their
            // laps.
            pool.setVerbose(0);
            pool.copyAllTimers(false);
            pool.getTimerByName("other");
        }
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < sections; ++i) {
                NamedTimer timer("shared", &pool);
                timer.lapEnd();
                timer.start();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Set only after the workers have ended, so the reader keeps going until their last lap is
    // added.
    done = true;
    reader.join();
    // Each pass gives two laps, one ended by lapEnd and one by the destructor: 2 * 4 * 500 = 4000.
    EXPECT_EQ(2 * threadCount * sections, pool.getTimerByName("shared")->getCount());
}
