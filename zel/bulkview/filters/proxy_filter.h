#ifndef ZEL_BULKVIEW_FILTERS_PROXY_FILTER_H
#define ZEL_BULKVIEW_FILTERS_PROXY_FILTER_H

#include "zel/bulkview/buffer_handle.h"
#include "zel/bulkview/i_buffer_accessor.h"
#include "zel/bulkview/stateful_buffer_accessor_filter.h"
#include "zel/export.h"
#include "zel/foundation/exceptions/simple_exception.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>
#include <string>

namespace Kova::Tirsel::Zel::BulkView::Filters {

// A pass-through filter whose target can be exchanged while a view or another
// filter sits on top of it. The target is replaced only through a
// ProxyTargetController, shared between the host and the proxies attached to
// it: the host hands the controller a new target, and the proxy swaps it in
// and tells its client that the accessor below has changed. Everything else
// is forwarding.
//
// Requests through the proxy take no lock and must not overlap a target
// replacement. Its first calls, which wire it up under a view (setClient and
// getSize), take the controller's lock, so a proxy may be made and wired on
// one thread while the controller replaces targets on another.
class ZEL_API ProxyFilter : public StatefulBufferAccessorFilter
{
public:
    class ProxyTargetController;
    class Error;

    // A proxy owning target. When controller is not empty the proxy attaches
    // itself to it, and the controller can replace the target later; with an
    // empty controller it never can.
    static std::unique_ptr<IBufferAccessor> MakeProxy(std::unique_ptr<IBufferAccessor> target,
                                                      boost::shared_ptr<ProxyTargetController> controller);

    // Detaches from the controller and lets go of it, then destroys the
    // target.
    ~ProxyFilter() override;

    // Under the controller's lock, like getSize: a replacement swaps the
    // target and tells the client.
    void setClient(IClient* client) override;
    FixedVector<4, int> getSize() const override;
    void setHint(HintType type, const OpenEndedRange<4, int>& range, float weight) override;
    void getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle) override;
    // A proxy over a clone of the target, attached to the same controller.
    IBufferAccessor* createClone() const override;

protected:
    // Call-backs of the target, passed to the client unchanged.
    void accessorUpdated() override;
    void bufferInvalidated(const BufferHandle::Owner* owner) override;
    bool prepareBufferRelease(const void* buffer, int& value) override;
    void releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner) override;

private:
    friend class ProxyTargetController;

    ProxyFilter(std::unique_ptr<IBufferAccessor> target, boost::shared_ptr<ProxyTargetController> controller);
    // A proxy over a clone of the other's target, attached to the same
    // controller. The target is cloned under the controller's lock, so a
    // proxy may be copied on one thread while the controller replaces the
    // target on another.
    ProxyFilter(const ProxyFilter& other);
    static std::unique_ptr<IBufferAccessor> cloneTargetOf(const ProxyFilter& other);
    ProxyFilter& operator=(const ProxyFilter&) = delete;

    // Puts newTarget in place. The client is told accessorUpdated while the
    // old target still exists and holds its data, so nothing above can be
    // left pointing into released data when it is told; only then is the old
    // target disposed of and destroyed. An empty newTarget throws Error and
    // leaves the target as it was. (A proxy always has a target: it is made
    // with one and only ever swaps it for another.)
    void setTarget(std::unique_ptr<IBufferAccessor> newTarget);

    boost::shared_ptr<ProxyTargetController> controller_;
};

// Raised by a target replacement that hands a proxy no target.
class ZEL_API ProxyFilter::Error : public Exceptions::SimpleException
{
public:
    // text becomes the message unchanged.
    explicit Error(const std::string& text);
    Error(const Error&);
    Error& operator=(const Error&);
    ~Error() noexcept override;

    boost::shared_ptr<const ICloneableException> clone() const override;
    [[noreturn]] void throwClone() const override;
};

}

#endif
