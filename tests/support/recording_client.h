#ifndef ZEL_TESTS_SUPPORT_RECORDING_CLIENT_H
#define ZEL_TESTS_SUPPORT_RECORDING_CLIENT_H

// A client for tests that sits at the top of an accessor chain in place of a
// view: it logs each call-back it receives and can run a hook inside each of
// them, so that a test can act (read through the chain, say) at the moment
// the client is told.

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"

#include <boost/intrusive_ptr.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kova::Tirsel::Zel::Testing {

class RecordingClient : public BulkView::IBufferAccessor::IClient
{
public:
    std::vector<std::string> calls;
    // Run inside every call-back, after it is logged.
    std::function<void()> hook;
    // What prepareBufferRelease answers, and the value it raises the int to.
    bool holds = false;
    int raiseTo = 0;
    // The arguments of the last call-back that had them.
    const BulkView::BufferHandle::Owner* lastOwner = nullptr;
    const void* lastBuffer = nullptr;

protected:
    void accessorUpdated() override { note("accessorUpdated"); }

    void bufferInvalidated(const BulkView::BufferHandle::Owner* owner) override
    {
        lastOwner = owner;
        note("bufferInvalidated");
    }

    bool prepareBufferRelease(const void* buffer, int& value) override
    {
        lastBuffer = buffer;
        if (value < raiseTo)
            value = raiseTo;
        note("prepareBufferRelease");
        return holds;
    }

    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BulkView::BufferHandle::Owner> owner) override
    {
        lastBuffer = buffer;
        lastOwner = owner.get();
        note("releaseBuffer");
    }

    std::unique_ptr<BulkView::IBufferAccessor> releaseAccessor() override
    {
        note("releaseAccessor");
        return nullptr;
    }

private:
    void note(const char* call)
    {
        calls.push_back(call);
        if (hook)
            hook();
    }
};

}

#endif
