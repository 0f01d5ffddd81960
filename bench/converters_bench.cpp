// The converters' bulk kernels against memcpy (bandwidth) and against plain
// scalar loops with the same results (in cache).

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "bench/bench_compare.h"
#include "zel/converters/value_converter_factory.h"

namespace {

using namespace Kova::Tirsel::Zel;
using Converters::ValueConverterFactory;
using ConverterPtr = boost::shared_ptr<const IValueConverter>;

// As floats this is 64 MiB of source data alone, while cacheCount floats take 16 KiB.
constexpr int streamCount = 16 << 20; // well beyond the caches
constexpr int cacheCount = 4096;

// Both values are exact in float, so the narrowing in scalarScaled does not change them.
const ScaleOffset scaling(0.5, 10);

// Clamps in int before the cast, so the limits of D have to fit in int. For unsigned char, 300
// becomes 255 and -5 becomes 0.
template <class D>
D saturate(int n)
{
    const int lo = std::numeric_limits<D>::lowest(), hi = std::numeric_limits<D>::max();
    return static_cast<D>(n < lo ? lo : (n > hi ? hi : n));
}

// One element at a time, as the rules read: round in the current mode
// (the lowest int for what has no int value), then saturate.
template <class D>
__attribute__((noinline)) void scalarPlain(const float* s, D* d, int n)
{
    // The intrinsic gives the lowest int for NaN and for values beyond the int range, even large
    // positive ones, so these end at the lowest D. In the default rounding mode ties go to the
    // even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    for (int i = 0; i < n; ++i) d[i] = saturate<D>(_mm_cvtss_si32(_mm_set_ss(s[i])));
}

template <class D>
__attribute__((noinline)) void scalarScaled(const float* s, D* d, int n, const ScaleOffset& so)
{
    // Scale and offset are narrowed to float, the arithmetic runs in double, and the result is
    // rounded to float once before it is rounded to int. Plain float arithmetic would also round
    // the product and could give other results. With the scaling above, 3 gives 11.5 and then 12,
    // while 1 gives 10.5 and then 10.
    const double scale = static_cast<float>(so.getScale()), offset = static_cast<float>(so.getOffset());
    for (int i = 0; i < n; ++i)
        d[i] = saturate<D>(_mm_cvtss_si32(_mm_set_ss(static_cast<float>(scale * double(s[i]) + offset))));
}

template <class D>
std::vector<float> inputs(int n)
{
    // Spread beyond the target range so that saturation takes part.
    const float span = float(std::numeric_limits<D>::max()) - float(std::numeric_limits<D>::lowest());
    // For unsigned char the span is 255, so the values run from -31.875 to 286.875.
    return ZelBench::randomFloats(std::size_t(n), float(std::numeric_limits<D>::lowest()) - span / 8,
                                  float(std::numeric_limits<D>::max()) + span / 8);
}

ConverterPtr converterTo(const std::type_info& target, bool scaled)
{
    return scaled ? ValueConverterFactory::getTypeConverter(typeid(float), target, scaling, false)
                  : ValueConverterFactory::getTypeConverter(typeid(float), target);
}

void copyVsMemcpy(benchmark::State& state)
{
    const int n = int(state.range(0));
    const std::vector<float> src = ZelBench::randomFloats(std::size_t(n), -1, 1);
    std::vector<float> dst(src.size()), other(src.size());
    const IValueConverter& copy = ValueConverterFactory::getCopyConverterRef(32);
    ZelBench::compare(
        state, [&] { copy.convertContiguous(src.data(), 0, dst.data(), 0, n); },
        [&] { std::memcpy(other.data(), src.data(), src.size() * sizeof(float)); }, 2.0 * n * sizeof(float));
}

// Bandwidth: the baseline is memcpy moving as many bytes in total (read plus
// written) as the conversion does.
template <class D>
void streamVsMemcpy(benchmark::State& state, bool scaled)
{
    const ConverterPtr conv = converterTo(typeid(D), scaled);
    const std::vector<float> src = inputs<D>(streamCount);
    std::vector<D> dst(src.size());
    // Per element, a conversion to unsigned char reads 4 bytes and writes 1. A memcpy of 2.5 bytes
    // per element moves the same 5, which makes half 41943040 bytes.
    const std::size_t half = src.size() * (sizeof(float) + sizeof(D)) / 2;
    std::vector<unsigned char> from(half, 1), to(half);
    ZelBench::compare(
        state, [&] { conv->convertContiguous(src.data(), 0, dst.data(), 0, streamCount); },
        [&] { std::memcpy(to.data(), from.data(), half); }, double(2 * half));
}

template <class D>
void cacheVsScalar(benchmark::State& state, bool scaled)
{
    const ConverterPtr conv = converterTo(typeid(D), scaled);
    const std::vector<float> src = inputs<D>(cacheCount);
    std::vector<D> dst(src.size()), expected(src.size());
    // One lambda yields the expected values and later serves as the timed baseline.
    auto scalar = [&] {
        if (scaled)
            scalarScaled(src.data(), expected.data(), cacheCount, scaling);
        else
            scalarPlain(src.data(), expected.data(), cacheCount);
    };
    scalar();
    conv->convertContiguous(src.data(), 0, dst.data(), 0, cacheCount);
    // The comparison is exact, so a single element rounded the other way ends the benchmark before
    // any timing.
    if (dst != expected) {
        state.SkipWithError("the converter and the scalar loop disagree");
        return;
    }
    ZelBench::compare(
        state, [&] { conv->convertContiguous(src.data(), 0, dst.data(), 0, cacheCount); }, scalar,
        double(cacheCount) * double(sizeof(float) + sizeof(D)));
}

}

// Manual time is needed because compare runs both sides in every iteration and reports only the
// subject's time through SetIterationTime.
BENCHMARK(copyVsMemcpy)->Name("copy_float_vs_memcpy")->Arg(streamCount)->Arg(cacheCount)->UseManualTime();

namespace {

void add(const char* name, void (*run)(benchmark::State&, bool), bool scaled)
{
    // Captured by value, because the benchmark runs after add has returned.
    benchmark::RegisterBenchmark(name, [run, scaled](benchmark::State& state) { run(state, scaled); })->UseManualTime();
}

// The initializer registers the benchmarks as a side effect of static initialization, so they
// exist when the runner starts.
const bool registered = [] {
    add("float_to_uchar_16Mi_vs_memcpy", streamVsMemcpy<unsigned char>, false);
    add("float_to_uchar_scaled_16Mi_vs_memcpy", streamVsMemcpy<unsigned char>, true);
    add("float_to_short_16Mi_vs_memcpy", streamVsMemcpy<short>, false);
    add("float_to_short_scaled_16Mi_vs_memcpy", streamVsMemcpy<short>, true);
    add("float_to_uchar_4096_vs_scalar", cacheVsScalar<unsigned char>, false);
    add("float_to_uchar_scaled_4096_vs_scalar", cacheVsScalar<unsigned char>, true);
    add("float_to_short_4096_vs_scalar", cacheVsScalar<short>, false);
    add("float_to_short_scaled_4096_vs_scalar", cacheVsScalar<short>, true);
    return true;
}();

}
