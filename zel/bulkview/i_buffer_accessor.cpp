/*
 * Passes each call-back on to the client's protected members, which accessor subclasses cannot
 * call themselves because friendship with IBufferAccessor is not inherited.
 */
#include "zel/bulkview/i_buffer_accessor.h"

namespace Kova::Tirsel::Zel::BulkView {

IBufferAccessor::~IBufferAccessor() = default;

IBufferAccessor::IClient::~IClient() = default;

void IBufferAccessor::raiseAccessorUpdated(IClient& client)
{
    client.accessorUpdated();
}

void IBufferAccessor::raiseBufferInvalidated(IClient& client, const BufferHandle::Owner* owner)
{
    client.bufferInvalidated(owner);
}

bool IBufferAccessor::raisePrepareBufferRelease(IClient& client, const void* buffer, int& value)
{
    return client.prepareBufferRelease(buffer, value);
}

void IBufferAccessor::raiseReleaseBuffer(IClient& client, const void* buffer,
                                         boost::intrusive_ptr<BufferHandle::Owner> owner)
{
    // Moving hands this function's own reference to the client, with no extra count up and down.
    client.releaseBuffer(buffer, std::move(owner));
}

std::unique_ptr<IBufferAccessor> IBufferAccessor::raiseReleaseAccessor(IClient& client)
{
    // The result can be null: ControllerAdapter, for one, has no chain left to return after close.
    return client.releaseAccessor();
}

}
