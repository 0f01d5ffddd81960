#ifndef ZEL_BENCH_BENCH_COMPARE_H
#define ZEL_BENCH_BENCH_COMPARE_H

// Side-by-side timing: a subject and its baseline run alternately in every
// iteration, so both see the same machine state. The iteration time is the
// subject's; the counter "ratio" is baseline time / subject time (above 1:
// the subject is faster) and "bytes_per_second" counts the bytes the subject
// reads and writes.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace ZelBench {

template <class F>
double seconds(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Subject, class Baseline>
void compare(benchmark::State& state, Subject&& subject, Baseline&& baseline, double subjectBytes)
{
    double subjectTime = 0, baselineTime = 0;
    for (auto _ : state) {
        baselineTime += seconds(baseline);
        const double t = seconds(subject);
        subjectTime += t;
        state.SetIterationTime(t);
    }
    state.counters["ratio"] = baselineTime / subjectTime;
    state.SetBytesProcessed(static_cast<std::int64_t>(subjectBytes * double(state.iterations())));
}

inline std::vector<float> randomFloats(std::size_t n, float low, float high)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<float> dist(low, high);
    std::vector<float> v(n);
    for (float& x : v) x = dist(random);
    return v;
}

}

#endif
