// A host program for the timer report test: it times a few sections through
// the process's timer pool, prints its own lines, and leaves the report to the
// library's unload at process end. With the argument "untouched" it never
// uses the pool. It also counts two values in a histogram, one inside and one
// above the bins, through the add that is compiled into the host whole.

#include "zel/foundation/histogram/histogram.h"
#include "zel/foundation/logging/named_timer.h"
#include "zel/foundation/logging/timer.h"
#include "zel/foundation/logging/timer_pool.h"

#include <cstdio>
#include <cstring>
#include <string>

using Kova::Tirsel::Zel::Histogram;
using Kova::Tirsel::Zel::Logging::NamedTimer;
using Kova::Tirsel::Zel::Logging::TimerPool;

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "untouched") == 0) {
        std::printf("host: end of main\n");
        return 0;
    }
    TimerPool& pool = TimerPool::getInstance();
    pool.addToTimer(pool.getTimerByName("host.load"), 2, 0.5, 0.25);
    pool.addToTimer(pool.getTimerByName(std::string(51, 'w').c_str()), 1, 0.0005, 0.0005);
    pool.getTimerByName("host.unused");
    {
        NamedTimer section("host.section");
        section.lapEnd();
        section.start();
        section.stop("%s\n", "done");
    }
    Histogram histogram(Histogram::Fixed(), 0, 10, 10);
    histogram.add(5);
    histogram.add(50);
    std::printf("host: histogram %u in the bins, %u above\n", histogram.nofSamples(), histogram.overflows());
    std::printf("host: enabled %d, load count %d\n", int(pool.isEnabled()),
                pool.getTimerByName("host.load")->getCount());
    std::printf("host: end of main\n");
    return 0;
}
