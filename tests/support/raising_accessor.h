#ifndef ZEL_TESTS_SUPPORT_RAISING_ACCESSOR_H
#define ZEL_TESTS_SUPPORT_RAISING_ACCESSOR_H

// Base of the tests' accessors: keeps the client that registered last and
// raises the call-backs on it, as an accessor that moves or frees buffers
// does.

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace Kova::Tirsel::Zel::Testing {

class RaisingAccessor : public BulkView::IBufferAccessor
{
public:
    RaisingAccessor() = default;
    // A copy starts without a client, as a clone of an accessor does.
    RaisingAccessor(const RaisingAccessor& other) : IBufferAccessor(other) {}
    RaisingAccessor& operator=(const RaisingAccessor&) = delete;

    IClient* client() const { return client_; }

    void raiseAccessorUpdated() { IBufferAccessor::raiseAccessorUpdated(*client_); }
    void raiseBufferInvalidated(const BulkView::BufferHandle::Owner* owner)
    {
        IBufferAccessor::raiseBufferInvalidated(*client_, owner);
    }
    bool raisePrepareBufferRelease(const void* buffer, int& value)
    {
        return IBufferAccessor::raisePrepareBufferRelease(*client_, buffer, value);
    }
    void raiseReleaseBuffer(const void* buffer, BulkView::BufferHandle::Owner* owner)
    {
        IBufferAccessor::raiseReleaseBuffer(*client_, buffer,
                                            boost::intrusive_ptr<BulkView::BufferHandle::Owner>(owner));
    }
    std::unique_ptr<IBufferAccessor> raiseReleaseAccessor() { return IBufferAccessor::raiseReleaseAccessor(*client_); }

protected:
    IClient* client_ = nullptr;
};

}

#endif
