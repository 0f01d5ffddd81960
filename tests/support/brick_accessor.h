#ifndef ZEL_TESTS_SUPPORT_BRICK_ACCESSOR_H
#define ZEL_TESTS_SUPPORT_BRICK_ACCESSOR_H

// A bottom accessor for tests and benchmarks that hands out small bricks, each
// a separate buffer with an owner of its own, the way accessors over paged or
// cached storage do. It counts its calls and raises the client call-backs on
// request, so that a test can drive every road of a sample read through it.

#include "support/raising_accessor.h"
#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"

#include <boost/intrusive_ptr.hpp>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

// Owner of one brick. With locking it counts how often a handle change took
// its lock.
class BrickOwner : public BulkView::BufferHandle::Owner
{
public:
    BrickOwner(const void* userData, bool locking) : Owner(userData)
    {
        if (locking) enableLocking();
    }

    void lock() override
    {
        mutex_.lock();
        ++locks_;
    }

    void unlock() override
    {
        ++unlocks_;
        mutex_.unlock();
    }

    int locks() const { return locks_; }
    int unlocks() const { return unlocks_; }
    int useCount() const { return getReferenceCount(); }

private:
    std::recursive_mutex mutex_;
    std::atomic<int> locks_{0};
    std::atomic<int> unlocks_{0};
};

template <class T>
class BrickAccessor : public RaisingAccessor
{
public:
    using Index = FixedVector<4, int>;

    // Samples of the given size (four axes) in bricks of the given size; the
    // samples start as 0. Owners lock when locking is true. Clones share the
    // samples and the owners.
    BrickAccessor(const Index& size, const Index& brick, bool locking = false)
        : state_(std::make_shared<State>(size, brick, locking, this))
    {
    }

    // A clone shares the samples and owners; it has no client and fresh
    // counts.
    BrickAccessor(const BrickAccessor& other) : RaisingAccessor(other), state_(other.state_) {}

    Index getSize() const override { return state_->size; }

    void setClient(IClient* client) override { client_ = client; }

    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override
    {
        hints.push_back(Hint{type, range, weight});
    }

    void getBuffer(Index index, ZelEnums::Access access, BulkView::BufferHandle& handle) override
    {
        ++getBufferCalls;
        lastIndex = index;
        lastAccess = access;
        BulkView::BufferHandle::ArrayInfo info;
        int b = 0;
        int stride = 1;
        for (int d = 3; d >= 0; --d) {
            const int brick = index[d] / state_->brick[d];
            b = b * state_->bricksPerAxis[d] + brick;
            info.begin[d] = brick * state_->brick[d];
            info.end[d] = std::min(info.begin[d] + state_->brick[d], state_->size[d]);
        }
        for (int d = 0; d < 4; ++d) {
            info.strides[d] = stride;
            stride *= state_->brick[d];
        }
        info.bufferOffset = 0;
        handle.setOwner(state_->owners[b].get());
        handle.update(state_->bricks[b].data(), info,
                      access == ZelEnums::ACCESS_READ && !grantReadWrite ? ZelEnums::ACCESS_READ
                                                                         : ZelEnums::ACCESS_READ_WRITE);
    }

    IBufferAccessor* createClone() const override { return new BrickAccessor(*this); }

    void dispose(bool) override { ++disposeCalls; }

    // The sample at index, in its brick's storage.
    T& at(const Index& index)
    {
        const int b = state_->brickOf(index);
        int offset = 0;
        int stride = 1;
        for (int d = 0; d < 4; ++d) {
            offset += (index[d] % state_->brick[d]) * stride;
            stride *= state_->brick[d];
        }
        return state_->bricks[b][offset];
    }

    T& at(int i, int j, int k = 0, int l = 0) { return at(index4(i, j, k, l)); }

    // Every sample set to f(index).
    template <class F>
    void fill(F f)
    {
        Index x;
        for (x[3] = 0; x[3] < state_->size[3]; ++x[3])
            for (x[2] = 0; x[2] < state_->size[2]; ++x[2])
                for (x[1] = 0; x[1] < state_->size[1]; ++x[1])
                    for (x[0] = 0; x[0] < state_->size[0]; ++x[0]) at(x) = f(x);
    }

    BrickOwner* ownerOf(const Index& index) const { return state_->owners[state_->brickOf(index)].get(); }
    BrickOwner* ownerOf(int i, int j, int k = 0, int l = 0) const { return ownerOf(index4(i, j, k, l)); }
    T* bufferOf(const Index& index) const { return state_->bricks[state_->brickOf(index)].data(); }
    T* bufferOf(int i, int j, int k = 0, int l = 0) const { return bufferOf(index4(i, j, k, l)); }

    struct Hint
    {
        HintType type;
        OpenEndedRange<4, int> range;
        float weight;
    };

    // Grant read-write also to read requests.
    bool grantReadWrite = false;

    int getBufferCalls = 0;
    Index lastIndex = Index(0);
    ZelEnums::Access lastAccess = ZelEnums::ACCESS_NONE;
    int disposeCalls = 0;
    std::vector<Hint> hints;

    static Index index4(int i, int j, int k = 0, int l = 0)
    {
        Index x;
        x[0] = i;
        x[1] = j;
        x[2] = k;
        x[3] = l;
        return x;
    }

private:
    struct State
    {
        State(const Index& size_, const Index& brick_, bool locking, const void* userData) : size(size_), brick(brick_)
        {
            int count = 1;
            int samples = 1;
            for (int d = 0; d < 4; ++d) {
                bricksPerAxis[d] = (size[d] + brick[d] - 1) / brick[d];
                count *= bricksPerAxis[d];
                samples *= brick[d];
            }
            bricks.assign(count, std::vector<T>(samples, T()));
            for (int b = 0; b < count; ++b) owners.emplace_back(new BrickOwner(userData, locking));
        }

        int brickOf(const Index& index) const
        {
            int b = 0;
            for (int d = 3; d >= 0; --d) b = b * bricksPerAxis[d] + index[d] / brick[d];
            return b;
        }

        Index size;
        Index brick;
        Index bricksPerAxis;
        std::vector<std::vector<T>> bricks;
        std::vector<boost::intrusive_ptr<BrickOwner>> owners;
    };

    std::shared_ptr<State> state_;
};

}

#endif
