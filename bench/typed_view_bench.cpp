// Sample access through typed views against raw pointer loops over the same
// memory (the very array the view's accessor holds), computing each address
// from the same strides, in one run: view and raw loop run alternately in
// every iteration (bench_compare.h). The counter
// "x_raw" is the median over the iterations of view time / raw time,
// "x_raw_total" the ratio of the totals; the iteration time is the view's.
//
//   BM_Get2d/<walk>   sum of 512 x 512 floats through a Typed2dRoView
//   BM_Set3d/<walk>   stores into 64 x 64 x 64 floats through a Typed3dRwView
//   BM_BrickGet2d     the 2-D sum through 16 x 16 bricks (a miss every 16
//                     samples along axis 0), against the raw loop
//
// A walk runs along axis 0, 1 (or 2) innermost, or visits every sample of the
// box once in a random order. Every index lies in the one buffer the view
// holds, except in the brick walk, whose raw loop reads a dense copy of the
// bricks. Results are compared outside the timed region: the sums must be
// equal; the stores of one untimed pass of each into a cleared array must be
// identical.

#include "bench/bench_compare.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/bulkview/typed_3d_view.h"

#include "support/brick_accessor.h"
#include "support/geometry_builders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using Kova::Tirsel::Zel::Testing::v4;

namespace Zel = Kova::Tirsel::Zel;
using Zel::FixedVector;
using Zel::BulkView::Typed2dRoView;
using Zel::BulkView::Typed3dRwView;

constexpr int N2 = 512;
constexpr int N3 = 64;

// A dense float array of the given size, axis 0 contiguous, filled with
// small values.
Zel::SharedArray<4> floatArray(const FixedVector<4, int>& size)
{
    FixedVector<4, int> strides;
    int stride = 1;
    for (int d = 0; d < 4; ++d) {
        strides[d] = stride;
        stride *= size[d];
    }
    Zel::SharedArray<4> a(Zel::ArrayConstRef<4>(FixedVector<4, int>(0), size, strides, nullptr, 0, typeid(float), 32),
                          Zel::SharedBuffer(new Zel::SharedBuffer::BasicArrayOwner(stride * 4u)));
    a.allocate(true);
    float* p = static_cast<float*>(a.buffer());
    for (int n = 0; n < stride; ++n) p[n] = static_cast<float>(n % 7);
    return a;
}

// A value the compiler cannot see through, so that the raw loops index with
// run-time strides as the views do.
int opaque(int value)
{
    volatile int v = value;
    return v;
}

enum Walk
{
    ALONG_AXIS_0,
    ALONG_AXIS_1,
    ALONG_AXIS_2,
    RANDOM
};

struct Index3
{
    int i, j, k;
};

