#ifndef ZEL_BULKVIEW_BUFFER_ACCESSOR_FILTER_H
#define ZEL_BULKVIEW_BUFFER_ACCESSOR_FILTER_H

#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/export.h"

#include <memory>

namespace Kova::Tirsel::Zel::BulkView {

// Base of every filter: an accessor that stands in front of another accessor,
// its target, and owns it.
//
// Client registration and disposal go straight through to the target, so a
// filter built only on this base is invisible to call-backs: the target calls
// the client above the filter directly. That is sound because call-backs carry
// buffer pointers and owners, never coordinates.
//
// Copies own a clone of the target and have no client registered with it.
class ZEL_API BufferAccessorFilter : public IBufferAccessor
{
public:
    // Deletes the target.
    ~BufferAccessorFilter() override;

    // Registers the client with the target, when there is one.
    void setClient(IClient* client) override;

    // Passes the flag to the target, when there is one.
    void dispose(bool flag) override;

protected:
    // Takes ownership of the target; no client is registered with it.
    explicit BufferAccessorFilter(std::unique_ptr<IBufferAccessor> target);

    // A clone of the other's target (or none when it has none).
    BufferAccessorFilter(const BufferAccessorFilter& other);

    // Holds a clone of the other's target. When cloning throws, the filter
    // keeps its present target.
    BufferAccessorFilter& operator=(const BufferAccessorFilter& other);

    // Deletes the target; the filter has none afterwards.
    void dispose();

    // The target; the filter must have one.
    IBufferAccessor& targetAccessor() { return *target_; }
    const IBufferAccessor& targetAccessor() const { return *target_; }

    // Hands the target to the caller; the filter has none afterwards. The
    // target keeps whatever client it had.
    virtual std::unique_ptr<IBufferAccessor> releaseTargetAccessor();

    // Holds the new target and hands the previous one to the caller, without
    // disposing the one or registering a client with the other.
    virtual std::unique_ptr<IBufferAccessor> replaceTargetAccessor(std::unique_ptr<IBufferAccessor> target);

private:
    std::unique_ptr<IBufferAccessor> target_;
};

}

#endif
