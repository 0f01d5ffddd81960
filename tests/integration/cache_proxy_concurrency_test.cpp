// Threads that meet in cache and proxy filters: an accessor's worker calling
// back while a view reads through a cache, readers missing on one cache at
// once, and proxies coming and going while their controller replaces targets.
// The tests check results and lifetimes; run under ThreadSanitizer they also
// check that no access races.

#include "zel/bulkview/filters/cache_filter.h"
#include "zel/bulkview/filters/proxy_filter.h"
#include "zel/bulkview/filters/proxy_target_controller.h"
#include "zel/bulkview/typed_2d_view.h"
#include "support/brick_accessor.h"
#include "support/recording_accessor.h"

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

Index v4(int i, int j)
{
    return Testing::BrickAccessor<float>::index4(i, j, 0, 0);
}

float expected(int i, int j)
{
    return static_cast<float>(i + 100 * j);
}

// Samples i + 100 j over size x size, in pages of 4 x 4 that a worker may
// page out at any time: it takes a page out of the table (a later request
// builds a fresh one), tells the client, and keeps the page, so that the test
// can check afterwards that nobody above still holds it. Each page is the
// locking owner of its samples.
class PagedAccessor : public IBufferAccessor
{
public:
    static constexpr int Page = 4;

    class Owner : public BufferHandle::Owner
    {
    public:
        Owner() { enableLocking(); }
        void lock() override { mutex_.lock(); }
        void unlock() override { mutex_.unlock(); }
        int useCount() const { return getReferenceCount(); }
        std::vector<float> samples;

    private:
        std::recursive_mutex mutex_;
    };

    explicit PagedAccessor(int size) : size_(size), pages_(static_cast<std::size_t>((size / Page) * (size / Page))) {}

    Index getSize() const override
    {
        Index s = v4(size_, size_);
        s[2] = s[3] = 1;
        return s;
    }

    void setClient(IClient* client) override { client_ = client; }
    void setHint(HintType, const OpenEndedRange<4, int>&, float) override {}
    IBufferAccessor* createClone() const override { return nullptr; }
    void dispose(bool) override {}

    void getBuffer(Index index, ZelEnums::Access, BufferHandle& handle) override
    {
        const int pi = index[0] / Page;
        const int pj = index[1] / Page;
        boost::intrusive_ptr<Owner> page;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            boost::intrusive_ptr<Owner>& slot = pages_[static_cast<std::size_t>(pj * (size_ / Page) + pi)];
            if (!slot) {
                slot = new Owner;
                for (int j = 0; j < Page; ++j)
                    for (int i = 0; i < Page; ++i) slot->samples.push_back(expected(pi * Page + i, pj * Page + j));
            }
            page = slot;
        }
        BufferHandle::ArrayInfo info;
        info.begin = v4(pi * Page, pj * Page);
        info.end = v4(pi * Page + Page, pj * Page + Page);
        info.begin[2] = info.begin[3] = 0;
        info.end[2] = info.end[3] = 1;
        info.strides = v4(1, Page);
        info.strides[2] = info.strides[3] = 0;
        info.bufferOffset = 0;
        handle.setOwner(page.get());
        handle.update(page->samples.data(), info, ZelEnums::ACCESS_READ);
    }

    // Worker side: page p out, through prepareBufferRelease and releaseBuffer.
    void release(int p)
    {
        boost::intrusive_ptr<Owner> page;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            page.swap(pages_[static_cast<std::size_t>(p)]);
        }
        if (!page) return;
        int value = 0;
        raisePrepareBufferRelease(*client_, page->samples.data(), value);
        raiseReleaseBuffer(*client_, page->samples.data(), page);
        released.push_back(page);
    }

    // Worker side: declare page p stale.
    void invalidate(int p)
    {
        boost::intrusive_ptr<Owner> page;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            page = pages_[static_cast<std::size_t>(p)];
        }
        if (page) raiseBufferInvalidated(*client_, page.get());
    }

    int pageCount() const { return static_cast<int>(pages_.size()); }

    // The pages the worker released (touched by the worker only).
    std::vector<boost::intrusive_ptr<Owner>> released;

private:
    int size_;
    std::mutex mutex_;
    std::vector<boost::intrusive_ptr<Owner>> pages_;
    IClient* client_ = nullptr;
};

TEST(CacheConcurrency, AViewReadsThroughACacheWhileTheWorkerInvalidatesAndReleases)
{
    const int size = 16;
    auto* paged = new PagedAccessor(size);
    Typed2dRoView<float> view(CacheFilter::Apply(std::unique_ptr<IBufferAccessor>(paged), 1 << 20, 1000, 1000));

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::thread worker([&] {
        for (int round = 0; !done.load(); ++round) {
            const int p = round % paged->pageCount();
            if (round % 3 == 0)
                paged->invalidate(p);
            else
                paged->release(p);
            rounds.store(round + 1);
        }
    });

    // Read for at least 300 passes, and on until the worker has gone round
    // the pages a few times: on a busy machine it may start late.
    int wrong = 0;
    const int minimumRounds = 4 * paged->pageCount();
    for (int pass = 0; pass < 300 || (rounds.load() < minimumRounds && pass < 1000000); ++pass) {
        for (int j = 0; j < size; ++j) {
            for (int i = 0; i < size; ++i) {
                const float v = view.get(i, j);
                // A buffer released while the view fetches it is asked for
                // again: every read gives the sample, never the null value.
                if (v != expected(i, j)) ++wrong;
            }
        }
    }
    done = true;
    worker.join();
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
    std::unique_ptr<IBufferAccessor> cache =
        CacheFilter::Apply(std::make_unique<PagedAccessor>(size), 64, 1000, 1000);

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
                proxies.push_back(ProxyFilter::MakeProxy(std::unique_ptr<IBufferAccessor>(prototype.createClone()),
                                                         controller));
            proxies.push_back(std::unique_ptr<IBufferAccessor>(proxies.front()->createClone()));
        }
    };
    std::thread first(makeAndDrop);
    std::thread second(makeAndDrop);
    for (int n = 0; n < 2000; ++n)
        controller->setTarget(std::unique_ptr<IBufferAccessor>(prototype.createClone()));
    done = true;
    first.join();
    second.join();

    // Every proxy detached itself: a target handed over now finds nobody.
    auto log = std::make_shared<Testing::CallLog>();
    controller->setTarget(std::make_unique<Testing::RecordingAccessor>(
        std::unique_ptr<IBufferAccessor>(prototype.createClone()), log));
    EXPECT_EQ(log->calls, std::vector<std::string>{"destroyed"});
}

}
}
