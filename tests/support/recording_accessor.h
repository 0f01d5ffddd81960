#ifndef ZEL_TESTS_SUPPORT_RECORDING_ACCESSOR_H
#define ZEL_TESTS_SUPPORT_RECORDING_ACCESSOR_H

// An accessor for tests that stands in front of another one, forwards every
// call to it and writes each call into a log that outlives it (the test keeps
// the log after handing the accessor to a view or filter). It raises the
// client call-backs on request. With ownEachBuffer it puts a fresh owner of
// its own on every handle it fills and logs when that owner goes, so that a
// test sees whether a handle let go of its buffer before the chain was
// deleted (an owner may write back into the chain when it goes).

#include "support/raising_accessor.h"
#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

struct CallLog
{
    std::vector<std::string> calls;

    // Number of logged calls that start with prefix.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    // Position of the first call that starts with prefix, or -1.
    int find(const std::string& prefix) const
    {
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
        }
        return -1;
    }
};

inline std::string toText(const FixedVector<4, int>& v)
{
    std::ostringstream s;
    s << "(" << v[0] << "," << v[1] << "," << v[2] << "," << v[3] << ")";
    return s.str();
}

inline std::string toText(const OpenEndedRange<4, int>& r)
{
    return toText(r.begin) + "-" + toText(r.end);
}

// An owner that logs "owner released" when the last handle lets go of it.
class LoggingOwner : public BulkView::BufferHandle::Owner
{
public:
    explicit LoggingOwner(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
    ~LoggingOwner() override { log_->calls.push_back("owner released"); }

    void lock() override {}
    void unlock() override {}

private:
    std::shared_ptr<CallLog> log_;
};

class RecordingAccessor : public RaisingAccessor
{
public:
    RecordingAccessor(std::unique_ptr<IBufferAccessor> target, std::shared_ptr<CallLog> log, bool ownEachBuffer = false)
        : target_(std::move(target)),
          log_(std::move(log)),
          ownEachBuffer_(ownEachBuffer)
    {
    }

    ~RecordingAccessor() override { log_->calls.push_back("destroyed"); }

    FixedVector<4, int> getSize() const override
    {
        log_->calls.push_back("getSize");
        return target_->getSize();
    }

    void setClient(IClient* client) override
    {
        log_->calls.push_back(client != nullptr ? "setClient" : "setClient null");
        client_ = client;
    }

    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override
    {
        std::ostringstream s;
        s << "setHint " << type << " " << toText(range) << " " << weight;
        log_->calls.push_back(s.str());
        target_->setHint(type, range, weight);
    }

    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BulkView::BufferHandle& handle) override
    {
        std::ostringstream s;
        s << "getBuffer " << toText(index) << " " << access;
        log_->calls.push_back(s.str());
        target_->getBuffer(index, access, handle);
        if (ownEachBuffer_) handle.setOwner(new LoggingOwner(log_));
    }

    IBufferAccessor* createClone() const override
    {
        log_->calls.push_back("createClone");
        return new RecordingAccessor(std::unique_ptr<IBufferAccessor>(target_->createClone()), log_, ownEachBuffer_);
    }

    void dispose(bool flag) override
    {
        log_->calls.push_back(flag ? "dispose 1" : "dispose 0");
        target_->dispose(flag);
    }

    IBufferAccessor& target() const { return *target_; }

private:
    std::unique_ptr<IBufferAccessor> target_;
    std::shared_ptr<CallLog> log_;
    bool ownEachBuffer_;
};

}

#endif
