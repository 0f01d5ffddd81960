#ifndef ZEL_TESTS_SUPPORT_PAGED_ACCESSOR_H
#define ZEL_TESTS_SUPPORT_PAGED_ACCESSOR_H

// A host accessor that pages its samples in and out the way a hostile host
// may: samples i + 100 j over size x size, in pages of 4 x 4 built on
// request, which a worker thread may page out at any time. Paging out takes a
// page out of the table (a later request builds a fresh one), tells the
// client through prepareBufferRelease and releaseBuffer, and keeps the page,
// so that a test can check afterwards who still holds it; invalidating tells
// the client through bufferInvalidated. Each page is the locking owner of its
// samples, and its samples stay valid while a handle holds it.

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

template <class T>
class PagedAccessor : public BulkView::IBufferAccessor
{
public:
    using Index = FixedVector<4, int>;
    static constexpr int Page = 4;

    class Owner : public BulkView::BufferHandle::Owner
    {
    public:
        Owner() { enableLocking(); }
        void lock() override { mutex_.lock(); }
        void unlock() override { mutex_.unlock(); }
        int useCount() const { return getReferenceCount(); }
        std::vector<T> samples;

    private:
        std::recursive_mutex mutex_;
    };

    static T sample(int i, int j) { return static_cast<T>(i + 100 * j); }

    // size must be a multiple of Page.
    explicit PagedAccessor(int size) : size_(size), pages_(static_cast<std::size_t>((size / Page) * (size / Page))) {}

    Index getSize() const override
    {
        Index s(1);
        s[0] = s[1] = size_;
        return s;
    }

    // Set on the reader's thread before the worker starts.
    void setClient(IClient* client) override { client_.store(client); }
    void setHint(HintType, const OpenEndedRange<4, int>&, float) override {}
    IBufferAccessor* createClone() const override { return new PagedAccessor(size_); }
    void dispose(bool) override {}

    void getBuffer(Index index, ZelEnums::Access access, BulkView::BufferHandle& handle) override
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
                    for (int i = 0; i < Page; ++i) slot->samples.push_back(sample(pi * Page + i, pj * Page + j));
            }
            page = slot;
        }
        BulkView::BufferHandle::ArrayInfo info;
        info.begin = Index(0);
        info.end = Index(1);
        info.strides = Index(0);
        info.begin[0] = pi * Page;
        info.begin[1] = pj * Page;
        info.end[0] = pi * Page + Page;
        info.end[1] = pj * Page + Page;
        info.strides[0] = 1;
        info.strides[1] = Page;
        info.bufferOffset = 0;
        handle.setOwner(page.get());
        handle.update(page->samples.data(), info,
                      access == ZelEnums::ACCESS_READ ? ZelEnums::ACCESS_READ : ZelEnums::ACCESS_READ_WRITE);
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
        raisePrepareBufferRelease(*client_.load(), page->samples.data(), value);
        raiseReleaseBuffer(*client_.load(), page->samples.data(), page);
        released.push_back(page);
        releases_.fetch_add(1);
    }

    // Worker side: declare page p stale (it stays in the table).
    void invalidate(int p)
    {
        boost::intrusive_ptr<Owner> page;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            page = pages_[static_cast<std::size_t>(p)];
        }
        if (page) raiseBufferInvalidated(*client_.load(), page.get());
    }

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // How many pages the worker has paged out so far; safe from any thread.
    int releases() const { return releases_.load(); }

    // The pages the worker released (touched by the worker only).
    std::vector<boost::intrusive_ptr<Owner>> released;

private:
    int size_;
    std::mutex mutex_;
    std::vector<boost::intrusive_ptr<Owner>> pages_;
    std::atomic<IClient*> client_{nullptr};
    std::atomic<int> releases_{0};
};

// The worker of a paged accessor: on a thread of its own it goes round the
// pages until it is stopped, invalidating one page in three and paging out
// the others.
template <class T>
class PagingWorker
{
public:
    explicit PagingWorker(PagedAccessor<T>& accessor)
        : accessor_(accessor),
          thread_([this] {
              for (int round = 0; !done_.load(); ++round) {
                  const int p = round % accessor_.pageCount();
                  if (round % 3 == 0)
                      accessor_.invalidate(p);
                  else
                      accessor_.release(p);
              }
          })
    {
    }

    ~PagingWorker() { stop(); }

    PagingWorker(const PagingWorker&) = delete;
    PagingWorker& operator=(const PagingWorker&) = delete;

    // Whether a reader that has made pass passes goes on: for at least
    // minimumPasses, and on until the worker has paged out pages the reader
    // fetched a few times over (on a busy machine it may start late, or run
    // only while the reader's pages are not in yet).
    bool keepReading(int pass, int minimumPasses) const
    {
        return pass < minimumPasses || (accessor_.releases() < 4 * accessor_.pageCount() && pass < 1000000);
    }
    void stop()
    {
        done_.store(true);
        if (thread_.joinable()) thread_.join();
    }

private:
    PagedAccessor<T>& accessor_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}

#endif
