// One sample fetched through the plain function Zel_BulkView_Controller_Buffer
// on a held buffer against a typed view get of the same sample, alternating
// in one run (see bench_compare.h). The function is called through a pointer,
// as a host that looked it up calls it. Three walks over a 64 x 64 x 16 float
// array: the same sample again and again, every brick in order (axis 0
// fastest), and every brick in a random order. The counter "cost" is the
// plain function's time over the view's (goal: at most 3).

#include "bench/bench_compare.h"

#include "zel/bulkview/accessors/memory_accessor.h"
#include "zel/bulkview/old/controller_adapter.h"
#include "zel/bulkview/old/plain_functions.h"
#include "zel/bulkview/typed_3d_view.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace {

namespace Zel = Kova::Tirsel::Zel;
using Zel::BulkView::Old::ControllerAdapter;

constexpr int N0 = 64, N1 = 64, N2 = 16;
constexpr int Count = N0 * N1 * N2;

struct Walk
{
    std::vector<int> bricks;
    std::vector<int> i, j, k;
};

enum Order
{
    SAME,
    SEQUENTIAL,
    RANDOM
};

Walk makeWalk(Order order)
{
    Walk w;
    for (int n = 0; n < Count; ++n) w.bricks.push_back(order == SAME ? 1000 : n);
    if (order == RANDOM) std::shuffle(w.bricks.begin(), w.bricks.end(), std::mt19937(7));
    for (int b : w.bricks) {
        w.i.push_back(b % N0);
        w.j.push_back(b / N0 % N1);
        w.k.push_back(b / (N0 * N1));
    }
    return w;
}

// A dense float array, axis 0 contiguous, with small values.
Zel::SharedArray<4> floatArray()
{
    Zel::FixedVector<4, int> size, strides;
    const int sizes[4] = {N0, N1, N2, 1};
    int stride = 1;
    for (int d = 0; d < 4; ++d) {
        size[d] = sizes[d];
        strides[d] = stride;
        stride *= sizes[d];
    }
    Zel::SharedArray<4> a(
        Zel::ArrayConstRef<4>(Zel::FixedVector<4, int>(0), size, strides, nullptr, 0, typeid(float), 32),
        Zel::SharedBuffer(new Zel::SharedBuffer::BasicArrayOwner(Count * 4u)));
    a.allocate(true);
    for (int n = 0; n < Count; ++n) static_cast<float*>(a.buffer())[n] = static_cast<float>(n % 13);
    return a;
}

using BufferFunction = decltype(&Zel_BulkView_Controller_Buffer);
// Read through a volatile, so that the call is an indirect one.
BufferFunction volatile bufferFunction = &Zel_BulkView_Controller_Buffer;

[[gnu::noinline]] float plainSum(Zel_BulkView_Controller* controller, const Walk& w)
{
    const BufferFunction buffer = bufferFunction;
    char* error = nullptr;
    float sum = 0.0f;
    for (int b : w.bricks) sum += *static_cast<const float*>(buffer(controller, &error, 0, 0, nullptr, b, 0));
    return sum;
}

[[gnu::noinline]] float viewSum(const Zel::BulkView::Typed3dRoView<float>& view, const Walk& w)
{
    float sum = 0.0f;
    for (std::size_t n = 0; n < w.bricks.size(); ++n) sum += view.get(w.i[n], w.j[n], w.k[n]);
    return sum;
}

void BM_PlainBufferVsViewGet(benchmark::State& state)
{
    const Walk walk = makeWalk(static_cast<Order>(state.range(0)));
    const Zel::SharedArray<4> array = floatArray();
    ControllerAdapter adapter(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(array), 4);
    adapter.open();
    const Zel::BulkView::Typed3dRoView<float> view(std::make_unique<Zel::BulkView::Accessors::MemoryAccessor>(array));

    float plain = 0.0f, viewed = 0.0f;
    ZelBench::compare(
        state, [&] { plain = plainSum(&adapter, walk); }, [&] { viewed = viewSum(view, walk); },
        double(Count) * sizeof(float));
    if (plain != viewed) state.SkipWithError("the plain function and the view read different samples");
    state.counters["cost"] = 1.0 / state.counters["ratio"];
    state.SetItemsProcessed(state.iterations() * Count);
}
BENCHMARK(BM_PlainBufferVsViewGet)->Arg(SAME)->Arg(SEQUENTIAL)->Arg(RANDOM)->UseManualTime();

}
