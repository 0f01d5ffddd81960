/*
 * Passes requests down to a target and the target's call-backs up to the client, and lets the
 * target be swapped in place. Both constructors attach the proxy to its controller once it holds a
 * target, and the destructor detaches it before the base class goes. setClient and getSize take
 * the controller's lock themselves, whereas setTarget relies on the controller already holding it.
 */
#include "zel/bulkview/filters/proxy_filter.h"

#include "zel/bulkview/filters/proxy_target_controller.h"

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <utility>

namespace Kova::Tirsel::Zel::BulkView::Filters {

std::unique_ptr<IBufferAccessor> ProxyFilter::MakeProxy(std::unique_ptr<IBufferAccessor> target,
                                                        boost::shared_ptr<ProxyTargetController> controller)
{
    if (!target) throw std::invalid_argument("[ProxyFilter::MakeProxy] Invalid argument: target is null.");
    // The constructor is private, which rules out std::make_unique here.
    return std::unique_ptr<IBufferAccessor>(new ProxyFilter(std::move(target), std::move(controller)));
}

ProxyFilter::ProxyFilter(std::unique_ptr<IBufferAccessor> target, boost::shared_ptr<ProxyTargetController> controller)
    : StatefulBufferAccessorFilter(std::move(target)),
      controller_(std::move(controller))
{
    if (controller_) controller_->attachFilter(*this);
}

ProxyFilter::ProxyFilter(const ProxyFilter& other)
    : StatefulBufferAccessorFilter(cloneTargetOf(other)),
      controller_(other.controller_)
{
    if (controller_) controller_->attachFilter(*this);
}

std::unique_ptr<IBufferAccessor> ProxyFilter::cloneTargetOf(const ProxyFilter& other)
{
    // cloneTarget holds the controller's lock while it copies. Without a controller the target is
    // never replaced, so the direct clone needs no lock.
    if (other.controller_) return other.controller_->cloneTarget(other);
    return std::unique_ptr<IBufferAccessor>(other.targetAccessor().createClone());
}

ProxyFilter::~ProxyFilter()
{
    // Detached first: a replacement running on another thread finishes before
    // the proxy goes.
    if (controller_) {
        controller_->detachFilter(*this);
        // This may drop the last reference and destroy the controller, so it has to follow
        // detachFilter, which uses the controller's mutex.
        controller_.reset();
    }
}

void ProxyFilter::setClient(IClient* client)
{
    if (!controller_) {
        StatefulBufferAccessorFilter::setClient(client);
        return;
    }
    LightweightMutex::Lock lock(controller_->mutex_);
    StatefulBufferAccessorFilter::setClient(client);
}

FixedVector<4, int> ProxyFilter::getSize() const
{
    if (!controller_) return targetAccessor().getSize();
    // The lock is re-entrant: a client told accessorUpdated inside a
    // replacement asks for the size on the replacing thread.
    LightweightMutex::Lock lock(controller_->mutex_);
    return targetAccessor().getSize();
}

void ProxyFilter::setHint(HintType type, const OpenEndedRange<4, int>& range, float weight)
{
    targetAccessor().setHint(type, range, weight);
}

void ProxyFilter::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, BufferHandle& handle)
{
    targetAccessor().getBuffer(index, access, handle);
}

IBufferAccessor* ProxyFilter::createClone() const
{
    return new ProxyFilter(*this);
}

void ProxyFilter::setTarget(std::unique_ptr<IBufferAccessor> newTarget)
{
    // Checked before the swap, so a refused call leaves both the target and its wiring untouched.
    if (!newTarget) throw Error("[ProxyFilter::setTarget] target is null");

    // The plain swap of the base: the old target is neither disposed nor
    // unwired yet, so it keeps its data while the chain above is told.
    std::unique_ptr<IBufferAccessor> old = BufferAccessorFilter::replaceTargetAccessor(std::move(newTarget));
    // Without a client the new target stays unwired until setClient is called. With one, the
    // target is wired to the proxy first, so a client that asks for data while it is being told
    // already reaches a connected target.
    if (IClient* c = clientPtr()) {
        BufferAccessorFilter::setClient(static_cast<IClient*>(this));
        raiseAccessorUpdated(*c);
    }
    old->dispose(false);
}

void ProxyFilter::accessorUpdated()
{
    raiseAccessorUpdated(client());
}

void ProxyFilter::bufferInvalidated(const BufferHandle::Owner* owner)
{
    raiseBufferInvalidated(client(), owner);
}

bool ProxyFilter::prepareBufferRelease(const void* buffer, int& value)
{
    return raisePrepareBufferRelease(client(), buffer, value);
}

void ProxyFilter::releaseBuffer(const void* buffer, boost::intrusive_ptr<BufferHandle::Owner> owner)
{
    raiseReleaseBuffer(client(), buffer, std::move(owner));
}

ProxyFilter::Error::Error(const std::string& text) : SimpleException(text) {}

ProxyFilter::Error::Error(const Error&) = default;
ProxyFilter::Error& ProxyFilter::Error::operator=(const Error&) = default;
ProxyFilter::Error::~Error() noexcept = default;

boost::shared_ptr<const ICloneableException> ProxyFilter::Error::clone() const
{
    return boost::make_shared<const Error>(*this);
}

void ProxyFilter::Error::throwClone() const
{
    // Throws the concrete type, so a copy held as ICloneableException can still be caught as
    // ProxyFilter::Error.
    throw Error(*this);
}

}
