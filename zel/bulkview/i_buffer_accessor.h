#ifndef ZEL_BULKVIEW_I_BUFFER_ACCESSOR_H
#define ZEL_BULKVIEW_I_BUFFER_ACCESSOR_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/export.h"
#include "zel/foundation/geometry/fixed_vector.h"
#include "zel/foundation/geometry/open_ended_range.h"
#include "zel/foundation/zel_enums.h"

#include <boost/intrusive_ptr.hpp>

#include <memory>

namespace Kova::Tirsel::Zel::BulkView {

// Anything that hands out buffers of samples: the in-memory accessor, the
// filters and host implementations. Index boxes are four-dimensional; data
// with fewer axes uses the leading axes and reports size 1 on the others.
class ZEL_API IBufferAccessor
{
public:
    class IClient;

    // Advisory requests passed down the chain by setHint.
    enum HintType
    {
        HINT_PREFETCH = 0,        // the box is about to be read
        HINT_CANCEL_PREFETCH = 1, // empty box: forget earlier prefetch hints
        HINT_CACHE = 3            // keep [0, size) cached; an empty box ends that
    };

    // Deleting an accessor deletes everything it owns (a filter its target).
    virtual ~IBufferAccessor();

    // Samples per axis: the index space is [0, size) on each axis.
    virtual FixedVector<4, int> getSize() const = 0;
    // Registers the one client that receives the call-backs; null unregisters.
    virtual void setClient(IClient* client) = 0;
    // Advisory; may be ignored.
    virtual void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) = 0;
    // Leaves the handle describing a buffer whose box contains index (or a
    // null buffer, which reads as a box without data), granting at least the
    // access asked for. index lies in [0, getSize()).
    virtual void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) = 0;
    // An independent copy owned by the caller (filters clone their target).
    virtual IBufferAccessor* createClone() const = 0;
    // Releases the data the accessor holds; filters pass it to their target.
    virtual void dispose(bool flag) = 0;

protected:
    IBufferAccessor() = default;
    IBufferAccessor(const IBufferAccessor&) = default;
    IBufferAccessor& operator=(const IBufferAccessor&) = default;

    // The client call-backs are protected: accessors (and the filters that
    // forward them) raise them on their client through these.
    static void raiseAccessorUpdated(IClient& client);
    static void raiseBufferInvalidated(IClient& client, const BufferHandle::Owner* owner);
    static bool raisePrepareBufferRelease(IClient& client, const void* buffer, int& value);
    static void raiseReleaseBuffer(IClient& client, const void* buffer,
                                   boost::intrusive_ptr<BufferHandle::Owner> owner);
    static std::unique_ptr<IBufferAccessor> raiseReleaseAccessor(IClient& client);
};

// The call-back interface through which an accessor tells its single user
// that buffers changed, went stale or are about to go away. Only accessors
// call it.
class ZEL_API IBufferAccessor::IClient
{
public:
    virtual ~IClient();

protected:
    IClient() = default;
    IClient(const IClient&) = default;
    IClient& operator=(const IClient&) = default;

    friend class IBufferAccessor;

    // The size or the data of the accessor changed; every handle is stale.
    virtual void accessorUpdated() = 0;
    // Every buffer owned by owner is stale.
    virtual void bufferInvalidated(const BufferHandle::Owner* owner) = 0;
    // The accessor wants to release buffer: answers whether the client holds
    // it, and may raise value.
    virtual bool prepareBufferRelease(const void* buffer, int& value) = 0;
    // buffer is being released now; the client must stop using it.
    virtual void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) = 0;
    // The accessor asks for the chain the client owns back.
    virtual std::unique_ptr<IBufferAccessor> releaseAccessor() = 0;
};

}

#endif
