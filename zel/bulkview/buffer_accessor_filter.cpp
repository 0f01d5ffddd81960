/*
 * Owns one accessor and forwards client registration and flagged disposal to it while it is there.
 * Copying goes through the target's createClone, so a chain of filters is duplicated level by
 * level; release, replacement and the dispose without a flag end the ownership.
 */
#include "zel/bulkview/buffer_accessor_filter.h"

#include <utility>

namespace Kova::Tirsel::Zel::BulkView {

namespace {

std::unique_ptr<IBufferAccessor> cloneOf(const std::unique_ptr<IBufferAccessor>& accessor)
{
    return std::unique_ptr<IBufferAccessor>(accessor ? accessor->createClone() : nullptr);
}

}

BufferAccessorFilter::BufferAccessorFilter(std::unique_ptr<IBufferAccessor> target) : target_(std::move(target)) {}

BufferAccessorFilter::BufferAccessorFilter(const BufferAccessorFilter& other)
    : IBufferAccessor(other),
      target_(cloneOf(other.target_))
{
}

BufferAccessorFilter& BufferAccessorFilter::operator=(const BufferAccessorFilter& other)
{
    if (this != &other) {
        // Cloning comes before target_ is touched, so a throwing createClone leaves the present
        // target in place. The self-check spares cloning and deleting the filter's own target.
        std::unique_ptr<IBufferAccessor> clone = cloneOf(other.target_);
        target_ = std::move(clone);
    }
    return *this;
}

BufferAccessorFilter::~BufferAccessorFilter() = default;

void BufferAccessorFilter::setClient(IClient* client)
{
    if (target_) target_->setClient(client);
}

void BufferAccessorFilter::dispose(bool flag)
{
    if (target_) target_->dispose(flag);
}

void BufferAccessorFilter::dispose()
{
    target_.reset();
}

std::unique_ptr<IBufferAccessor> BufferAccessorFilter::releaseTargetAccessor()
{
    return std::move(target_);
}

std::unique_ptr<IBufferAccessor> BufferAccessorFilter::replaceTargetAccessor(std::unique_ptr<IBufferAccessor> target)
{
    std::unique_ptr<IBufferAccessor> previous = std::move(target_);
    target_ = std::move(target);
    return previous;
}

}
