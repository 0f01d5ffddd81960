/*
 * Calls that reach the probe become entries in the shared log, and the raise methods read the
 * client back from that same log. A non-null client must therefore have been registered through
 * setClient before any of them runs, since each dereferences it.
 */
#include "support/probe_accessor.h"

#include <utility>

namespace Kova::Tirsel::Zel::Testing {

using Kova::Tirsel::Zel::FixedVector;
using Kova::Tirsel::Zel::OpenEndedRange;
using Kova::Tirsel::Zel::ZelEnums;

ProbeAccessor::ProbeAccessor(std::shared_ptr<ProbeLog> log, FixedVector<4, int> size)
    : log_(std::move(log)),
      size_(size)
{
}

ProbeAccessor::~ProbeAccessor()
{
    log_->destroyed = true;
}

FixedVector<4, int> ProbeAccessor::getSize() const
{
    // Counting works in a const method because the counter sits behind the shared pointer.
    ++log_->sizeCalls;
    return size_;
}

void ProbeAccessor::setClient(IClient* client)
{
    log_->client = client;
}

void ProbeAccessor::setHint(HintType type, const OpenEndedRange<4, int>& range, float weight)
{
    log_->hints.push_back({type, range, weight});
}

void ProbeAccessor::getBuffer(FixedVector<4, int> index, ZelEnums::Access access, ZB::BufferHandle& handle)
{
    // The index is only logged; the box handed out is the same for every request.
    log_->requests.push_back(index);
    ZB::BufferHandle::ArrayInfo info;
    info.begin = FixedVector<4, int>(0);
    info.end = size_;
    // Running product of the sizes: size (4,3,2,1) gives strides 1, 4, 12, 24.
    int stride = 1;
    for (int d = 0; d < 4; ++d) {
        info.strides[d] = stride;
        stride *= size_[d];
    }
    info.bufferOffset = 0;
    handle.update(nullptr, info, access);
}

ZB::IBufferAccessor* ProbeAccessor::createClone() const
{
    ++log_->clones;
    // The clone starts without a client, because its fresh log holds null.
    return new ProbeAccessor(std::make_shared<ProbeLog>(), size_);
}

void ProbeAccessor::dispose(bool flag)
{
    log_->disposeFlags.push_back(flag);
}

void ProbeAccessor::raiseAccessorUpdated()
{
    IBufferAccessor::raiseAccessorUpdated(*log_->client);
}

void ProbeAccessor::raiseBufferInvalidated(const ZB::BufferHandle::Owner* owner)
{
    IBufferAccessor::raiseBufferInvalidated(*log_->client, owner);
}

bool ProbeAccessor::raisePrepareBufferRelease(const void* buffer, int& value)
{
    return IBufferAccessor::raisePrepareBufferRelease(*log_->client, buffer, value);
}

void ProbeAccessor::raiseReleaseBuffer(const void* buffer, boost::intrusive_ptr<ZB::BufferHandle::Owner> owner)
{
    // Moving hands the caller's reference on without another count.
    IBufferAccessor::raiseReleaseBuffer(*log_->client, buffer, std::move(owner));
}

std::unique_ptr<ZB::IBufferAccessor> ProbeAccessor::raiseReleaseAccessor()
{
    return IBufferAccessor::raiseReleaseAccessor(*log_->client);
}

}
