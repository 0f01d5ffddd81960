#ifndef ZEL_BULKVIEW_VIEW_BASE_H
#define ZEL_BULKVIEW_VIEW_BASE_H

#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/export.h"

#include <memory>
#include <typeinfo>

namespace Kova::Tirsel::Zel::BulkView {

// Owns the top accessor of a chain and is registered as its client. Deleting
// or disposing the view deletes the chain.
class ZEL_API ViewBase : protected IBufferAccessor::IClient
{
public:
    // The view has no accessor (uninitialized or disposed).
    bool isNull() const { return accessor_ == nullptr; }

    virtual bool isWritable() const = 0;
    virtual const std::type_info& valueType() const = 0;

    // Takes ownership of a (the accessor held before is deleted) and
    // registers the view as its client. A null a throws
    // std::invalid_argument.
    virtual void init(std::unique_ptr<IBufferAccessor> a);
    // Deletes the accessor.
    virtual void dispose();

protected:
    ViewBase();
    ~ViewBase() override;
    ViewBase(const ViewBase&) = delete;
    // Holds a clone of the other view's chain (none when it has none).
    ViewBase& operator=(const ViewBase& other);

    // The accessor; throws ViewException for a view without one.
    IBufferAccessor& accessor() const;
    IBufferAccessor* accessorPtr() const { return accessor_.get(); }

    // Hands the chain out undeleted; the view is uninitialized afterwards.
    std::unique_ptr<IBufferAccessor> releaseAccessor() override;

private:
    std::unique_ptr<IBufferAccessor> accessor_;
};

}

#endif
