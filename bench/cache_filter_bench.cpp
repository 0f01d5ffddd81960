// Cache filter lookups against their floor, in one run. The figures that
// matter:
//   BM_PredictedHit / BM_AssignmentAndLock   a hit on the predicted entry,
//       against one handle assignment plus an uncontended lock and unlock
//       (the goal is at most 2)
//   BM_Scan64                                a lookup that has to scan 64
//       entries in a random order of requests (prediction mostly fails)
//   BM_Scan64 / BM_PredictedHit              what a failed prediction costs

#include "zel/bulkview/filters/cache_filter.h"
#include "zel/foundation/threading/lightweight_mutex.h"

#include "support/brick_accessor.h"
#include "support/geometry_builders.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Kova::Tirsel::Zel::Testing::v4;

namespace Zel = Kova::Tirsel::Zel;
using Zel::FixedVector;
using Zel::BulkView::BufferHandle;
using Zel::BulkView::IBufferAccessor;
using Bricks = Zel::Testing::BrickAccessor<float>;

// 64 bricks of 4 x 4 samples in an 8 x 8 grid, cached with limits that never
// flush.
std::unique_ptr<IBufferAccessor> cachedBricks(Bricks*& bricks)
{
    bricks = new Bricks(v4(32, 32, 1, 1), v4(4, 4, 1, 1));
    return Zel::BulkView::Filters::CacheFilter::Apply(std::unique_ptr<IBufferAccessor>(bricks), 1 << 30, 1 << 20,
                                                      1 << 20);
}

// The baseline: the reader's handle takes one of two other handles (two
// bricks with their owners), under a lock.
void BM_AssignmentAndLock(benchmark::State& state)
{
    Bricks* bricks = nullptr;
    std::unique_ptr<IBufferAccessor> keep = cachedBricks(bricks);
    BufferHandle a;
    BufferHandle b;
    bricks->getBuffer(v4(0, 0, 0, 0), Zel::ZelEnums::ACCESS_READ, a);
    bricks->getBuffer(v4(4, 0, 0, 0), Zel::ZelEnums::ACCESS_READ, b);
    Zel::LightweightMutex mutex;
    BufferHandle h;
    for (auto _ : state) {
        {
            Zel::LightweightMutex::Lock lock(mutex);
            h = a;
        }
        benchmark::DoNotOptimize(h.buffer());
        {
            Zel::LightweightMutex::Lock lock(mutex);
            h = b;
        }
        benchmark::DoNotOptimize(h.buffer());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AssignmentAndLock);

// Two bricks asked for in turn: after the first round each request is
// answered by the prediction.
void BM_PredictedHit(benchmark::State& state)
{
    Bricks* bricks = nullptr;
    std::unique_ptr<IBufferAccessor> cache = cachedBricks(bricks);
    const FixedVector<4, int> p = v4(1, 1, 0, 0);
    const FixedVector<4, int> q = v4(5, 1, 0, 0);
    BufferHandle h;
    for (int warm = 0; warm < 4; ++warm) {
        cache->getBuffer(p, Zel::ZelEnums::ACCESS_READ, h);
        cache->getBuffer(q, Zel::ZelEnums::ACCESS_READ, h);
    }
    for (auto _ : state) {
        cache->getBuffer(p, Zel::ZelEnums::ACCESS_READ, h);
        benchmark::DoNotOptimize(h.buffer());
        cache->getBuffer(q, Zel::ZelEnums::ACCESS_READ, h);
        benchmark::DoNotOptimize(h.buffer());
    }
    if (bricks->getBufferCalls != 2) state.SkipWithError("requests reached the target");
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PredictedHit);

// 64 cached bricks asked for in a random order.
void BM_Scan64(benchmark::State& state)
{
    Bricks* bricks = nullptr;
    std::unique_ptr<IBufferAccessor> cache = cachedBricks(bricks);
    std::vector<FixedVector<4, int>> requests;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> brick(0, 63);
    for (int n = 0; n < 4096; ++n) {
        const int b = brick(random);
        requests.push_back(v4(b % 8 * 4 + 1, b / 8 * 4 + 2, 0, 0));
    }
    BufferHandle h;
    for (int b = 0; b < 64; ++b) cache->getBuffer(v4(b % 8 * 4, b / 8 * 4, 0, 0), Zel::ZelEnums::ACCESS_READ, h);
    std::size_t n = 0;
    for (auto _ : state) {
        cache->getBuffer(requests[n], Zel::ZelEnums::ACCESS_READ, h);
        benchmark::DoNotOptimize(h.buffer());
        n = (n + 1) & 4095;
    }
    if (bricks->getBufferCalls != 64) state.SkipWithError("requests reached the target");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Scan64);

}
