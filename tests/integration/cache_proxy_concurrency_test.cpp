// Threads that meet in cache and proxy filters: an accessor's worker calling
// back while a view reads through a cache, readers missing on one cache at
// once, and proxies coming and going while their controller replaces targets.
// The tests check results and lifetimes; run under ThreadSanitizer they also
// check that no access races.

#include "support/brick_accessor.h"
#include "support/paged_accessor.h"
#include "support/recording_accessor.h"
#include "zel/bulkview/filters/cache_filter.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"
#include "zel/bulkview/typed_2d_view.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Kova::Tirsel::Zel::BulkView::Filters {
namespace {

using Index = FixedVector<4, int>;
using PagedAccessor = Testing::PagedAccessor<float>;

float expected(int i, int j)
{
    return PagedAccessor::sample(i, j);
}

TEST(CacheConcurrency, AViewReadsThroughACacheWhileTheWorkerInvalidatesAndReleases)
{
    const int size = 16;
    auto* paged = new PagedAccessor(size);
    Typed2dRoView<float> view(CacheFilter::Apply(std::unique_ptr<IBufferAccessor>(paged), 1 << 20, 1000, 1000));

    Testing::PagingWorker<float> worker(*paged);
    int wrong = 0;
    for (int pass = 0; worker.keepReading(pass, 300); ++pass) {
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) {
                const float v = view.get(i, j);
                // A buffer released while the view fetches it is asked for
                // again: every read gives the sample, never the null value.
                if (v != expected(i, j)) ++wrong;
            }
        }
    }
    worker.stop();
    EXPECT_EQ(wrong, 0);
    ASSERT_FALSE(paged->released.empty());

    // Neither the cache nor the view kept a page after it was released.
    int kept = 0;
    for (const auto& page : paged->released) kept += page->useCount() > 1 ? 1 : 0;
    EXPECT_EQ(kept, 0);
}

TEST(CacheConcurrency, TwoReadersMissingOnTheSameIndicesGetTheRightBuffers)
{
    const int size = 32;
    // A small sample limit makes flushes run between the misses.
    std::unique_ptr<IBufferAccessor> cache = CacheFilter::Apply(std::make_unique<PagedAccessor>(size), 64, 1000, 1000);

    auto read = [&](int& wrong) {
        BufferHandle h;
        for (int pass = 0; pass < 200; ++pass) {
            for (int j = 0; j < size; j += 3) {
                for (int i = 0; i < size; i += 3) {
                    cache->getBuffer(Testing::BrickAccessor<float>::index4(i, j, 0, 0), ZelEnums::ACCESS_READ, h);
                    const float* samples = static_cast<const float*>(h.buffer());
                    if (!h.contains(i, j) || samples[h.offset(i, j, 0, 0)] != expected(i, j)) ++wrong;
                }
            }
        }
    };
    int wrong1 = 0;
    int wrong2 = 0;
    std::thread other([&] { read(wrong2); });
    read(wrong1);
    other.join();
    EXPECT_EQ(wrong1, 0);
    EXPECT_EQ(wrong2, 0);
}

// Stands where a view would: it registers with a proxy and asks for the
// size, also when it is told that the target changed.
class SizingClient : public IBufferAccessor::IClient
{
public:
    explicit SizingClient(IBufferAccessor& accessor) : accessor_(accessor) {}
    std::atomic<int> updates{0};

protected:
    void accessorUpdated() override
    {
        EXPECT_EQ(8, accessor_.getSize()[0]);
        updates.fetch_add(1);
    }
    void bufferInvalidated(const BufferHandle::Owner*) override {}
    bool prepareBufferRelease(const void*, int&) override { return false; }
    void releaseBuffer(const void*, boost::intrusive_ptr<BufferHandle::Owner>) override {}
    std::unique_ptr<IBufferAccessor> releaseAccessor() override { return nullptr; }

private:
    IBufferAccessor& accessor_;
};

TEST(ProxyConcurrency, ProxiesAreMadeAndWiredWhileTheControllerReplacesTargets)
{
    auto controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
    const Testing::BrickAccessor<float> prototype(Testing::BrickAccessor<float>::index4(8, 8, 1, 1),
                                                  Testing::BrickAccessor<float>::index4(4, 4, 1, 1));
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::thread maker([&] {
        while (!done.load()) {
            // The proxy is attached from the start; its client and first size
            // request meet replacements made on the other thread.
            std::unique_ptr<IBufferAccessor> proxy =
                ProxyFilter::MakeProxy(std::unique_ptr<IBufferAccessor>(prototype.createClone()), controller);
            SizingClient client(*proxy);
            proxy->setClient(&client);
            EXPECT_EQ(8, proxy->getSize()[0]);
            proxy->setClient(nullptr);
            made.fetch_add(1);
        }
    });
    for (int n = 0; n < 2000 || (made.load() < 2000 && n < 1000000); ++n)
        controller->setTarget(std::unique_ptr<IBufferAccessor>(prototype.createClone()));
    done = true;
    maker.join();
}

TEST(ProxyConcurrency, ProxiesComeAndGoWhileTheControllerReplacesTargets)
{
    auto controller = boost::make_shared<ProxyFilter::ProxyTargetController>();
    const Testing::BrickAccessor<float> prototype(Testing::BrickAccessor<float>::index4(8, 8, 1, 1),
                                                  Testing::BrickAccessor<float>::index4(4, 4, 1, 1));
    std::atomic<bool> done{false};
    auto makeAndDrop = [&] {
        while (!done.load()) {
            std::vector<std::unique_ptr<IBufferAccessor>> proxies;
            for (int n = 0; n < 4; ++n)
                proxies.push_back(
                    ProxyFilter::MakeProxy(std::unique_ptr<IBufferAccessor>(prototype.createClone()), controller));
            proxies.push_back(std::unique_ptr<IBufferAccessor>(proxies.front()->createClone()));
        }
    };
    std::thread first(makeAndDrop);
    std::thread second(makeAndDrop);
    for (int n = 0; n < 2000; ++n) controller->setTarget(std::unique_ptr<IBufferAccessor>(prototype.createClone()));
    done = true;
    first.join();
    second.join();

    // Every proxy detached itself: a target handed over now finds nobody.
    auto log = std::make_shared<Testing::CallLog>();
    controller->setTarget(
        std::make_unique<Testing::RecordingAccessor>(std::unique_ptr<IBufferAccessor>(prototype.createClone()), log));
    EXPECT_EQ(log->calls, std::vector<std::string>{"destroyed"});
}

}
}
