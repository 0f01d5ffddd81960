// Histogram::add side by side with a plain binning loop that does the same
// work (bin index, range test, count, minimum, maximum, sums, underflows and
// overflows) over the same samples: fixed bins over a known range, and
// growing bins that start unset in a fresh histogram for every pass.
//
// Input shapes: uniform in the bins, ascending, normally clustered, a fifth
// outside the bins, and (growing only) magnitudes spread over six decades.

#include "bench_compare.h"

#include "zel/foundation/histogram/histogram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

using Kova::Tirsel::Zel::Histogram;

constexpr std::size_t sampleCount = 1 << 16;
constexpr unsigned binCount = 1000;
constexpr float infinity = std::numeric_limits<float>::infinity();

enum Shape
{
    Uniform,
    Ascending,
    Clustered,
    PartlyOutside,
    SpreadMagnitudes
};

std::vector<float> samples(Shape shape)
{
    std::mt19937 random(11);
    std::vector<float> v;
    switch (shape) {
    case Uniform: v = ZelBench::randomFloats(sampleCount, 0, float(binCount)); break;
    case Ascending:
        v = ZelBench::randomFloats(sampleCount, 0, float(binCount));
        std::sort(v.begin(), v.end());
        break;
    case Clustered: {
        std::normal_distribution<float> normal(500, 50);
        for (std::size_t i = 0; i < sampleCount; ++i) v.push_back(std::clamp(normal(random), 0.0f, 999.0f));
        break;
    }
    case PartlyOutside: v = ZelBench::randomFloats(sampleCount, -100, float(binCount) + 150); break;
    case SpreadMagnitudes: {
        std::uniform_real_distribution<float> exponent(0, 6);
        for (std::size_t i = 0; i < sampleCount; ++i) v.push_back((i % 2 ? 1 : -1) * std::pow(10.0f, exponent(random)));
        break;
    }
    }
    return v;
}

// The plain loop: bins of width 1 / scale from offset.
struct PlainBinning
{
    std::vector<std::int64_t> bins;
    float offset, scale;
    std::uint32_t samples = 0, underflows = 0, overflows = 0;
    float min = infinity, max = -infinity, underflowMin = infinity, overflowMax = -infinity;
    double sum = 0, sumOfSquares = 0;

    PlainBinning(float lo, float hi, unsigned n) : bins(n, 0), offset(lo), scale(float(n / (double(hi) - lo))) {}

    void add(const std::vector<float>& values)
    {
        const float n = float(bins.size());
        for (float v : values) {
            if (std::isnan(v)) continue;
            // The histogram's index arithmetic: in double, rounded once.
            const float x = float((double(v) - offset) * scale);
            if (x >= 0 && x < n) {
                ++bins[std::size_t(x)];
                min = std::min(min, v);
                max = std::max(max, v);
                ++samples;
                sum += v;
                sumOfSquares += double(v) * v;
            } else if (x < 0) {
                ++underflows;
                underflowMin = std::min(underflowMin, v);
            } else {
                ++overflows;
                overflowMax = std::max(overflowMax, v);
            }
        }
    }
};

void addAll(Histogram& h, const std::vector<float>& values)
{
    for (float v : values) h.add(v);
}

void FixedBinsVsPlainLoop(benchmark::State& state)
{
    const std::vector<float> values = samples(Shape(state.range(0)));
    Histogram histogram(Histogram::Fixed(), 0, float(binCount), binCount);
    PlainBinning plain(0, float(binCount), binCount);
    ZelBench::compare(
        state, [&] { addAll(histogram, values); }, [&] { plain.add(values); }, double(sampleCount * sizeof(float)));
    // Bins of width 1 from 0: both sides bin every sample alike.
    bool same = histogram.nofSamples() == plain.samples && histogram.underflows() == plain.underflows &&
                histogram.overflows() == plain.overflows;
    for (unsigned i = 0; i < binCount; ++i) same = same && histogram.nofSamples(i) == std::uint32_t(plain.bins[i]);
    if (!same) state.SkipWithError("the histogram and the plain loop differ");
}

void GrowingBinsVsPlainLoop(benchmark::State& state)
{
    const std::vector<float> values = samples(Shape(state.range(0)));
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::uint64_t histogramTotal = 0, plainTotal = 0;
    ZelBench::compare(
        state,
        [&] {
            Histogram histogram(Histogram::Flexible(), binCount);
            addAll(histogram, values);
            histogramTotal += histogram.nofSamples() + histogram.underflows() + histogram.overflows();
            benchmark::DoNotOptimize(histogram);
        },
        [&] {
            // The plain loop knows the range beforehand.
            PlainBinning plain(*lo, std::nextafter(*hi, infinity), binCount);
            plain.add(values);
            plainTotal += plain.samples + plain.underflows + plain.overflows;
            benchmark::DoNotOptimize(plain);
        },
        double(sampleCount * sizeof(float)));
    if (histogramTotal != plainTotal || histogramTotal != state.iterations() * sampleCount)
        state.SkipWithError("values lost");
}

BENCHMARK(FixedBinsVsPlainLoop)->ArgName("shape")->DenseRange(Uniform, PartlyOutside)->UseManualTime()->Repetitions(5);
BENCHMARK(GrowingBinsVsPlainLoop)
    ->ArgName("shape")
    ->DenseRange(Uniform, SpreadMagnitudes)
    ->UseManualTime()
    ->Repetitions(5);

}
