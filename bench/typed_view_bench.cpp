// Sample access through typed views against raw pointer loops over the same
// memory (the very array the view's accessor holds), computing each address
// from the same strides, in one run: view and raw loop run alternately in
// every iteration (bench_compare.h). The counter
// "x_raw" is the median over the iterations of view time / raw time,
// "x_raw_total" the ratio of the totals; the iteration time is the view's.
//
// A third loop runs in the same iterations: the raw loop with the view's
// bounds tests, against a box held in the loop's own locals, and an
// out-of-line call for an index outside it that returns into the loop, as
// the view's miss does. "x_checked" is the median of view time / checked
// time and "checked_x_raw" that of checked time / raw time: how much of the
// view's cost is the tests themselves, and how much is reading the box from
// the view, which the miss call may change, at every access.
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

// The box [0, n) on every axis as the checked loops hold it: begin and
// extent per axis in values the compiler cannot fold. The loops capture it,
// the strides and the array by value, so that their copies live in the walk's
// registers, out of the miss call's reach.
template <int N>
struct LocalBox
{
    int begin[N];
    unsigned extent[N];
    explicit LocalBox(int n)
    {
        for (int d = 0; d < N; ++d) {
            begin[d] = opaque(0);
            extent[d] = static_cast<unsigned>(opaque(n));
        }
    }
};

// Called by the checked loops for an index outside their box; never called
// by these walks, but out of line so that the loops keep the branch and the
// call on it.
std::ptrdiff_t outsideCalls = 0;
[[gnu::noinline]] std::ptrdiff_t outsideBox()
{
    ++outsideCalls;
    return 0;
}

// Offset of x from the box's first sample, or the miss call's answer.
template <int N>
inline std::ptrdiff_t checkedOffset(const LocalBox<N>& box, const int (&x)[N], const std::ptrdiff_t (&s)[N])
{
    std::ptrdiff_t off = 0;
#pragma GCC unroll 4
    for (int d = 0; d < N; ++d) {
        const unsigned a = static_cast<unsigned>(x[d]) - static_cast<unsigned>(box.begin[d]);
        if (__builtin_expect(!(a < box.extent[d]), 0)) return outsideBox();
        off += static_cast<std::ptrdiff_t>(a) * s[d];
    }
    return off;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Runs raw loop, checked loop and view in turn in every iteration and
// reports "x_raw", the median over the iterations of view time / raw time,
// beside "x_raw_total", total view time / total raw time, and the medians
// "x_checked" and "checked_x_raw". On a loaded machine an iteration that
// lost the core skews the totals; the medians stay put.
template <class View, class Checked, class Raw>
void compareWithRaw(benchmark::State& state, View&& view, Checked&& checked, Raw&& raw, double bytes)
{
    std::vector<double> viewTimes, checkedTimes, rawTimes;
    ZelBench::compare(
        state, [&] { viewTimes.push_back(ZelBench::seconds(view)); },
        [&] {
            rawTimes.push_back(ZelBench::seconds(raw));
            checkedTimes.push_back(ZelBench::seconds(checked));
        },
        bytes);
    std::vector<double> viewRaw, viewChecked, checkedRaw;
    for (std::size_t n = 0; n < viewTimes.size(); ++n) {
        viewRaw.push_back(viewTimes[n] / rawTimes[n]);
        viewChecked.push_back(viewTimes[n] / checkedTimes[n]);
        checkedRaw.push_back(checkedTimes[n] / rawTimes[n]);
    }
    state.counters["x_raw"] = median(viewRaw);
    state.counters["x_checked"] = median(viewChecked);
    state.counters["checked_x_raw"] = median(checkedRaw);
    double totalView = 0, totalRaw = 0;
    for (std::size_t n = 0; n < viewTimes.size(); ++n) {
        totalView += viewTimes[n];
        totalRaw += rawTimes[n];
    }
    state.counters["x_raw_total"] = totalRaw > 0 ? totalView / totalRaw : 0.0;
    state.counters.erase("ratio");
}

// The sum through view against the raw loop over the samples of a, which
// hold the view's values with axis 0 contiguous.
void compareSums(benchmark::State& state, const Typed2dRoView<float>& view, const Zel::SharedArray<4>& a, Walk walk)
{
    const float* p = static_cast<const float*>(a.buffer());
    const std::ptrdiff_t s0 = opaque(a.strides()[0]);
    const std::ptrdiff_t s1 = opaque(a.strides()[1]);
    const std::vector<Index3> order = walk == RANDOM ? shuffledBox(N2, N2, 1) : std::vector<Index3>();
    const LocalBox<2> box(N2);
    const std::ptrdiff_t s[2] = {s0, s1};
    float viewSum = 0.0f, checkedSum = 0.0f, rawSum = 0.0f;
    compareWithRaw(
        state, [&] { viewSum = sum2d(walk, order, [&](int i, int j) { return view.get(i, j); }); },
        [&] {
            checkedSum = sum2d(walk, order, [p, box, s](int i, int j) { return p[checkedOffset<2>(box, {i, j}, s)]; });
        },
        [&] { rawSum = sum2d(walk, order, [&](int i, int j) { return p[i * s0 + j * s1]; }); },
        double(N2) * N2 * sizeof(float));
    if (viewSum != rawSum || checkedSum != rawSum || outsideCalls != 0)
        state.SkipWithError("the view's sum differs from the raw loop's");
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
    const LocalBox<3> box(N3);
    const std::ptrdiff_t s[3] = {s0, s1, s2};
    const auto checkedFill = [&] {
        fill3d(walk, order, [p, box, s](int i, int j, int k, float v) { p[checkedOffset<3>(box, {i, j, k}, s)] = v; });
        benchmark::ClobberMemory();
    };
    // All three write the one array; what each stores is checked before
    // timing.
    const std::size_t bytes = std::size_t(N3) * N3 * N3 * sizeof(float);
    const auto storedBy = [&](const auto& fill) {
        std::memset(p, 0, bytes);
        fill();
        return std::vector<float>(p, p + bytes / sizeof(float));
    };
    const std::vector<float> viewStored = storedBy(viewFill), checkedStored = storedBy(checkedFill);
    if (storedBy(rawFill) != viewStored || checkedStored != viewStored || outsideCalls != 0) {
        state.SkipWithError("the view stored other values than the raw loop");
        return;
    }
    compareWithRaw(state, viewFill, checkedFill, rawFill, double(bytes));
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