// Every index of the box [0, n0) x [0, n1) x [0, n2) once, shuffled.
std::vector<Index3> shuffledBox(int n0, int n1, int n2)
{
    std::vector<Index3> order;
    order.reserve(static_cast<std::size_t>(n0) * n1 * n2);
    for (int k = 0; k < n2; ++k)
        for (int j = 0; j < n1; ++j)
            for (int i = 0; i < n0; ++i) order.push_back({i, j, k});
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

// The walks, one template for view and raw loop, so that both compile to the
// same loop around their element access.
template <class Read>
[[gnu::noinline]] float sum2d(Walk walk, const std::vector<Index3>& order, Read read)
{
    float sum = 0.0f;
    if (walk == ALONG_AXIS_0) {
        for (int j = 0; j < N2; ++j)
            for (int i = 0; i < N2; ++i) sum += read(i, j);
    } else if (walk == ALONG_AXIS_1) {
        for (int i = 0; i < N2; ++i)
            for (int j = 0; j < N2; ++j) sum += read(i, j);
    } else {
        for (const Index3& x : order) sum += read(x.i, x.j);
    }
    return sum;
}

inline float valueAt(int i, int j, int k)
{
    return static_cast<float>(i + 3 * j + 5 * k);
}

template <class Write>
[[gnu::noinline]] void fill3d(Walk walk, const std::vector<Index3>& order, Write write)
{
    if (walk == ALONG_AXIS_0) {
        for (int k = 0; k < N3; ++k)
            for (int j = 0; j < N3; ++j)
                for (int i = 0; i < N3; ++i) write(i, j, k, valueAt(i, j, k));
    } else if (walk == ALONG_AXIS_1) {
        for (int k = 0; k < N3; ++k)
            for (int i = 0; i < N3; ++i)
                for (int j = 0; j < N3; ++j) write(i, j, k, valueAt(i, j, k));
    } else if (walk == ALONG_AXIS_2) {
        for (int j = 0; j < N3; ++j)
            for (int i = 0; i < N3; ++i)
                for (int k = 0; k < N3; ++k) write(i, j, k, valueAt(i, j, k));
    } else {
        for (const Index3& x : order) write(x.i, x.j, x.k, valueAt(x.i, x.j, x.k));
    }
}

// Runs view and raw loop alternately (ZelBench::compare) and reports
// "x_raw", the median over the iterations of view time / raw time, beside
// "x_raw_total", total view time / total raw time. On a loaded machine an
// iteration that lost the core skews the totals; the median stays put.
template <class View, class Raw>
void compareWithRaw(benchmark::State& state, View&& view, Raw&& raw, double bytes)
{
    std::vector<double> viewTimes, rawTimes;
    ZelBench::compare(
        state, [&] { viewTimes.push_back(ZelBench::seconds(view)); },
        [&] { rawTimes.push_back(ZelBench::seconds(raw)); }, bytes);
    std::vector<double> ratios;
    for (std::size_t n = 0; n < viewTimes.size(); ++n) ratios.push_back(viewTimes[n] / rawTimes[n]);
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["x_raw"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["x_raw_total"] = 1.0 / state.counters["ratio"];
}

// The sum through view against the raw loop over the samples of a, which
// hold the view's values with axis 0 contiguous.
void compareSums(benchmark::State& state, const Typed2dRoView<float>& view, const Zel::SharedArray<4>& a, Walk walk)
{
    const float* p = static_cast<const float*>(a.buffer());
    const std::ptrdiff_t s0 = opaque(a.strides()[0]);
    const std::ptrdiff_t s1 = opaque(a.strides()[1]);
    const std::vector<Index3> order = walk == RANDOM ? shuffledBox(N2, N2, 1) : std::vector<Index3>();
    float viewSum = 0.0f, rawSum = 0.0f;
    compareWithRaw(
        state, [&] { viewSum = sum2d(walk, order, [&](int i, int j) { return view.get(i, j); }); },
        [&] { rawSum = sum2d(walk, order, [&](int i, int j) { return p[i * s0 + j * s1]; }); },
        double(N2) * N2 * sizeof(float));
    if (viewSum != rawSum) state.SkipWithError("the view's sum differs from the raw loop's");
}

void BM_Get2d(benchmark::State& state, Walk walk)
{
    const Zel::SharedArray<4> a = floatArray(v4(N2, N2, 1, 1));
    compareSums(state, Typed2dRoView<float>(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(a)), a, walk);
}
BENCHMARK_CAPTURE(BM_Get2d, along_axis_0, ALONG_AXIS_0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Get2d, along_axis_1, ALONG_AXIS_1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Get2d, random, RANDOM)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Set3d(benchmark::State& state, Walk walk)
{
    const Zel::SharedArray<4> a = floatArray(v4(N3, N3, N3, 1));
    float* p = static_cast<float*>(a.buffer());
    const std::ptrdiff_t s0 = opaque(a.strides()[0]);
    const std::ptrdiff_t s1 = opaque(a.strides()[1]);
    const std::ptrdiff_t s2 = opaque(a.strides()[2]);
    Typed3dRwView<float> view(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(a));
    const std::vector<Index3> order = walk == RANDOM ? shuffledBox(N3, N3, N3) : std::vector<Index3>();
    const auto viewFill = [&] {
        fill3d(walk, order, [&](int i, int j, int k, float v) { view.set(i, j, k, v); });
        benchmark::ClobberMemory();
    };
    const auto rawFill = [&] {
        fill3d(walk, order, [&](int i, int j, int k, float v) { p[i * s0 + j * s1 + k * s2] = v; });
        benchmark::ClobberMemory();
    };
    // Both write the one array; what each stores is checked before timing.
    const std::size_t bytes = std::size_t(N3) * N3 * N3 * sizeof(float);
    std::memset(p, 0, bytes);
    viewFill();
    const std::vector<float> viewStored(p, p + bytes / sizeof(float));
    std::memset(p, 0, bytes);
    rawFill();
    if (std::memcmp(viewStored.data(), p, bytes) != 0) {
        state.SkipWithError("the view stored other values than the raw loop");
        return;
    }
    compareWithRaw(state, viewFill, rawFill, double(bytes));
}
BENCHMARK_CAPTURE(BM_Set3d, along_axis_0, ALONG_AXIS_0)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set3d, along_axis_1, ALONG_AXIS_1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set3d, along_axis_2, ALONG_AXIS_2)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Set3d, random, RANDOM)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_BrickGet2d(benchmark::State& state)
{
    auto bricks = std::make_unique<Zel::Testing::BrickAccessor<float>>(v4(N2, N2, 1, 1), v4(16, 16, 1, 1));
    bricks->fill([](const FixedVector<4, int>& x) { return static_cast<float>((x[0] + N2 * x[1]) % 7); });
    compareSums(state, Typed2dRoView<float>(std::move(bricks)), floatArray(v4(N2, N2, 1, 1)), ALONG_AXIS_0);
}
BENCHMARK(BM_BrickGet2d)->UseManualTime()->Unit(benchmark::kMicrosecond);

}
