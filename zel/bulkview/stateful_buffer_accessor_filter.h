#ifndef ZEL_BULKVIEW_STATEFUL_BUFFER_ACCESSOR_FILTER_H
#define ZEL_BULKVIEW_STATEFUL_BUFFER_ACCESSOR_FILTER_H

#include "zel/bulkview/buffer_accessor_filter.h"
#include "zel/export.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView {

// Base of the filters that keep state about the buffers they hand out: the
// filter is the client of its own target and keeps a client of its own, so it
// sees every call-back first and decides what to pass up.
//
// The filter is registered with its target exactly while it has a client of
// its own. It forwards releaseAccessor to its client; the other call-backs are
// the derived filter's.
class ZEL_API StatefulBufferAccessorFilter : public BufferAccessorFilter, protected IBufferAccessor::IClient
{
public:
    // The name is inherited twice (as a base and as a nested class); both
    // are the one interface.
    using IClient = IBufferAccessor::IClient;

    // Remembers the client, then registers this filter with the target when
    // the client is not null, or unregisters it when it is.
    void setClient(IClient* client) override;

    // Passes the flag to the target, then forgets the client.
    void dispose(bool flag) override;

protected:
    // Takes ownership of the target, without registering with it yet.
    explicit StatefulBufferAccessorFilter(std::unique_ptr<IBufferAccessor> target);

    // A clone of the other's target; no client, no registration.
    StatefulBufferAccessorFilter(const StatefulBufferAccessorFilter& other);

    // Copying a client pointer would wire the copy behind its owner's back.
    StatefulBufferAccessorFilter& operator=(const StatefulBufferAccessorFilter&) = delete;

    ~StatefulBufferAccessorFilter() override;

    // Deletes the target and forgets the client.
    void dispose();

    // The client; the filter must have one.
    IClient& client() const { return *client_; }
    IClient* clientPtr() const { return client_; }

    // The released target stays registered with this filter: whoever takes it
    // registers a client of their own before this filter goes away.
    std::unique_ptr<IBufferAccessor> releaseTargetAccessor() override;

    // Disposes the present target (flag false), holds the new one and, when
    // this filter has a client, registers with it. Returns the old target.
    std::unique_ptr<IBufferAccessor> replaceTargetAccessor(std::unique_ptr<IBufferAccessor> target) override;

    // Asks the filter's client for the chain it owns.
    std::unique_ptr<IBufferAccessor> releaseAccessor() override;

private:
    IClient* client_;
};

}

#endif
