// Sample access through typed views against raw pointer loops over the same
// memory with the same strides, in one run. The figures that matter are the
// ratios view / raw of each pair:
//   BM_ViewGet2d / BM_RawGet2d    sum of 1024 x 1024 floats
//   BM_ViewSet3d / BM_RawSet3d    stores into 128 x 128 x 64 floats
//   BM_BrickGet2d / BM_RawGet2d   the sum through 16 x 16 bricks (a miss every
//                                 16 samples along axis 0)

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/typed_2d_view.h"
#include "zel/bulkview/typed_3d_view.h"

#include "tests/support/brick_accessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

namespace Zel = Kova::Tirsel::Zel;
using Zel::FixedVector;

FixedVector<4, int> v4(int i, int j, int k, int l)
{
    FixedVector<4, int> v;
    v[0] = i;
    v[1] = j;
    v[2] = k;
    v[3] = l;
    return v;
}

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
    for (int n = 0; n < stride; ++n)
        p[n] = static_cast<float>(n % 7);
    return a;
}

// A value the compiler cannot see through, so that the raw loops index with
// run-time strides as the views do.
int opaque(int value)
{
    volatile int v = value;
    return v;
}

// Where the sums go, so that they are computed.
volatile float sink;

constexpr int N2 = 1024;
constexpr int NI = 128, NJ = 128, NK = 64;

// The kernels are functions of their own, the same for raw and view loops, so
// that the benchmark loop around them does not change how they compile.
[[gnu::noinline]] float rawSum2d(const float* p, int s0, int s1)
{
    float sum = 0.0f;
    for (int j = 0; j < N2; ++j)
        for (int i = 0; i < N2; ++i)
            sum += p[static_cast<std::ptrdiff_t>(i) * s0 + static_cast<std::ptrdiff_t>(j) * s1];
    return sum;
}

[[gnu::noinline]] float viewSum2d(const Zel::BulkView::Typed2dRoView<float>& view)
{
    float sum = 0.0f;
    for (int j = 0; j < N2; ++j)
        for (int i = 0; i < N2; ++i)
            sum += view.get(i, j);
    return sum;
}

[[gnu::noinline]] void rawFill3d(float* p, int s0, int s1, int s2)
{
    for (int k = 0; k < NK; ++k)
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i)
                p[static_cast<std::ptrdiff_t>(i) * s0 + static_cast<std::ptrdiff_t>(j) * s1
                  + static_cast<std::ptrdiff_t>(k) * s2] = static_cast<float>(i);
}

[[gnu::noinline]] void viewFill3d(Zel::BulkView::Typed3dRwView<float>& view)
{
    for (int k = 0; k < NK; ++k)
        for (int j = 0; j < NJ; ++j)
            for (int i = 0; i < NI; ++i)
                view.set(i, j, k, static_cast<float>(i));
}

void BM_RawGet2d(benchmark::State& state)
{
    const Zel::SharedArray<4> a = floatArray(v4(N2, N2, 1, 1));
    const float* p = static_cast<const float*>(a.buffer());
    const int s0 = opaque(a.strides()[0]);
    const int s1 = opaque(a.strides()[1]);
    for (auto _ : state)
        sink = rawSum2d(p, s0, s1);
    state.SetItemsProcessed(state.iterations() * N2 * N2);
}
BENCHMARK(BM_RawGet2d)->Unit(benchmark::kMicrosecond);

void BM_ViewGet2d(benchmark::State& state)
{
    const Zel::BulkView::Typed2dRoView<float> view(
        std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(floatArray(v4(N2, N2, 1, 1))));
    for (auto _ : state)
        sink = viewSum2d(view);
    state.SetItemsProcessed(state.iterations() * N2 * N2);
}
BENCHMARK(BM_ViewGet2d)->Unit(benchmark::kMicrosecond);

void BM_BrickGet2d(benchmark::State& state)
{
    auto bricks = std::make_unique<Zel::Testing::BrickAccessor<float>>(v4(N2, N2, 1, 1), v4(16, 16, 1, 1));
    bricks->fill([](const FixedVector<4, int>& x) { return static_cast<float>((x[0] + N2 * x[1]) % 7); });
    const Zel::BulkView::Typed2dRoView<float> view(std::move(bricks));
    for (auto _ : state)
        sink = viewSum2d(view);
    state.SetItemsProcessed(state.iterations() * N2 * N2);
}
BENCHMARK(BM_BrickGet2d)->Unit(benchmark::kMicrosecond);

void BM_RawSet3d(benchmark::State& state)
{
    Zel::SharedArray<4> a = floatArray(v4(NI, NJ, NK, 1));
    float* p = static_cast<float*>(a.buffer());
    const int s0 = opaque(a.strides()[0]);
    const int s1 = opaque(a.strides()[1]);
    const int s2 = opaque(a.strides()[2]);
    for (auto _ : state) {
        rawFill3d(p, s0, s1, s2);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NI * NJ * NK);
}
BENCHMARK(BM_RawSet3d)->Unit(benchmark::kMicrosecond);

void BM_ViewSet3d(benchmark::State& state)
{
    Zel::SharedArray<4> a = floatArray(v4(NI, NJ, NK, 1));
    Zel::BulkView::Typed3dRwView<float> view(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(a));
    for (auto _ : state) {
        viewFill3d(view);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NI * NJ * NK);
}
BENCHMARK(BM_ViewSet3d)->Unit(benchmark::kMicrosecond);

}
