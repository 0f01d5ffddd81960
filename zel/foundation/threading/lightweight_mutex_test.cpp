/*
 * Checks that the holding thread can nest its locks without giving the mutex up early, and that
 * threads exclude one another.
 */
#include "zel/foundation/threading/lightweight_mutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Kova::Tirsel::Zel::LightweightMutex;

namespace {

TEST(LightweightMutex, HolderMayTakeItAgainAndKeepsItUntilItsLastLockGoes)
{
    LightweightMutex mutex;
    std::atomic<bool> otherGotIt{false};
    // Declared outside the block so that it can be joined after the outer lock has gone; a join
    // inside would wait forever for a thread that is itself waiting for the mutex.
    std::thread other;
    {
        LightweightMutex::Lock outer(mutex);
        {
            LightweightMutex::Lock inner(mutex);
        }

        other = std::thread([&] {
            LightweightMutex::Lock lock(mutex);
            otherGotIt = true;
        });
        // The inner lock has gone, the outer one still holds the mutex.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The pause gave the other thread time to get in if the inner lock's end had released the
        // mutex.
        EXPECT_FALSE(otherGotIt);
    }
    other.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(LightweightMutex, SerialisesThreads)
{
    LightweightMutex mutex;
    // Deliberately not atomic: only the mutex keeps increments from being lost.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                LightweightMutex::Lock lock(mutex);
                ++counter;
            }
        });
    }
    // All threads must have ended before the counter is read without the lock.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(4 * 50000, counter);
}

}
