// A start and stop pair of a Logging::Timer side by side with two raw reads of
// the same monotonic clock: the pair's cost over the clock it reads.

#include "bench_compare.h"

#include "zel/foundation/logging/timer.h"
#include "zel/platform/monotonic_clock.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using Kova::Tirsel::Zel::Logging::Timer;
namespace Platform = Kova::Tirsel::Zel::Platform;

constexpr int pairsPerRun = 1000;

void StartStopPairVsTwoClockReads(benchmark::State& state)
{
    Timer timer(true, "bench");
    timer.reset();
    std::int64_t readSpan = 0;
    long runs = 0;
    ZelBench::compare(
        state,
        [&] {
            for (int i = 0; i < pairsPerRun; ++i) {
                timer.start();
                timer.stop();
            }
            ++runs;
        },
        [&] {
            for (int i = 0; i < pairsPerRun; ++i) {
                const std::int64_t start = Platform::monotonicTicks();
                const std::int64_t stop = Platform::monotonicTicks();
                readSpan += stop - start;
            }
        },
        0);
    // Every pair was measured, and the clock never stepped back.
    if (timer.getCount() != int(runs * pairsPerRun) || readSpan < 0)
        state.SkipWithError("pairs lost or clock stepped back");
    state.counters["ns_per_pair"] = benchmark::Counter(double(state.iterations()) * pairsPerRun,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(StartStopPairVsTwoClockReads)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(false);

}
