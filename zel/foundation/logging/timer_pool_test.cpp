/*
 * Drives pools through their public calls and checks the timers they hand out and the text they
 * print. Output is checked by running code inside printedBy and comparing the text it returns, so
 * a pool whose destructor report matters is created inside the callable and is gone before the
 * comparison. Expected report lines are put together by hand from padded names and the timers'
 * nine-character value texts. Every test builds its own pool, so no test depends on the one from
 * getInstance.
 */
#include "zel/foundation/logging/timer_pool.h"

#include "zel/foundation/logging/named_timer.h"

#include "support/standard_output.h"

#include <gtest/gtest.h>

#include <string>

using Kova::Tirsel::Zel::Logging::NamedTimer;
using Kova::Tirsel::Zel::Logging::Timer;
using Kova::Tirsel::Zel::Logging::TimerPool;
using Kova::Tirsel::Zel::Testing::printedBy;

namespace {

// resize would cut a text longer than the width, so the larger of the two lengths is used. "beta"
// at width 50 gets 46 spaces, while a text of 51 characters comes back as it is.
std::string padded(std::string text, std::size_t width)
{
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

}

TEST(TimerPool, ADisabledPoolHandsOutOneDisabledTimerAndPrintsNothing)
{
    std::string output = printedBy([] {
        TimerPool pool(false, 3);
        EXPECT_FALSE(pool.isEnabled());
        Timer* a = pool.getTimerByName("a");
        EXPECT_EQ(a, pool.getTimerByName("b"));
        EXPECT_EQ(a, pool.getTimerByName(nullptr));
        EXPECT_FALSE(a->getEnabled());
        EXPECT_STREQ("", a->getValue());
        // The one disabled timer serves every name, so an update through the pool must leave its
        // count at 0 or it would show up under all of them.
        pool.addToTimer(a, 1, 1.0, 1.0);
        EXPECT_EQ(0, a->getCount());
        EXPECT_TRUE(pool.getAllTimers().empty());
        NamedTimer named("a", &pool);
        named.stop("%d", 1);
        pool.printAll();
    });
    EXPECT_EQ("", output);
}

TEST(TimerPool, TimersAreMadeOncePerNameResetAndWithThePoolsVerbosity)
{
    TimerPool pool(true, 0);
    Timer* a = pool.getTimerByName("a");
    EXPECT_EQ(a, pool.getTimerByName("a"));
    EXPECT_NE(a, pool.getTimerByName("b"));
    EXPECT_TRUE(a->getEnabled());
    EXPECT_FALSE(a->getRunning());
    EXPECT_EQ(0, a->getCount());
    EXPECT_EQ(0, a->getVerbose());
    EXPECT_STREQ("a", a->getName());
    // The null name and the empty name share one entry. This line also creates that entry, which
    // is why four timers are expected further down and not three.
    EXPECT_EQ(pool.getTimerByName(""), pool.getTimerByName(nullptr));

    // The new verbosity has to reach the timers that already exist (a) as well as those made later
    // (c).
    pool.setVerbose(2);
    EXPECT_EQ(2, a->getVerbose());
    EXPECT_EQ(2, pool.getTimerByName("c")->getVerbose());

    const auto all = pool.getAllTimers();
    ASSERT_EQ(4u, all.size());
    EXPECT_STREQ("", all[0]->getName());
    EXPECT_STREQ("a", all[1]->getName());
    EXPECT_STREQ("b", all[2]->getName());
    EXPECT_STREQ("c", all[3]->getName());
}

TEST(TimerPool, AddsResetsAndCopies)
{
    TimerPool pool(true, 1);
    Timer* a = pool.getTimerByName("a");
    pool.addToTimer(a, 2, 0.5, 0.25);
    // A null timer is passed over without effect: the count of a stays at the 2 from the line
    // before.
    pool.addToTimer(nullptr, 2, 0.5, 0.25);
    EXPECT_EQ(2, a->getCount());
    EXPECT_EQ(0.5, a->getTotal());

    // The copy is taken before the reset, so it still holds 2 pairs and 0.5 s while the pool's own
    // timer is back at 0.
    const auto copies = pool.copyAllTimers(true);
    ASSERT_EQ(1u, copies.size());
    EXPECT_EQ(2, copies[0].getCount());
    EXPECT_EQ(0.5, copies[0].getTotal());
    EXPECT_EQ(0, a->getCount());

    pool.addToTimer(a, 1, 1.0, 1.0);
    EXPECT_EQ(1, pool.copyAllTimers(false)[0].getCount());
    EXPECT_EQ(1, a->getCount());
    pool.resetAll();
    EXPECT_EQ(0, a->getCount());
}

TEST(TimerPool, TimersOutliveTheirPool)
{
    // Declared outside the callable because it is used after the pool has been destroyed there.
    Timer* timer;
    printedBy([&] {
        TimerPool pool(true, 1);
        timer = pool.getTimerByName("kept");
        pool.addToTimer(timer, 1, 0.5, 0.5);
    });
    EXPECT_STREQ("kept", timer->getName());
    // This add goes straight to the timer without a pool: one pair from before the pool's end plus
    // this one makes 2.
    timer->add(1, 0.5, 0.5);
    EXPECT_EQ(2, timer->getCount());
}

TEST(TimerPool, TheReportListsTheUsedTimersOfVerbosityOneOrMore)
{
    TimerPool pool(true, 1);
    const std::string name50(50, 'x');
    // One character more than the report's name column of 50, so this name gets a line of its own
    // and its value follows on the next line.
    const std::string name51(51, 'y');
    pool.addToTimer(pool.getTimerByName("beta"), 3, 0.5, 0.2);
    pool.addToTimer(pool.getTimerByName("alpha"), 1, 0.0005, 0.0005);
    pool.getTimerByName("unused");
    pool.getTimerByName("running")->start();
    Timer* quiet = pool.getTimerByName("quiet");
    pool.addToTimer(quiet, 1, 1.0, 1.0);
    // Counted but silenced: with verbosity 0 this timer must be missing between "beta" and
    // "running".
    quiet->setVerbose(0);
    pool.addToTimer(pool.getTimerByName(name50.c_str()), 1, 12, 12);
    pool.addToTimer(pool.getTimerByName(name51.c_str()), 2, 0.25, 0.125);

    // Lines come in name order, not in order of creation. The amount is the total, so beta shows
    // 500.0 ms and not its last 0.2 s, and "in N calls" appears only from two calls on. The blank
    // after "12.0 s" belongs to the text, since units are two characters wide.
    std::string expected = "\nTiming results:\n";
    expected += "  " + padded("alpha", 50) + "    500.0 us\n";
    expected += "  " + padded("beta", 50) + "    500.0 ms in 3 calls\n";
    expected += "  " + padded("running", 50) + "   No calls logged STILL RUNNING (forgot to Stop?)\n";
    expected += "  " + name50 + "     12.0 s \n";
    expected += "  " + name51 + "\n";
    expected += std::string(51, ' ') + " 250.0 ms in 2 calls\n";
    expected += "End of report\n\n";
    EXPECT_EQ(expected, printedBy([&] { pool.printAll(); }));
}

TEST(TimerPool, TheReportIsPrintedWhenThePoolIsDestroyed)
{
    // The pool ends inside the callable without a call to printAll, so the text can only come from
    // the destructor.
    const std::string output = printedBy([] {
        TimerPool pool(true, 1);
        pool.addToTimer(pool.getTimerByName("t"), 1, 0.5, 0.5);
    });
    EXPECT_EQ("\nTiming results:\n  " + padded("t", 50) + "    500.0 ms\nEnd of report\n\n", output);
}

TEST(TimerPool, NothingIsPrintedWhenNoTimerQualifies)
{
    EXPECT_EQ("", printedBy([] {
                  TimerPool pool(true, 1);
                  pool.getTimerByName("unused");
              }));
    EXPECT_EQ("", printedBy([] {
                  // Here the timer has counted a pair, as the check below shows, and it is the
                  // verbosity of 0 alone that keeps the report empty.
                  TimerPool pool(true, 0);
                  pool.addToTimer(pool.getTimerByName("counted"), 1, 0.5, 0.5);
                  EXPECT_EQ(1, pool.getTimerByName("counted")->getCount());
              }));
}
