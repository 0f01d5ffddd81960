#include "zel/bulkview/typed_2d_view.h"
#include "zel/bulkview/typed_3d_view.h"

#include "support/arrays.h"
#include "support/brick_accessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace Kova::Tirsel::Zel::BulkView {
namespace {

using Testing::BrickAccessor;
using Testing::v4;

float sampleAt(const FixedVector<4, int>& x)
{
    return static_cast<float>(100 * x[1] + x[0] + 1);
}

// Runs work on a worker thread until the reader is done.
class Worker
{
public:
    template <class F>
    explicit Worker(F work)
        : thread_([this, work] {
              while (!done_.load()) work();
          })
    {
    }
    ~Worker() { stop(); }
    void stop()
    {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(TypedViewConcurrency, InvalidatingFromAnotherThreadMakesTheViewFetchAgain)
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(8, 8, 1, 1), v4(4, 4, 1, 1));
    BrickAccessor<float>* source = bricks.get();
    Typed2dRoView<float> view(std::move(bricks));
    view.get(0, 0);
    std::thread([&] { source->raiseBufferInvalidated(source->ownerOf(0, 0)); }).join();
    view.get(1, 0);
    EXPECT_EQ(3, source->getBufferCalls);
    view.get(2, 0);
    EXPECT_EQ(3, source->getBufferCalls);
}

TEST(TypedViewConcurrency, ReadsStayRightWhileAnotherThreadInvalidatesBricks)
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(32, 32, 1, 1), v4(8, 8, 1, 1));
    BrickAccessor<float>* source = bricks.get();
    source->fill(sampleAt);
    Typed2dRoView<float> view(std::move(bricks));

    int n = 0;
    Worker worker([&] {
        const int i = n % 32;
        const int j = n / 32 % 32;
        ++n;
        source->raiseBufferInvalidated(source->ownerOf(i, j));
        int value = 0;
        source->raisePrepareBufferRelease(source->bufferOf(j, i), value);
    });
    int wrong = 0;
    for (int pass = 0; pass < 50; ++pass)
        for (int j = 0; j < 32; ++j)
            for (int i = 0; i < 32; ++i) wrong += view.get(i, j) == sampleAt(v4(i, j)) ? 0 : 1;
    worker.stop();
    EXPECT_EQ(0, wrong);
}

// A worker releases the bricks (prepareBufferRelease, then releaseBuffer) as
// an accessor over paged storage does, while the view fetches them: a read
// never returns the null value for a sample the accessor holds, whether the
// release lands before, during or after the fetch. Releases from another
// thread need owners that lock: only then are the handle's changes
// serialised with the reset.
TEST(TypedViewConcurrency, ReadsNeverSeeNullValuesWhileTheWorkerReleasesBricks)
{
    auto bricks = std::make_unique<BrickAccessor<float>>(v4(2, 2, 1, 1), v4(1, 1, 1, 1), true);
    BrickAccessor<float>* source = bricks.get();
    source->fill(sampleAt);
    Typed2dRwView<float> view(std::move(bricks));

    int n = 0;
    Worker worker([&] {
        const FixedVector<4, int> x = v4(n % 2, n / 2 % 2);
        ++n;
        int value = 0;
        source->raisePrepareBufferRelease(source->bufferOf(x), value);
        source->raiseReleaseBuffer(source->bufferOf(x), source->ownerOf(x));
    });
    int wrong = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int m = 0; std::chrono::steady_clock::now() < until;) {
        for (int k = 0; k < 1000; ++k, ++m) {
            const FixedVector<4, int> x = v4(m % 2, m / 2 % 2);
            if (m % 8 == 7)
                view.set(x[0], x[1], sampleAt(x));
            else
                wrong += view.get(x[0], x[1]) == sampleAt(x) ? 0 : 1;
        }
    }
    worker.stop();
    EXPECT_EQ(0, wrong);
}

}
}
