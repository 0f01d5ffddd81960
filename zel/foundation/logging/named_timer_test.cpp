/*
 * Checks where laps are counted, when they reach the pool and which progress lines appear. Each
 * test builds its own pool, mostly at verbosity 0 to keep the output quiet. Tests that need a
 * higher verbosity capture the printed text and set the pool back to 0 before it is destroyed,
 * since its destructor prints a report for used timers from verbosity 1 on.
 */
#include "zel/foundation/logging/named_timer.h"

#include "zel/foundation/logging/timer.h"
#include "zel/foundation/logging/timer_pool.h"

#include "support/line_pattern.h"
#include "support/standard_output.h"

#include <gtest/gtest.h>

#include <string>

using Kova::Tirsel::Zel::Logging::NamedTimer;
using Kova::Tirsel::Zel::Logging::Timer;
using Kova::Tirsel::Zel::Logging::TimerPool;
using Kova::Tirsel::Zel::Testing::matchesLinePattern;
using Kova::Tirsel::Zel::Testing::printedBy;

namespace {

// The progress lines of one named timer at the given verbosity: it is built,
// ends a lap, starts again and stops with a host text.
std::string linesAtVerbosity(int verbose)
{
    return printedBy([verbose] {
        TimerPool pool(true, verbose);
        {
            NamedTimer timer("section", &pool);
            timer.lapEnd();
            timer.start();
            timer.stop("%s %d\n", "items", 42);
            // Silences the pool's closing report, which would fall inside the captured text. The
            // named timer keeps the verbosity it copied at construction.
            pool.setVerbose(0);
        }
    });
}

}

TEST(NamedTimer, LapsAccumulateUntilStopMovesThemIntoThePool)
{
    TimerPool pool(true, 0);
    Timer* pooled = pool.getTimerByName("laps");
    NamedTimer timer("laps", &pool);
    timer.lapEnd();
    timer.start();
    timer.lapEnd();
    // Two laps have ended by now, but both are still in the working timer.
    EXPECT_EQ(0, pooled->getCount());
    timer.stop();
    EXPECT_EQ(2, pooled->getCount());
    EXPECT_GT(pooled->getTotal(), 0.0);
    EXPECT_GE(pooled->getTotal(), pooled->getLast());
    const double total = pooled->getTotal();
    // Nothing is running and the working timer is empty, so this stop must leave count and total
    // as they are.
    timer.stop();
    EXPECT_EQ(2, pooled->getCount());
    EXPECT_EQ(total, pooled->getTotal());
}

TEST(NamedTimer, DestructionStopsAndAddsTheLap)
{
    TimerPool pool(true, 0);
    {
        NamedTimer timer("scoped", &pool);
    }
    {
        NamedTimer timer("scoped", &pool);
    }
    EXPECT_EQ(2, pool.getTimerByName("scoped")->getCount());
    // Laps reach the pooled timer as sums; it is never started itself.
    EXPECT_FALSE(pool.getTimerByName("scoped")->getRunning());
}

TEST(NamedTimer, ANullNameTimesTheEmptyName)
{
    TimerPool pool(true, 0);
    {
        NamedTimer timer(nullptr, &pool);
    }
    EXPECT_EQ(1, pool.getTimerByName("")->getCount());
}

TEST(NamedTimer, WithoutAnEnabledPoolItDoesNothing)
{
    const std::string output = printedBy([] {
        NamedTimer none("x", nullptr);
        none.lapEnd();
        none.start();
        none.stop("%d\n", 1);
        TimerPool disabled(false, 4);
        NamedTimer inert("x", &disabled);
        inert.stop("%d\n", 1);
        // A disabled pool hands out its disabled default timer for any name, and that one counts
        // nothing.
        EXPECT_EQ(0, disabled.getTimerByName("x")->getCount());
    });
    EXPECT_EQ("", output);
}

TEST(NamedTimer, ProgressLinesFollowTheVerbosity)
{
    // '#' is a lap time, negative when the lap is shorter than the overhead.
    const std::string starting = "section" + std::string(43, ' ') + " is starting\n";
    const std::string lap = "section took # seconds\n";
    // The stop with a host text ends its own part with a full stop and a space instead of a line
    // break, so both texts share one line.
    const std::string hostStop = "section took # seconds. items 42\n";
    struct Case
    {
        int verbose;
        std::string pattern;
    };
    // lapEnd needs verbosity 3 for its line, the stop with a host text only 2. At 4 the starting
    // line comes twice, from the constructor and from start.
    const Case cases[] = {
        {0, ""}, {1, ""}, {2, hostStop}, {3, lap + hostStop}, {4, starting + lap + starting + hostStop},
    };
    for (const Case& c : cases) {
        const std::string output = linesAtVerbosity(c.verbose);
        EXPECT_TRUE(matchesLinePattern(output, c.pattern)) << c.verbose << ":\n" << output;
    }
}

TEST(NamedTimer, AStopWhileNotRunningPrintsNoLine)
{
    TimerPool pool(true, 3);
    NamedTimer timer("idle", &pool);
    // Ends the lap begun at construction; its line is captured and dropped, as only the later
    // calls matter.
    printedBy([&] { timer.stop(); });
    EXPECT_EQ("", printedBy([&] {
                  timer.stop("%s\n", "again");
                  timer.lapEnd();
                  timer.stop();
              }));
    // The pooled timer holds one lap, so at verbosity 3 the pool would print its report on
    // destruction.
    pool.setVerbose(0);
}
