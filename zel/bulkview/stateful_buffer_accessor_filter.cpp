/*
 * Sits between a target accessor and a client, taking the client role towards the target so that
 * call-backs pass through it. Setting a client also registers the filter with the target, and
 * clearing it unregisters. Replacing the target carries the client over to the new one.
 */
#include "zel/bulkview/stateful_buffer_accessor_filter.h"

#include <utility>

namespace Kova::Tirsel::Zel::BulkView {

StatefulBufferAccessorFilter::StatefulBufferAccessorFilter(std::unique_ptr<IBufferAccessor> target)
    : BufferAccessorFilter(std::move(target)),
      client_(nullptr)
{
}

StatefulBufferAccessorFilter::StatefulBufferAccessorFilter(const StatefulBufferAccessorFilter& other)
    : BufferAccessorFilter(other),
      IClient(),
      client_(nullptr)
{
}

StatefulBufferAccessorFilter::~StatefulBufferAccessorFilter() = default;

void StatefulBufferAccessorFilter::setClient(IClient* client)
{
    // Stored before the registration, so a call-back raised while registering already finds its
    // client.
    client_ = client;
    BufferAccessorFilter::setClient(client != nullptr ? static_cast<IClient*>(this) : nullptr);
}

void StatefulBufferAccessorFilter::dispose(bool flag)
{
    BufferAccessorFilter::dispose(flag);
    client_ = nullptr;
}

void StatefulBufferAccessorFilter::dispose()
{
    BufferAccessorFilter::dispose();
    client_ = nullptr;
}

std::unique_ptr<IBufferAccessor> StatefulBufferAccessorFilter::releaseTargetAccessor()
{
    return BufferAccessorFilter::releaseTargetAccessor();
}

std::unique_ptr<IBufferAccessor>
StatefulBufferAccessorFilter::replaceTargetAccessor(std::unique_ptr<IBufferAccessor> target)
{
    // Without a target the base passes nothing on.
    BufferAccessorFilter::dispose(false);
    // The call above is the base's dispose, not the override, so client_ survives it. The test
    // must precede the move, which leaves target null.
    const bool wire = client_ != nullptr && target != nullptr;
    std::unique_ptr<IBufferAccessor> previous = BufferAccessorFilter::replaceTargetAccessor(std::move(target));
    if (wire) BufferAccessorFilter::setClient(this);
    return previous;
}

std::unique_ptr<IBufferAccessor> StatefulBufferAccessorFilter::releaseAccessor()
{
    return raiseReleaseAccessor(*client_);
}

}
