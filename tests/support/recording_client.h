#ifndef ZEL_TESTS_SUPPORT_RECORDING_CLIENT_H
#define ZEL_TESTS_SUPPORT_RECORDING_CLIENT_H

// The tests' client: it sits at the top of an accessor chain in place of a
// view, logs each call-back it receives with its arguments and can run a hook
// inside each of them, so that a test can act (read through the chain, say)
// at the moment the client is told.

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
    // The names of the call-backs, in the order they came.
    std::vector<std::string> calls;
    // Run inside every call-back, after it is logged.
    std::function<void()> hook;
    // What prepareBufferRelease answers, and the value it raises the int to.
    bool holds = false;
    int raiseTo = 0;
    // What releaseAccessor hands out.
    std::unique_ptr<BulkView::IBufferAccessor> released;

    // The arguments of every call-back, and the last ones that had them.
    int updates = 0;
    int accessorReleases = 0;
    std::vector<const BulkView::BufferHandle::Owner*> invalidatedOwners;
    std::vector<const void*> preparedBuffers;
    std::vector<const void*> releasedBuffers;
    std::vector<BulkView::BufferHandle::Owner*> releasedOwners;
    const BulkView::BufferHandle::Owner* lastOwner = nullptr;
    const void* lastBuffer = nullptr;

    IClient* asClient() { return this; }

protected:
    void accessorUpdated() override
    {
        ++updates;
        note("accessorUpdated");
    }

    void bufferInvalidated(const BulkView::BufferHandle::Owner* owner) override
    {
        invalidatedOwners.push_back(owner);
        lastOwner = owner;
        note("bufferInvalidated");
    }

    bool prepareBufferRelease(const void* buffer, int& value) override
    {
        preparedBuffers.push_back(buffer);
        lastBuffer = buffer;
        if (value < raiseTo) value = raiseTo;
        note("prepareBufferRelease");
        return holds;
    }

    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BulkView::BufferHandle::Owner> owner) override
    {
        releasedBuffers.push_back(buffer);
        releasedOwners.push_back(owner.get());
        lastBuffer = buffer;
        lastOwner = owner.get();
        note("releaseBuffer");
    }

    std::unique_ptr<BulkView::IBufferAccessor> releaseAccessor() override
    {
        ++accessorReleases;
        note("releaseAccessor");
        return std::move(released);
    }

private:
    void note(const char* call)
    {
        calls.push_back(call);
        if (hook) hook();
    }
};

}

#endif
